#!/usr/bin/env bash
# The README's benchmark command: makes a release build of both programs, their yardsticks and
# the Google Benchmark programs, installs the two JavaScript peers, and runs the benchmark
# (bench/bench.py: both programs in windows of an X server of its own against the least SDL2
# window and a floor program, the Google Benchmark programs against the peers, as Markdown
# tables); last, where em++ and Chromium are installed, one more row: the sinuaro page's CPU
# while a maze grows, against a floor page (scripts/web-test.sh --page-cpu, which builds the
# pages in build/web). It takes no options and writes nothing outside build/ but a scratch
# folder; the tests never run it.
#
# Knobs: SKIP_INSTALL=1 skips the package check; BENCH_STARTS, BENCH_ROUNDS, BENCH_DISPLAY and
# BENCH_ONLY (pace: that table alone, and not the page's row) are bench/bench.py's.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

require_packages g++ cmake make libsdl2-dev libbenchmark-dev xvfb libx11-6 libxtst6 libxdamage1 \
  python3 stress-ng nodejs
# Debian's npm is a package of its own; some builds of nodejs bring theirs (and exclude it).
command -v npm >/dev/null || require_packages npm

build=build/release-bench
echo "bench.sh: building in $build" >&2
build_quietly "$build" cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
  -- -j "$(nproc)" --target orbilan sinuaro bare_window floor_window sinuaro_seeded pace_window \
  raster_bench tour_bench maze_bench

# The two JavaScript peers, at the versions the figures name, in a scratch folder of the build.
if [ ! -d "$build/npm/node_modules/rot-js" ] || [ ! -d "$build/npm/node_modules/pathfinding" ]; then
  echo "bench.sh: installing the JavaScript peers into $build/npm" >&2
  mkdir -p "$build/npm"
  if ! npm install --prefix "$build/npm" --no-audit --no-fund --no-save rot-js@2.2.1 \
    pathfinding@0.4.18 >"$build/npm.log" 2>&1; then
    cat "$build/npm.log" >&2
    echo "bench.sh: npm could not install rot-js and pathfinding" >&2
    exit 1
  fi
fi

python3 bench/bench.py "$build"
[ "${BENCH_ONLY:-}" = "" ] || exit 0

# ---- The page's CPU while a maze grows, against a floor page (bench/page_cpu.mjs) -----------
if command -v em++ >/dev/null && command -v chromium >/dev/null; then
  echo "bench.sh: the sinuaro page's CPU while a maze grows, against a floor page" >&2
  echo
  SKIP_INSTALL=1 scripts/web-test.sh --page-cpu
else
  echo "bench.sh: no em++ or no chromium: the page's CPU is not measured" >&2
fi
