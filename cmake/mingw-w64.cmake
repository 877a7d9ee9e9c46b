# Shared part of the Windows cross builds with Debian's MinGW-w64 (posix
# threads, for std::thread); included by the toolchain file of each processor,
# which sets CMAKE_SYSTEM_PROCESSOR, SONDREX_MINGW_PREFIX and SONDREX_WINE_LOADER.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${SONDREX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SONDREX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SONDREX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SONDREX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under the Wine loader of their processor, in ctest.
find_program(SONDREX_WINE NAMES ${SONDREX_WINE_LOADER} PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
if(SONDREX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SONDREX_WINE})
endif()

# The runtime libraries go into the programs, so they run without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
