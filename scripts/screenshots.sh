#!/usr/bin/env bash
# Takes the README's pictures, docs/orbilan.png and docs/sinuaro.png: makes the release build if
# it is missing or stale, starts a private X server (Xvfb), and plays each program there with real
# keys to a picture worth showing. It does not touch the desktop's display or the README itself.
#
# Knobs: SKIP_INSTALL=1 skips the package check; SCREENSHOTS_BUILD (default build/release, the
# run command's build) names the build folder.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

require_packages g++ cmake make libsdl2-dev xvfb libx11-6 libxtst6 libxdamage1 python3

build=${SCREENSHOTS_BUILD:-build/release}
echo "screenshots.sh: building orbilan and sinuaro in $build" >&2
build_quietly "$build" cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=OFF -- -j "$(nproc)" --target orbilan sinuaro

start_private_xvfb

mkdir -p docs
ORBILAN_PROGRAM=$(realpath "$build/tour/orbilan") \
  SINUARO_PROGRAM=$(realpath "$build/maze/sinuaro") python3 tests/e2e/screenshots.py docs
