#!/usr/bin/env bash
# The README's run command: installs what is missing to build and run, makes a release build and
# starts one of the two programs in a window on the current display; or, with `web`, builds both
# pages with emscripten and serves them on 127.0.0.1 until Ctrl+C. It does not start a display of
# its own and takes no options.
set -euo pipefail

usage="usage: scripts/run.sh orbilan|sinuaro|web"
if [ $# -ne 1 ]; then
  echo "$usage" >&2
  exit 2
fi
program=$1
case "$program" in
  orbilan | sinuaro | web) ;;
  *)
    echo "run.sh: no program called '$program'; $usage" >&2
    exit 2
    ;;
esac

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

# The pages need no display: any browser on this machine opens them. WEB_PORT picks the port.
if [ "$program" = web ]; then
  require_packages emscripten cmake make python3
  echo "run.sh: building the pages in build/web" >&2
  build_pages build/web
  port=${WEB_PORT:-8000}
  echo "run.sh: open http://127.0.0.1:$port/ (orbilan.html, sinuaro.html); Ctrl+C stops the server" >&2
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web/site "$port"
fi

# Whether a window can be opened: an X display that answers, or a Wayland socket. Cheap checks
# only; the program itself says why when its window still cannot be opened.
display_reachable() {
  if [ -n "${DISPLAY:-}" ]; then
    if command -v xdpyinfo >/dev/null; then
      xdpyinfo >/dev/null 2>&1 && return 0
    elif command -v xset >/dev/null; then
      xset q >/dev/null 2>&1 && return 0
    else
      case "$DISPLAY" in
        :*)
          local number=${DISPLAY#:}
          [ -S "/tmp/.X11-unix/X${number%%.*}" ] && return 0
          ;;
        *) return 0 ;; # a remote display: let the program try
      esac
    fi
  fi
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [ "${socket#/}" != "$socket" ] || socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket
    [ -S "$socket" ] && return 0
  fi
  return 1
}

if ! display_reachable; then
  echo "run.sh: no display can be reached (DISPLAY/WAYLAND_DISPLAY unset or not answering);" \
    "run it in a desktop session, or under a virtual X server: xvfb-run -a scripts/run.sh $program" >&2
  exit 1
fi

build=build/release
log=$build/build.log

build_program() {
  build_quietly "$build" cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DBUILD_BENCHMARKS=OFF -- -j "$(nproc)" --target "$program"
}

# Builds the program into $build, saying nothing; false when a tool is missing or the build
# fails (without SDL2 the configure succeeds with the programs left out, and the build fails).
try_build() {
  command -v cmake >/dev/null && command -v make >/dev/null &&
    { command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null; } ||
    return 1
  (build_program) 2>/dev/null
}

# What is installed already is used as it is, however it came; on Debian what is missing is
# installed, elsewhere the command says what the build needs.
echo "run.sh: building $program in $build" >&2
if ! try_build; then
  if command -v dpkg-query >/dev/null && command -v apt-get >/dev/null; then
    require_packages g++ cmake make libsdl2-dev
    build_program
  else
    [ -s "$log" ] && cat "$log" >&2
    echo "run.sh: cannot build $program here; it needs a C++17 compiler, CMake 3.25 or later," \
      "make, and the development files of SDL2 and X11 (found by CMake or pkg-config)," \
      "for example: dnf install gcc-c++ cmake make SDL2-devel libX11-devel" >&2
    exit 1
  fi
fi
binary=$(find "$build" -name CMakeFiles -prune -o -type f -name "$program" -perm -u+x -print -quit)
exec "$binary"
