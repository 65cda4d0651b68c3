#!/bin/sh
# Runs a Windows program under Wine in the given prefix, with Wine's own diagnostics off and no
# offer to install its .NET or HTML engines, and returns the program's exit status.
#
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
#
# Before the program, one runner at a time (runners started at the same moment wait on a lock):
# - the prefix is set up the first time. It counts as set up once this script's own marker
#   (PREFIX/.set-up, which names the runner that did it) is there, written after wineboot has
#   finished; no file of Wine's tells, since its registry reaches the disk only when its server
#   chooses to save it.
# - where no Wine server runs for the prefix, one is started, and Wine's services with it, with
#   none of the caller's files open: those services live as long as the server, and a pipe or a
#   lock they inherited would stay open with them, keeping a test's runner waiting on its output.
#
# The server stays up WINE_SERVER_LINGER seconds (default 30; empty: until `wineserver -k`) after
# the last program ended, so that the many short test programs of a run start in well under a
# second each instead of several; `WINEPREFIX=PREFIX wineserver -k` ends it and its services.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINE_SERVER_LINGER="${WINE_SERVER_LINGER-30}"
mkdir -p "$prefix"
# -o: the lock's open file is not handed on to the commands, and so to no Wine process.
RUNNER=$$ flock -o "$prefix.lock" sh -c '
  quiet() { "$@" </dev/null >/dev/null 2>&1; }
  started=0
  if quiet wineserver -p"$WINE_SERVER_LINGER"; then started=1; fi
  if [ ! -f "$WINEPREFIX/.set-up" ]; then
    if ! quiet wineboot -i; then
      echo "wine-run.sh: wineboot -i failed in the prefix $WINEPREFIX" >&2
      exit 1
    fi
    echo "set up by runner $RUNNER" >>"$WINEPREFIX/.set-up"
  elif [ "$started" = 1 ]; then
    quiet wine cmd /c exit
  fi
'
exec wine "$@"
