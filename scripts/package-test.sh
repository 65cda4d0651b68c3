#!/usr/bin/env bash
# The package step of the test command (scripts/test.sh runs it last): builds the Debian package,
# checks it with lintian, desktop-file-validate, appstreamcli and man, installs it with dpkg,
# checks the installed files and starts both installed programs from their desktop entries under
# X, then removes and purges it and checks that nothing of it is left. Installing needs root (CI
# runs as root) or password-less sudo; without either those steps are skipped, and it says so.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

package=orbilan-sinuaro
require_packages lintian desktop-file-utils appstream man-db dpkg-dev file xvfb libx11-6 \
  libxtst6 libxdamage1 python3

# One clean-up for every way out: the package purged once this script has installed it, the
# scratch folder, and the X server when it is this script's own.
own_xvfb=0
installing=0
as_root=()
unpacked=$(mktemp -d)
clean_up() {
  if [ "$installing" = 1 ]; then
    "${as_root[@]}" dpkg -P "$package" >/dev/null 2>&1 || true
  fi
  rm -rf "$unpacked"
  if [ "$own_xvfb" = 1 ]; then
    stop_private_xvfb
  fi
}
if [ -z "${DISPLAY:-}" ]; then
  start_private_xvfb
  own_xvfb=1
fi
trap clean_up EXIT

fail() {
  echo "package-test.sh: $*" >&2
  exit 1
}

deb=$(scripts/package.sh | tail -n 1)
echo "package-test.sh: checking $deb" >&2

# Every file the package holds, and nothing else.
expected_files() {
  local program size
  for program in orbilan sinuaro; do
    echo "/usr/games/$program"
    echo "/usr/share/applications/$program.desktop"
    echo "/usr/share/man/man6/$program.6.gz"
    echo "/usr/share/metainfo/org.example.orbilan_sinuaro.$program.metainfo.xml"
    for size in 48 256; do
      echo "/usr/share/icons/hicolor/${size}x$size/apps/$program.png"
    done
  done
  echo "/usr/share/doc/$package/copyright"
  echo "/usr/share/doc/$package/changelog.Debian.gz"
  echo "/usr/share/lintian/overrides/$package"
}
expected=$(expected_files | sort)
held=$(dpkg-deb --fsys-tarfile "$deb" | tar -t --verbose | awk '$1 !~ /^d/ {print $NF}' |
  sed 's|^\./|/|' | sort)
[ "$held" = "$expected" ] ||
  fail "the package's files are not the expected ones:$(diff <(echo "$expected") <(echo "$held"))"
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep . | sort | tr '\n' ' ')" = \
  "control md5sums " ] || fail "the package has maintainer scripts or other control files"

# lintian: no error and no warning (the overrides the package ships, with their reasons, apply).
lintian --fail-on error,warning "$deb" || fail "lintian found errors or warnings"

# The one version: CMakeLists.txt's project() gives the package's, the changelog's and the pages'.
version=$(sed -n 's/^project(orbilan_sinuaro VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "package version is not $version-1"

dpkg-deb -x "$deb" "$unpacked"
changelog_version=$(zcat "$unpacked/usr/share/doc/$package/changelog.Debian.gz" |
  dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version-1" ] || fail "the changelog's latest entry is $changelog_version"
for program in orbilan sinuaro; do
  entry=$unpacked/usr/share/applications/$program.desktop
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate says: $out"
  metainfo=$unpacked/usr/share/metainfo/org.example.orbilan_sinuaro.$program.metainfo.xml
  out=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) ||
    fail "appstreamcli: $out"
  ! grep -q '^[EW]:' <<<"$out" || fail "appstreamcli says: $out"
  page=$unpacked/usr/share/man/man6/$program.6.gz
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man --warnings on $program.6: $out"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "$program $version" ||
    fail "the page $program.6 does not give the version $version"
done

# Installing needs root: as root, or through sudo when it asks for no password.
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "package-test.sh: not root and no password-less sudo: the package is built and checked," \
      "but not installed, started and removed" >&2
    exit 0
  fi
fi

# The test installs into the machine's /usr: it refuses to touch a package or files that are
# there already, and removes what it installed whatever happens.
if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qv not-installed; then
  fail "$package is installed already; remove it first: dpkg -P $package"
fi
while read -r file; do
  [ ! -e "$file" ] || fail "$file exists already; installing the package would overwrite it"
done <<<"$expected"
installing=1
# Slim Debian images tell dpkg to leave out manual pages and documentation; the test wants every
# file of the package, as a desktop system installs it.
"${as_root[@]}" dpkg -i --path-include='*' "$deb"
listed=$(dpkg -L "$package")
listed_files=$(while read -r path; do [ -d "$path" ] || echo "$path"; done <<<"$listed" | sort)
[ "$listed_files" = "$expected" ] ||
  fail "dpkg -L lists other files:$(diff <(echo "$expected") <(echo "$listed_files"))"
while read -r file; do
  [ -f "$file" ] || fail "$file is not installed"
  [ "$(stat -c %U:%G "$file")" = root:root ] || fail "$file is not owned by root"
done <<<"$expected"
for program in orbilan sinuaro; do
  [ -x "/usr/games/$program" ] || fail "/usr/games/$program is not executable"
  [ "$(man -w "$program")" = "/usr/share/man/man6/$program.6.gz" ] ||
    fail "man -w $program does not find the installed page"
done
python3 tests/package/installed_test.py

"${as_root[@]}" dpkg -r "$package"
"${as_root[@]}" dpkg -P "$package"
installing=0
if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qv not-installed; then
  fail "dpkg still knows $package after the purge"
fi
while read -r path; do
  [ -z "$path" ] || [ ! -e "$path" ] || [ -d "$path" ] ||
    fail "$path is left after the purge"
done <<<"$listed"
for path in "/usr/share/doc/$package" /var/lib/dpkg/info/"$package".*; do
  [ ! -e "$path" ] || fail "$path is left after the purge"
done
echo "package-test.sh: $deb built, checked, installed, started, removed and purged" >&2
