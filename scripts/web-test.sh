#!/usr/bin/env bash
# The pages' tests, run by scripts/test.sh: builds both pages with Debian's emscripten, the memory
# backend's reference programs with the host compiler, installs puppeteer-core into the build
# tree (it drives Debian's Chromium; no browser is downloaded) and plays the pages in headless
# Chromium (tests/web/*_test.mjs, one file after another: the pages, their layout, their
# controls, the pace, the seed and its link, the app). Writes nothing outside the repository's
# build/ but a scratch folder.
#
# With --figures it measures the pages' figures for the README (tests/web/figures.mjs) instead,
# with --screenshots it takes the README's pictures of the pages (docs/web-*.png), with --page-cpu
# it prints the page's CPU while a maze grows against a floor page (bench/page_cpu.mjs, for
# scripts/bench.sh).
# Knobs: SKIP_INSTALL=1 skips the package check; TEST_JOBS (default 2) sets the parallelism.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

PUPPETEER_VERSION=24.43.1

require_packages emscripten chromium nodejs g++ cmake make libgtest-dev
# Debian's npm is a package of its own; some builds of nodejs bring theirs (and exclude it).
command -v npm >/dev/null || require_packages npm

build_pages build/web

# The reference programs come from any host build with the tests (test.sh passes its release
# build in WEB_REFERENCE_BUILD), or from a small one of their own. The CPU figure needs none.
reference=${WEB_REFERENCE_BUILD:-build/web-reference}
if [ "${1:-}" != --page-cpu ]; then
  if [ ! -f "$reference/CMakeCache.txt" ]; then
    cmake -S . -B "$reference" -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON \
      -DBUILD_BENCHMARKS=OFF >/dev/null
  fi
  cmake --build "$reference" -j "${TEST_JOBS:-2}" --target web_reference_orbilan \
    web_reference_sinuaro >/dev/null
fi

modules=build/web-node
if [ "$(node -p "try { require('./$modules/node_modules/puppeteer-core/package.json').version } catch { '' }")" \
  != "$PUPPETEER_VERSION" ]; then
  mkdir -p "$modules"
  PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$modules" --cache "$modules/.npm-cache" \
    --no-audit --no-fund --loglevel=error \
    "puppeteer-core@$PUPPETEER_VERSION" >/dev/null
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch XDG_CACHE_HOME=$scratch
export WEB_SITE=$PWD/build/web/site WEB_NODE_MODULES=$PWD/$modules WEB_SCRATCH=$scratch
export WEB_REFERENCE_ORBILAN=$PWD/$reference/tests/web/web_reference_orbilan
export WEB_REFERENCE_SINUARO=$PWD/$reference/tests/web/web_reference_sinuaro
if [ "${1:-}" = --figures ]; then
  node tests/web/figures.mjs
elif [ "${1:-}" = --screenshots ]; then
  node tests/web/screenshots.mjs
elif [ "${1:-}" = --page-cpu ]; then
  node bench/page_cpu.mjs
else
  node --test --test-concurrency=1 tests/web/*_test.mjs
fi
