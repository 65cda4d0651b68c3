#!/usr/bin/env bash
# The Windows downloads' step of the test command (scripts/test.sh runs it after the Windows
# build): builds the zip and the installer (scripts/package.sh windows), checks the zip's files
# and both executables, then installs with the installer silently into a fresh Wine prefix
# (build/windows-release/wine-install), starts both installed programs from their Start-menu
# shortcuts under X, uninstalls silently and checks that nothing of them is left
# (tests/package/windows_package_test.py). Without a DISPLAY it starts an X server of its own.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

require_packages g++ cmake make mingw-w64 nsis zip wine xvfb libx11-6 libxtst6 libxdamage1 \
  python3

# The X server, when this script starts it, stops when the script ends.
if [ -z "${DISPLAY:-}" ]; then
  start_private_xvfb
fi

made=$(scripts/package.sh windows | tail -n 2)
zip=$(sed -n 1p <<<"$made")
installer=$(sed -n 2p <<<"$made")
echo "windows-package-test.sh: checking $zip and $installer" >&2
python3 tests/package/windows_package_test.py "$zip" "$installer" \
  build/windows-release/wine-install
