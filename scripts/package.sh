#!/usr/bin/env bash
# Builds what the two programs are shipped as.
#
#   scripts/package.sh           the Debian package: a release build with Debian's hardening flags
#                                in build/package, then CPack's DEB generator. Its last line of
#                                output is the path of the .deb.
#   scripts/package.sh windows   the Windows downloads: both programs cross-built with mingw-w64
#                                in build/windows-release (the release build the Windows tests
#                                also use), a portable zip and an NSIS installer. Its last two
#                                lines are the paths of the zip and the installer.
#
# It needs no display, and installs nothing but the build tools it lacks.
set -euo pipefail

kind=${1:-debian}
if [ $# -gt 1 ] || { [ "$kind" != debian ] && [ "$kind" != windows ]; }; then
  echo "usage: scripts/package.sh [debian|windows]" >&2
  exit 2
fi

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh
jobs=${PACKAGE_JOBS:-2}

if [ "$kind" = windows ]; then
  # g++ for the icon tool, which the build runs on this machine.
  require_packages g++ cmake make mingw-w64 nsis zip
  build=build/windows-release
  rm -f "$build"/*.zip "$build"/*-setup.exe
  cmake -S . -B "$build" --toolchain cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DWARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build "$build" -j "$jobs" --target windows_packages >&2
  for made in "$build"/*-windows-x86_64.zip "$build"/*-windows-x86_64-setup.exe; do
    if [ ! -f "$made" ]; then
      echo "package.sh: $made was not made" >&2
      exit 1
    fi
    echo "$(pwd)/$made"
  done
  exit 0
fi

# dpkg-dev's dpkg-shlibdeps and file find the binaries' dependencies for CPack.
require_packages g++ cmake make libsdl2-dev dpkg-dev file

build=build/package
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
