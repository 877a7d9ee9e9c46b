#pragma once
// Warnings that are faults of the compiler, not of the code, silenced only
// around the lines that meet them (each use says which fault).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#define SONDREX_GCC_RESTRICT_FAULT_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define SONDREX_GCC_RESTRICT_FAULT_END _Pragma("GCC diagnostic pop")
#else
#define SONDREX_GCC_RESTRICT_FAULT_BEGIN
#define SONDREX_GCC_RESTRICT_FAULT_END
#endif
