# Cross-compiles the program into a 32-bit Windows console executable with
# MinGW-w64 (Debian: g++-mingw-w64-i686):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# The tests are off by default there: they need GoogleTest built for Windows.
# The executable is linked statically, so it needs only the DLLs every Windows
# (and Wine) has; with MinGW's own runtime DLLs missing it would not start.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(LOADSPLIT_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Prefix of the MinGW-w64 tools")
# The -posix variant's standard library has std::thread, which the fast
# search writes with (Debian: g++-mingw-w64-i686-posix); a compiler named on
# the command line wins.
if(NOT DEFINED CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${LOADSPLIT_MINGW_PREFIX}-g++-posix)
endif()
if(NOT DEFINED CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${LOADSPLIT_MINGW_PREFIX}-gcc-posix)
endif()
set(CMAKE_RC_COMPILER ${LOADSPLIT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LOADSPLIT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
