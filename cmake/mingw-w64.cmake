# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# Tests run under Wine: CTest starts every test program through the emulator,
# cmake/wine-run, which starts it again when Wine failed to start it at all.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables that need no DLL beyond Windows' own: -static also takes in
# libwinpthread, which -static-libgcc -static-libstdc++ alone leave out.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# /usr/bin/wine comes with the package wine; the loader of wine64 alone
# lives in /usr/lib/wine.
find_program(WINE_EXECUTABLE NAMES wine wine64 PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${WINE_EXECUTABLE})
