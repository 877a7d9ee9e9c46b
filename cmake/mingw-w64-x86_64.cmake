# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SONDREX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SONDREX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SONDREX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SONDREX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SONDREX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, at build time (test discovery) and in ctest.
find_program(SONDREX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SONDREX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SONDREX_WINE})
endif()

# The runtime libraries go into the programs, so they run without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
