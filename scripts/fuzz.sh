#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build/fuzz and runs each for a short while from a small generated seed corpus; fails on the
# first crash, sanitizer report or broken check. It keeps the corpus it grows between runs.
#
# Knobs: FUZZ_SECONDS per target (default 30); SKIP_INSTALL=1 skips the package check.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

seconds=${FUZZ_SECONDS:-30}
build=build/fuzz
targets=(fuzz_walk fuzz_keys)

require_packages clang libclang-rt-14-dev cmake make libsdl2-dev

find_sanitized_prefix

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DSANITIZE=address,undefined -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
  -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}"

# Seeds: a few walks (cell size, walk limit, seed, entry and exit rows, then keys) and a few event
# streams (a key press, a text, a close request, Windows messages, page keys, reads).
seed_corpus() {
  local dir=$build/corpus/$1
  mkdir -p "$dir"
  case $1 in
    fuzz_walk)
      printf '\x59\x00\x01\x02\x03\x04\x00\x05\x00\x4d\x00\x50\x00\x4d\x48\x4b\x4d\x50' >"$dir/seed-arrows"
      printf '\x00\x31\x07\x00\x00\x00\x10\x20\x00\x6b\x00\x74\x00\x9d\x4d\x4d\x1b' >"$dir/seed-small-cells"
      printf '\x20\x01\x2a\x2a\x2a\x2a\x02\x02\x00\x4d\x00\x4d\x00\x4d\x00\x4d\x00\x4d\x00\x4d' >"$dir/seed-east"
      ;;
    fuzz_keys)
      printf '\x00\x00\x80\x52\x00\x00\xa5' >"$dir/seed-up-arrow"
      printf '\x00\x02\x05Hallo\x00\x03\xc0' >"$dir/seed-text-and-close"
      printf '\x00\x00\x61\x00\x01\x00\x00\x61\x40\x00\xc8' >"$dir/seed-alt-and-ctrl"
      printf '\x00\x06\x51\x04\x00\x07\x71\x00\x04\x00\x06\x26\x02\xa5' >"$dir/seed-windows-alt-q"
      printf '\x00\x08\x07ArrowUp\x00\x00\x08\x01q\x04\xa5' >"$dir/seed-page-keys"
      ;;
  esac
}

for target in "${targets[@]}"; do
  seed_corpus "$target"
  echo "fuzz.sh: $target for $seconds s"
  "${sanitized[@]}" "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/$target-" "$build/corpus/$target"
done
echo "fuzz.sh: no findings"

