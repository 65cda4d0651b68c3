#!/bin/sh
# Runs a Windows program under Wine in the given prefix, which is set up the first time (once,
# even when several programs start at the same moment), with Wine's own diagnostics off and no
# offer to install its .NET or HTML engines.
#
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
#
# Wine's server, and the Windows services it starts with the first program, stay up for
# WINE_SERVER_LINGER seconds (default 30) after the last program ended, so that the many short
# test programs of a run start in well under a second each instead of several; `WINEPREFIX=PREFIX
# wineserver -k` ends them at once.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1'
fi
# Starts a server where none runs for the prefix; where one does, this one just gives up.
wineserver -p"${WINE_SERVER_LINGER:-30}" </dev/null >/dev/null 2>&1 || true
exec wine "$@"
