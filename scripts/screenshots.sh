#!/usr/bin/env bash
# Takes the README's pictures, docs/orbilan.png and docs/sinuaro.png: makes the release build if
# it is missing or stale, starts a private X server (Xvfb), and plays each program there with real
# keys to a picture worth showing. It does not touch the desktop's display or the README itself.
# `scripts/screenshots.sh windows` takes docs/windows-orbilan.png and docs/windows-sinuaro.png the
# same way from the Windows executables under Wine, in a Wine prefix of their own in the build
# folder.
#
# Knobs: SKIP_INSTALL=1 skips the package check; SCREENSHOTS_BUILD (default build/release, the
# run command's build, or build/windows-release) names the build folder.
set -euo pipefail

kind=${1:-desktop}
if [ $# -gt 1 ] || { [ "$kind" != desktop ] && [ "$kind" != windows ]; }; then
  echo "usage: scripts/screenshots.sh [desktop|windows]" >&2
  exit 2
fi

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

require_packages g++ cmake make xvfb libx11-6 libxtst6 libxdamage1 python3
if [ "$kind" = windows ]; then
  require_packages mingw-w64 wine
else
  require_packages libsdl2-dev
fi

if [ "$kind" = windows ]; then
  build=${SCREENSHOTS_BUILD:-build/windows-release}
  configure=(--toolchain cmake/x86_64-w64-mingw32.cmake)
  suffix=.exe
else
  build=${SCREENSHOTS_BUILD:-build/release}
  configure=()
  suffix=
fi
echo "screenshots.sh: building orbilan and sinuaro in $build" >&2
build_quietly "$build" cmake "${configure[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=OFF -- -j "$(nproc)" --target orbilan sinuaro

start_private_xvfb

mkdir -p docs
if [ "$kind" = windows ]; then
  prefix=$PWD/$build/wine-screenshots
  # Wine's server and services end with the script, as the X server does.
  trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; stop_private_xvfb' EXIT
  export EMULATOR="cmake/wine-run.sh $prefix"
  names=windows-
else
  names=
fi
ORBILAN_PROGRAM=$(realpath "$build/tour/orbilan$suffix") \
  SINUARO_PROGRAM=$(realpath "$build/maze/sinuaro$suffix") \
  python3 tests/e2e/screenshots.py docs "$names"
