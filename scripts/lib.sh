# shellcheck shell=bash
# Shared by the README's two commands (run.sh, test.sh) and the other scripts: installs the Debian
# packages a command needs, only those missing, as root or through sudo, and finds how to start
# sanitized programs. Sourced, not run on its own; it neither builds nor starts anything.

# The names among the given Debian packages that are not installed.
missing_packages() {
  local package
  for package in "$@"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != installed ]; then
      echo "$package"
    fi
  done
}

# Installs whichever of the given packages are missing; the package lists are updated once.
require_packages() {
  local command_name missing
  command_name=$(basename "$0")
  if ! command -v dpkg-query >/dev/null; then
    echo "$command_name: this command installs what it needs with apt-get and runs on Debian 12" >&2
    exit 1
  fi
  missing=$(missing_packages "$@" | tr '\n' ' ')
  [ -n "$missing" ] || return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "$command_name: missing Debian packages, install them as root: apt-get install $missing" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "$command_name: installing $missing" >&2
  # shellcheck disable=SC2086 # one word per package
  "${as_root[@]}" apt-get update &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y --no-install-recommends $missing
}

# Sets the array `sanitized` to the prefix that starts sanitized programs with address-space
# randomisation off: GCC 12's and clang 14's sanitizer runtimes abort on kernels that randomise
# mmap with more bits than they expect. Empty where it cannot be switched off (some containers).
find_sanitized_prefix() {
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    sanitized=(setarch "$(uname -m)" -R)
  else
    # shellcheck disable=SC2034 # used by the scripts that source this file
    sanitized=()
  fi
}

# Starts an X server of the calling command's own (Xvfb, 24-bit, -noreset so that it stays up
# while no program holds a connection), exports DISPLAY for it and stops it when the command
# exits. Any display the caller had, X or Wayland, is left alone. The screen is 1024 x 768
# unless a size (WIDTHxHEIGHT) is given.
start_private_xvfb() {
  local command_name size=${1:-1024x768}
  command_name=$(basename "$0")
  xvfb_scratch=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$xvfb_scratch/display" \
    2>"$xvfb_scratch/xvfb.log" &
  xvfb_pid=$!
  trap stop_private_xvfb EXIT
  trap "exit 130" INT TERM
  for _ in $(seq 100); do
    [ -s "$xvfb_scratch/display" ] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      cat "$xvfb_scratch/xvfb.log" >&2
      echo "$command_name: Xvfb did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  if [ ! -s "$xvfb_scratch/display" ]; then
    echo "$command_name: Xvfb did not report a display within 10 s" >&2
    exit 1
  fi
  DISPLAY=":$(head -n 1 "$xvfb_scratch/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  echo "$command_name: Xvfb on display $DISPLAY" >&2
}

stop_private_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$xvfb_scratch"
}

# Builds both pages with emscripten (emcmake) into the build folder given, quietly; the site,
# ready for any static file server, ends up in its site/ folder. emscripten's optimising link
# runs its tools on node and needs Debian's node modules in NODE_PATH when node is not Debian's.
build_pages() {
  local dir=$1 log=$1/build.log command_name
  command_name=$(basename "$0")
  mkdir -p "$dir"
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  if ! { emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON \
    -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF && cmake --build "$dir" -j "${TEST_JOBS:-2}"; } \
    >"$log" 2>&1; then
    cat "$log" >&2
    echo "$command_name: the pages did not build (log in $log)" >&2
    exit 1
  fi
}
