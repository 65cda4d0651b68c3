# shellcheck shell=bash
# Shared by the README's two commands (run.sh, test.sh) and the other scripts: installs the Debian
# packages a command needs, only those missing, as root or through sudo; builds quietly; finds how
# to start sanitized programs; gives a command an X server of its own. Sourced, not run on its own.
#
# The one knob all the commands share: SKIP_INSTALL=1 skips the package check, on a machine whose
# packages are seen to by other means.

# The names among the given Debian packages that are not installed.
missing_packages() {
  local package
  for package in "$@"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != installed ]; then
      echo "$package"
    fi
  done
}

# Installs whichever of the given packages are missing, unless SKIP_INSTALL=1; the package lists
# are updated once.
require_packages() {
  [ "${SKIP_INSTALL:-0}" != 1 ] || return 0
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
  # A new machine may be updating itself at first boot: apt waits for its locks rather than
  # failing at once.
  local wait_for_locks=(-o DPkg::Lock::Timeout=600)
  # shellcheck disable=SC2086 # one word per package
  "${as_root[@]}" apt-get "${wait_for_locks[@]}" update &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get "${wait_for_locks[@]}" install -y --no-install-recommends $missing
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

# Starts an X server of the calling command's own (tests/e2e/xshot.py's Xvfb: 24-bit, -noreset
# so that it stays up while no program holds a connection), exports DISPLAY for it and stops it
# when the command exits. Any display the caller had, X or Wayland, is left alone. The screen is
# 1024 x 768 unless a size (WIDTHxHEIGHT) is given.
start_private_xvfb() {
  local command_name display size=${1:-1024x768}
  command_name=$(basename "$0")
  exec {xvfb_fd}< <(exec python3 tests/e2e/xshot.py xvfb "$size")
  xvfb_pid=$!
  trap stop_private_xvfb EXIT
  trap "exit 130" INT TERM
  if ! read -r -t 90 display <&"$xvfb_fd"; then
    echo "$command_name: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=$display
  unset WAYLAND_DISPLAY
  echo "$command_name: Xvfb on display $DISPLAY" >&2
}

stop_private_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  exec {xvfb_fd}<&-
}

# Configures the build folder given by the configure command that follows (cmake or emcmake
# cmake with its options; -S . -B FOLDER are added) and builds in it with the options after --
# (jobs, targets). The output goes to FOLDER/build.log, shown only when a step fails; then the
# calling command ends, or, called in a subshell, only the subshell (a quiet first try).
build_quietly() {
  local dir=$1 command_name configure=()
  command_name=$(basename "$0")
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    configure+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  mkdir -p "$dir"
  if ! { "${configure[@]}" -S . -B "$dir" && cmake --build "$dir" "$@"; } >"$dir/build.log" 2>&1
  then
    cat "$dir/build.log" >&2
    echo "$command_name: the build in $dir failed (log in $dir/build.log)" >&2
    exit 1
  fi
}

# Builds both pages with emscripten (emcmake) into the build folder given, quietly; the site,
# ready for any static file server, ends up in its site/ folder. emscripten's optimising link
# runs its tools on node and needs Debian's node modules in NODE_PATH when node is not Debian's.
# Debian's emscripten comes with its system libraries built, in a cache that it never changes:
# its own configuration is named, so that no other (an emsdk's in ~/.emscripten, say) or cache
# left on the machine is used instead.
build_pages() {
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  export EM_CONFIG=/usr/share/emscripten/.emscripten
  unset EM_CACHE
  build_quietly "$1" emcmake cmake -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON \
    -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -- -j "${TEST_JOBS:-2}"
}

# Marks the start of a stage of a long command: prints the name, and when the next stage starts
# (or `stage` is called with no name, at the end) how long the one before took, as
# "COMMAND: NAME took N s"; the last line gives the total, "COMMAND: all took N s".
stage_name=
stage_started=$SECONDS
stage() {
  local command_name
  command_name=$(basename "$0")
  if [ -n "$stage_name" ]; then
    echo "$command_name: $stage_name took $((SECONDS - stage_started)) s" >&2
  fi
  stage_name=${1:-}
  stage_started=$SECONDS
  if [ -n "$stage_name" ]; then
    echo "$command_name: $stage_name" >&2
  else
    echo "$command_name: all took $SECONDS s" >&2
  fi
}
