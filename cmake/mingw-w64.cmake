# Shared part of the Windows cross builds with Debian's MinGW-w64 (posix
# threads, for std::thread); included by the toolchain file of each processor,
# which sets CMAKE_SYSTEM_PROCESSOR, SONDREX_MINGW_PREFIX and SONDREX_WINE_LOADER.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${SONDREX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SONDREX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SONDREX_MINGW_PREFIX}-windres)

# Libraries are looked for in MinGW-w64's own folder and in those given with
# -DCMAKE_FIND_ROOT_PATH (the Windows libraries of tools/windows_deps.sh).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${SONDREX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under the Wine loader of their processor, in ctest.
find_program(SONDREX_WINE NAMES ${SONDREX_WINE_LOADER} PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
if(SONDREX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SONDREX_WINE})
endif()

# The C++ runtime is linked as DLLs (libstdc++, libgcc_s, winpthread), not into
# each program: the window, sondrex-cli and the modules share one runtime with
# the Qt and GDAL DLLs, so exceptions, allocations and threads cross between them.
