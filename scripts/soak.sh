#!/usr/bin/env bash
# The full soak: builds the two soak programs and plays 10,000 checked rounds of sinuaro and
# 100,000 of orbilan on the memory backend, with the memory held printed as it goes. A release
# build by default; "asan" builds with AddressSanitizer and UndefinedBehaviorSanitizer instead.
# It opens no window; the short soak that CI runs is part of scripts/test.sh.
#
# usage: scripts/soak.sh [release|asan]; SOAK_SEED picks other random typing, SKIP_INSTALL=1 skips
# the package check.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

kind=${1:-release}
case "$kind" in
  release)
    build=build/soak
    flags=(-DCMAKE_BUILD_TYPE=Release)
    ;;
  asan)
    build=build/soak-asan
    flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DSANITIZE=address,undefined)
    ;;
  *)
    echo "usage: scripts/soak.sh [release|asan]" >&2
    exit 2
    ;;
esac

require_packages g++ cmake make libsdl2-dev libgtest-dev libgmock-dev python3

sanitized=()
[ "$kind" = release ] || find_sanitized_prefix
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake -S . -B "$build" -DWARNINGS_AS_ERRORS=ON -DBUILD_BENCHMARKS=OFF "${flags[@]}" >/dev/null
cmake --build "$build" -j 2 --target soak_sinuaro soak_orbilan

export SOAK_FULL=1
for program in soak_sinuaro soak_orbilan; do
  echo "soak.sh: $program ($kind build)"
  start=$(date +%s)
  "${sanitized[@]}" "$build/tests/soak/$program"
  echo "soak.sh: $program took $(($(date +%s) - start)) s"
done
