# Cross build for 32-bit Windows with Debian's MinGW-w64: the build that can
# load OziExplorer's 32-bit API library.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SONDREX_MINGW_PREFIX i686-w64-mingw32)
set(SONDREX_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# SSE2 arithmetic in place of the x87 unit's 80-bit registers, so every
# double rounds as in the 64-bit builds and the outputs keep their digits.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
