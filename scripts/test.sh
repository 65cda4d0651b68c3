#!/usr/bin/env bash
# The README's test command, and all that CI runs: installs what is missing, checks the formatting
# of every C++, JavaScript and style sheet file (scripts/format.sh), builds with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs every test (the window tests against an X server (Xvfb)
# of its own, the Wayland ones beside them on headless sway sessions of their own), runs the X
# window tests again under ThreadSanitizer (built meanwhile) and beside them the unit tests of the
# memory backend once more cross-built for 64-bit ARM under qemu-user, builds the release
# configuration with warnings as errors, plays both pages in headless Chromium
# (scripts/web-test.sh), builds and tests both programs as Windows executables under Wine
# (scripts/windows-test.sh) and the zip and installer they are shipped in
# (scripts/windows-package-test.sh), and checks the Debian package. It runs no benchmarks.
#
# Knobs: SKIP_INSTALL=1 skips the package check; TEST_JOBS (default 2) sets the parallelism;
# TEST_FUZZ_SECONDS (default 15) is how long each fuzz target runs.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

jobs=${TEST_JOBS:-2}
stage packages
require_packages g++ cmake make libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev \
  xvfb xauth libx11-6 libxtst6 libxdamage1 xdotool x11-utils x11-xserver-utils python3 wmctrl \
  openbox clang libclang-rt-14-dev clang-format googletest crossbuild-essential-arm64 qemu-user \
  emscripten chromium nodejs mingw-w64 wine wine64 nsis sway grim wtype

stage formatting
# Every C++ file as clang-format leaves it, every JavaScript file, style sheet and JSON file as
# prettier does (installed into the build tree at its pinned version).
scripts/format.sh --check

# The window tests get a private X server, whatever display the caller has, and no Wayland.
start_private_xvfb

find_sanitized_prefix
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}

# Sanitized code is built at -O1: far faster than -O0, with reports that still point at lines.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DWARNINGS_AS_ERRORS=ON "$@"
}

stage 'sanitized builds and tests'
# No benchmarks here: the release build below builds them, and no test runs them.
configure build/asan -DSANITIZE=address,undefined -DBUILD_BENCHMARKS=OFF
"${sanitized[@]}" cmake --build build/asan -j "$jobs"
# The ThreadSanitizer build, of what the window tests drive and nothing else, goes on beside the
# tests below, which mostly wait for windows; its log is shown if it fails.
configure build/tsan -DSANITIZE=thread -DBUILD_BENCHMARKS=OFF >/dev/null
"${sanitized[@]}" cmake --build build/tsan -j "$jobs" --target window_test_programs \
  >build/tsan/build.log 2>&1 &
tsan_build=$!
trap 'kill "$tsan_build" 2>/dev/null || true; stop_private_xvfb' EXIT
"${sanitized[@]}" ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$jobs" \
  -LE 'window|wayland'
# The window tests on X11 one at a time, since they share the one screen, and beside them those
# on Wayland one at a time, each test class on a headless sway session without XWayland of its
# own: their resource locks let one of each run at once.
"${sanitized[@]}" ctest --test-dir build/asan --output-on-failure --no-tests=error -j 2 \
  -L 'window|wayland'

stage 'ThreadSanitizer window tests, and the aarch64 build and tests beside them'
if ! wait "$tsan_build"; then
  cat build/tsan/build.log >&2
  echo "test.sh: the ThreadSanitizer build failed" >&2
  exit 1
fi
# The unit tests on the memory backend (tour_tests, maze_tests, platform_memory_tests) again on a
# second kind of processor: cross-built for 64-bit ARM, with GoogleTest from its sources, and run
# under qemu-user; the same results, bit for bit. Unsanitized, at -O1: LeakSanitizer cannot run
# under qemu-user. The toolchain file finds no arm64 SDL2, so the window parts are left out. Beside
# the window tests, which mostly wait; its log is shown if it fails.
mkdir -p build/aarch64
(
  cmake -S . -B build/aarch64 --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DCMAKE_C_FLAGS_DEBUG=-O1 -DWARNINGS_AS_ERRORS=ON \
    -DBUILD_BENCHMARKS=OFF -DGOOGLETEST_SOURCE_DIR=/usr/src/googletest
  cmake --build build/aarch64 -j "$jobs"
  ctest --test-dir build/aarch64 --output-on-failure --no-tests=error -j "$jobs"
) >build/aarch64/test.log 2>&1 &
aarch64_tests=$!
trap 'kill "$aarch64_tests" 2>/dev/null || true; stop_private_xvfb' EXIT
"${sanitized[@]}" ctest --test-dir build/tsan --output-on-failure --no-tests=error -L window
if ! wait "$aarch64_tests"; then
  cat build/aarch64/test.log >&2
  echo "test.sh: the aarch64 build or its tests failed" >&2
  exit 1
fi
trap stop_private_xvfb EXIT
tail -n 3 build/aarch64/test.log

stage 'release build'
# The release configuration too, with warnings as errors: optimisation finds warnings of its own.
cmake -S . -B build/werror -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/werror -j "$jobs"

stage fuzzing
# The fuzz targets, briefly: a clang build of their own (scripts/fuzz.sh runs them longer).
FUZZ_SECONDS=${TEST_FUZZ_SECONDS:-15} scripts/fuzz.sh

stage pages
# Both pages in headless Chromium: an emscripten build of their own, the reference pictures from
# the release build above.
WEB_REFERENCE_BUILD=build/werror scripts/web-test.sh

stage 'Windows executables'
# Both programs as Windows executables: cross-built with mingw-w64, the unit tests and both
# executables under Wine, the release executables with warnings as errors.
scripts/windows-test.sh
stage 'Windows downloads'
# The Windows downloads: the zip and the installer built from the release executables above,
# checked, installed into a fresh Wine prefix, started from the Start menu and uninstalled.
scripts/windows-package-test.sh

stage 'Debian package'
# The Debian package: built, checked, installed, started from its menu entries, removed, purged.
scripts/package-test.sh
stage
