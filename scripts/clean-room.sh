#!/usr/bin/env bash
# Runs the README's test command as a new machine would, before landing: in a fresh clone of the
# committed main in a new temporary folder, with HOME and the XDG cache, config and data folders
# new and empty, and only once no Wine server, X server, compositor or browser of an earlier run
# is left. Prints each stage's time and the total. It installs packages as the test command
# does, and takes nothing from the working tree: uncommitted changes are not in the clone.
#
#   scripts/clean-room.sh [--busy-core] [BRANCH]
#
# --busy-core keeps one core busy for the whole run, as a loaded machine would. BRANCH defaults to
# main. The clone and its log stay in the temporary folder when the run fails, and are removed
# when it passes unless KEEP_CLEAN_ROOM=1.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
busy=0
if [ "${1:-}" = --busy-core ]; then
  busy=1
  shift
fi
branch=${1:-main}

# What an earlier run may have left, by process name: Wine's server and services, X servers,
# window managers, compositors and browsers. Any of them would make this run warmer than a new
# machine's, or take its display or its prefix.
# Ended ones that their parent has not yet reaped (state Z) hold nothing.
left=
for name in wineserver services.exe winedevice.exe Xvfb Xorg Xwayland openbox sway weston \
  chromium chrome; do
  for pid in $(pgrep -x "$name" || true); do
    case $(ps -o stat= -p "$pid" || echo Z) in
      Z*) ;;
      *) left+="$pid $name"$'\n' ;;
    esac
  done
done
if [ -n "$left" ]; then
  echo "clean-room.sh: end what an earlier run left first:" >&2
  echo "$left" >&2
  exit 1
fi

room=$(mktemp -d -t clean-room.XXXXXX)
mkdir -p "$room/home" "$room/home/.cache" "$room/home/.config" "$room/home/.local/share"
git clone --quiet --branch "$branch" "$repo" "$room/clone"
echo "clean-room.sh: $(git -C "$room/clone" log -1 --format='%h %s') in $room/clone" >&2

busy_pid=
if [ "$busy" = 1 ]; then
  sh -c 'while :; do :; done' &
  busy_pid=$!
  echo "clean-room.sh: one core kept busy" >&2
fi
stop_busy() {
  if [ -n "$busy_pid" ]; then
    kill "$busy_pid" 2>/dev/null || true
  fi
}
trap stop_busy EXIT

status=0
(
  cd "$room/clone"
  exec env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u WINEPREFIX -u EM_CACHE \
    -u NODE_PATH HOME="$room/home" XDG_CACHE_HOME="$room/home/.cache" \
    XDG_CONFIG_HOME="$room/home/.config" XDG_DATA_HOME="$room/home/.local/share" \
    scripts/test.sh
) 2>&1 | tee "$room/test.log" || status=$?
stop_busy

echo
echo "clean-room.sh: stage times ($([ "$busy" = 1 ] && echo 'one core busy' || echo 'quiet')):"
grep -E '^test\.sh: .* took [0-9]+ s$' "$room/test.log" | sed 's/^test\.sh: /  /' || true
if [ "$status" -ne 0 ]; then
  echo "clean-room.sh: the test command failed ($status); the clone and test.log are in $room" >&2
  exit "$status"
fi
echo "clean-room.sh: passed"
if [ "${KEEP_CLEAN_ROOM:-0}" != 1 ]; then
  rm -rf "$room"
fi
