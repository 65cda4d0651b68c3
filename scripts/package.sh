#!/usr/bin/env bash
# Builds the Debian package of the two programs: a release build with Debian's hardening flags in
# build/package, then CPack's DEB generator. Its last line of output is the path of the .deb.
# It takes no arguments, needs no display, and installs nothing but the build tools it lacks.
set -euo pipefail

if [ $# -ne 0 ]; then
  echo "usage: scripts/package.sh (no arguments)" >&2
  exit 2
fi

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

# dpkg-dev's dpkg-shlibdeps and file find the binaries' dependencies for CPack.
require_packages g++ cmake make libsdl2-dev dpkg-dev file

build=build/package
jobs=${PACKAGE_JOBS:-2}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Every run starts from an empty package folder, so that a stale file cannot slip in.
rm -rf "$build/_CPack_Packages" "$build"/*.deb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
  -DWARNINGS_AS_ERRORS=ON -DDEBIAN_PACKAGE=ON -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  >/dev/null
cmake --build "$build" -j "$jobs" >&2
(cd "$build" && cpack -G DEB) >&2
deb=$(find "$build" -maxdepth 1 -name '*.deb' -print)
if [ "$(printf '%s\n' "$deb" | grep -c .)" -ne 1 ]; then
  echo "package.sh: expected one .deb in $build, found: ${deb:-none}" >&2
  exit 1
fi
echo "$(pwd)/$deb"
