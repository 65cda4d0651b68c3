# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, in their posix thread model
# (std::thread and std::mutex over winpthreads). The programs are built on the Win32 backend and
# the tests run under Wine, through CTest and test discovery. No SDL2, X11 or Google Benchmark is
# looked for, and GoogleTest is built from source (GOOGLETEST_SOURCE_DIR).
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

# Self-contained executables: libgcc, libstdc++ and winpthreads linked in, so that they need only
# the DLLs every Windows has, and Wine needs no path to the compiler's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The programs of the build run under Wine, in a prefix of the build's own that the wrapper sets
# up the first time.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
    ${CMAKE_BINARY_DIR}/wine-prefix)
