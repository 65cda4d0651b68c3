#!/usr/bin/env bash
# The Windows executables' tests, run by scripts/test.sh: cross-builds both programs and the unit
# tests with Debian's mingw-w64 (cmake/x86_64-w64-mingw32.cmake), runs the unit tests of the
# memory backend under Wine through CTest, plays both executables under Wine on an X server of its
# own with a window manager (tests/e2e/windows_test.py), and builds the release executables with
# warnings as errors and checks what they import. Wine's prefix lives in the build folder
# (build/windows/wine-prefix); Wine's server and services are ended when the script ends.
#
# Knobs: SKIP_INSTALL=1 skips the package check; TEST_JOBS (default 2) sets the parallelism.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

jobs=${TEST_JOBS:-2}
require_packages cmake make mingw-w64 wine wine64 nsis googletest python3 xvfb xauth libx11-6 \
  libxtst6 libxdamage1 wmctrl openbox

build=build/windows
prefix=$PWD/$build/wine-prefix
export WINEPREFIX=$prefix WINEDEBUG=-all

stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# A server that an earlier run of this script left (one stopped half way) goes first: this run's
# runners start their own.
stop_wine

# A screen large enough for a window at twice the size, as at 200 % display scale.
start_private_xvfb 2048x1536
trap 'stop_wine; stop_private_xvfb' EXIT

# Unsanitized (no sanitizer runtime for mingw-w64), at -O1 like the other test builds, GoogleTest
# from its sources. Every program runs through cmake/wine-run.sh, which sets the prefix up the
# first time and starts Wine's server where none runs; here that server stays up until the end
# (WINE_SERVER_LINGER empty), so that each of the many test programs starts in well under a
# second. The prefix is set up before the build, which lists the tests by running them.
cmake -S . -B "$build" --toolchain cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DCMAKE_C_FLAGS_DEBUG=-O1 -DWARNINGS_AS_ERRORS=ON \
  -DBUILD_BENCHMARKS=OFF -DGOOGLETEST_SOURCE_DIR=/usr/src/googletest >/dev/null
export WINE_SERVER_LINGER=
cmake/wine-run.sh "$prefix" cmd /c exit
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" -LE window
# Window tests one at a time: they share the one screen.
ctest --test-dir "$build" --output-on-failure --no-tests=error -L window

# The release executables, as they are shipped, with warnings as errors: optimisation and
# link-time optimisation find warnings of their own. Checked for their imports like the others.
release=build/windows-release
cmake -S . -B "$release" --toolchain cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
  -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$release" -j "$jobs" --target orbilan sinuaro
OBJDUMP=x86_64-w64-mingw32-objdump ORBILAN=$release/tour/orbilan.exe \
  SINUARO=$release/maze/sinuaro.exe python3 tests/e2e/windows_test.py Executables
