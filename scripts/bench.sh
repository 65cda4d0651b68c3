#!/usr/bin/env bash
# The README's benchmark command: makes a release build and measures both programs under an X
# server of its own (Xvfb, no window manager): start-up time, CPU while waiting for a key, time
# from a key to the new picture and peak memory, set against the least SDL2 window; sinuaro's CPU
# while a maze of cell size 5 grows and while it is traced, and the longest gap between two
# screen updates of a trace on a loaded machine, set against a floor program that shows the same
# stream of small changes (bench/floor_window.cpp); then runs the Google Benchmark programs in
# turn with two JavaScript peers in node (bench/peers.js, rot-js and pathfinding from npm), and
# prints Markdown tables of it all with the machine it ran on; last, where em++ and Chromium are
# installed, one more row: the sinuaro page's CPU while a maze grows, against a floor page
# (scripts/web-test.sh --page-cpu, which builds the pages in build/web). It takes no options and
# writes nothing outside build/ but a scratch folder; the tests never run it.
#
# Knobs: SKIP_INSTALL=1 skips the package check; BENCH_STARTS (default 9) sets the number
# of starts and key presses the medians are taken over (and half as many, at least 5, rounds of
# the maze animation against its floor); BENCH_ROUNDS (default 3) the runs of the Google
# Benchmark programs alternating with the JavaScript peers; BENCH_DISPLAY=:N measures on that
# X server (which should have no window manager) instead of starting one.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

require_packages g++ cmake make libsdl2-dev libbenchmark-dev xvfb xauth x11-utils xdotool \
  libx11-6 libxtst6 libxdamage1 python3 stress-ng nodejs
# Debian's npm is a package of its own; some builds of nodejs bring theirs (and exclude it).
command -v npm >/dev/null || require_packages npm

build=build/release-bench
echo "bench.sh: building in $build" >&2
build_quietly "$build" cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
  -- -j "$(nproc)" --target orbilan sinuaro bare_window floor_window sinuaro_seeded raster_bench \
  tour_bench maze_bench

# The two JavaScript peers, at the versions the figures name, in a scratch folder of the build.
if [ ! -d "$build/npm/node_modules/rot-js" ] || [ ! -d "$build/npm/node_modules/pathfinding" ]; then
  echo "bench.sh: installing the JavaScript peers into $build/npm" >&2
  mkdir -p "$build/npm"
  if ! npm install --prefix "$build/npm" --no-audit --no-fund --no-save rot-js@2.2.1 \
    pathfinding@0.4.18 >"$build/npm.log" 2>&1; then
    cat "$build/npm.log" >&2
    echo "bench.sh: npm could not install rot-js and pathfinding" >&2
    exit 1
  fi
fi

# A private X server without a window manager: nothing else draws or takes input there, and a
# window is mapped the moment its program asks.
if [ -n "${BENCH_DISPLAY:-}" ]; then
  export DISPLAY=$BENCH_DISPLAY
  unset WAYLAND_DISPLAY
else
  start_private_xvfb
fi

python3 - "$build" "${BENCH_STARTS:-9}" <<'PY'
"""The measurements, with window events read straight from the X server through Xlib (ctypes).
A window counts as shown at its MapNotify, which SDL waits for before it puts the first picture
on it. A key's new picture counts as on screen at the last DAMAGE event of the window before it
rests, the moment the program's last update reached the server; reading pictures back instead
(XGetImage, 2 MB each) would keep the server busy and delay the very updates being timed. CPU
time is the sum over the program's threads of /proc's schedstat, in nanoseconds; /proc/PID/stat
counts in 10 ms ticks, as coarse as the figure itself."""

import ctypes
import ctypes.util
import glob
import json
import os
import platform
import select
import signal
import statistics
import subprocess
import sys
import time

build, starts = sys.argv[1], int(sys.argv[2])
PROGRAMS = {
    "orbilan": (f"{build}/tour/orbilan", "ORBILAN"),
    "sinuaro": (f"{build}/maze/sinuaro", "SINUARO"),
    "bare SDL2 window": (f"{build}/bench/bare_window", "BARE WINDOW"),
    "sinuaro, first maze of cell size 5": (f"{build}/bench/sinuaro_seeded", "SINUARO"),
    "floor": (f"{build}/bench/floor_window", "FLOOR WINDOW"),
}
BENCHMARKS = ("raster_bench", "tour_bench", "maze_bench")


def note(text):
    print("bench.sh: " + text, file=sys.stderr, flush=True)


# ---- Xlib through ctypes -------------------------------------------------------------------

class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong), ("area", ctypes.c_short * 4),
                ("geometry", ctypes.c_short * 4)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("xdamage", XDamageNotifyEvent),
                ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
for name, restype, argtypes in (
        ("XOpenDisplay", ctypes.c_void_p, [ctypes.c_char_p]),
        ("XDefaultRootWindow", ctypes.c_ulong, [ctypes.c_void_p]),
        ("XSelectInput", ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]),
        ("XSync", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
        ("XFlush", ctypes.c_int, [ctypes.c_void_p]),
        ("XPending", ctypes.c_int, [ctypes.c_void_p]),
        ("XNextEvent", ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(XEvent)]),
        ("XConnectionNumber", ctypes.c_int, [ctypes.c_void_p]),
        ("XFetchName", ctypes.c_int,
         [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]),
        ("XFree", ctypes.c_int, [ctypes.c_void_p]),
        ("XGetImage", ctypes.POINTER(XImage),
         [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]),
        ("XDestroyImage", ctypes.c_int, [ctypes.POINTER(XImage)]),
        ("XSetInputFocus", ctypes.c_int,
         [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]),
        ("XStringToKeysym", ctypes.c_ulong, [ctypes.c_char_p]),
        ("XKeysymToKeycode", ctypes.c_ubyte, [ctypes.c_void_p, ctypes.c_ulong]),
        ("XCloseDisplay", ctypes.c_int, [ctypes.c_void_p])):
    function = getattr(x11, name)
    function.restype, function.argtypes = restype, argtypes
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
xdamage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]

MAP_NOTIFY, SUBSTRUCTURE_NOTIFY_MASK, Z_PIXMAP, ALL_PLANES = 19, 1 << 19, 2, 0xFFFFFFFF

# A window can be gone by the time it is asked about; Xlib's default handler would end this
# script for that, so errors only make the call fail.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda _display, _error: 0)
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
x11.XSetErrorHandler(ignore_errors)
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("bench.sh: cannot open the X display")
root = x11.XDefaultRootWindow(display)
x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
x11.XSync(display, 0)
damage_event, damage_error = ctypes.c_int(), ctypes.c_int()
if not xdamage.XDamageQueryExtension(display, ctypes.byref(damage_event),
                                     ctypes.byref(damage_error)):
    sys.exit("bench.sh: the X server has no DAMAGE extension")
DAMAGE_REPORT_RAW_RECTANGLES = 0


def window_name(window):
    name = ctypes.c_char_p()
    if not x11.XFetchName(display, window, ctypes.byref(name)) or not name.value:
        return None
    value = name.value.decode(errors="replace")
    x11.XFree(name)
    return value


def wait_for_map(title, timeout=30):
    """The window titled title and the moment it was mapped, from the server's MapNotify."""
    deadline = time.monotonic() + timeout
    event = XEvent()
    while time.monotonic() < deadline:
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.type == MAP_NOTIFY:
                mapped = time.monotonic()
                if window_name(event.xmap.window) == title:
                    return event.xmap.window, mapped
        select.select([x11.XConnectionNumber(display)], [], [], 0.05)
    sys.exit(f"bench.sh: no window titled {title!r} in {timeout} s")


def picture(window):
    """The window's pixels, 4 bytes each (blue, green, red, unused on the usual 24-bit screen)."""
    image = x11.XGetImage(display, window, 0, 0, 800, 600, ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("bench.sh: XGetImage failed")
    data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * 600)
    x11.XDestroyImage(image)
    return data


def shows_colour(pixels, rgb):
    wanted = bytes(reversed(rgb))
    i = pixels.find(wanted)
    while i >= 0 and i % 4:
        i = pixels.find(wanted, i + 1)
    return i >= 0


def updates(quiet, timeout=60):
    """The window's DAMAGE events until none has come for quiet seconds: (time here, the server's
    millisecond timestamp, whether the rectangle reaches the window's right edge) for each."""
    event, seen = XEvent(), []
    deadline = time.monotonic() + timeout
    rest_from = time.monotonic()
    while time.monotonic() < deadline:
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.type == damage_event.value:
                rest_from = time.monotonic()
                area = event.xdamage.area
                seen.append((rest_from, event.xdamage.timestamp, area[0] + area[2] >= 800))
        if time.monotonic() - rest_from >= quiet:
            return seen
        select.select([x11.XConnectionNumber(display)], [], [], 0.005)
    sys.exit("bench.sh: the window did not come to rest")


def last_update(quiet=0.3, timeout=30):
    """The time the window's last DAMAGE event came before it rested for quiet seconds, or None
    when none came at all."""
    seen = updates(quiet, timeout)
    return seen[-1][0] if seen else None


def type_key(keysym):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(keysym.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)


def settled(window, quiet=0.3, timeout=30):
    """The picture once it has not changed for quiet seconds."""
    last, since = picture(window), time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        time.sleep(0.02)
        shot = picture(window)
        if shot != last:
            last, since = shot, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return shot
    sys.exit("bench.sh: the picture did not settle")


# ---- Programs ------------------------------------------------------------------------------

def start(name):
    path, title = PROGRAMS[name]
    started = time.monotonic()
    process = subprocess.Popen([path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    window, mapped = wait_for_map(title)
    return process, window, mapped - started


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_ns(pid):
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


STARTED = ("orbilan", "sinuaro", "bare SDL2 window")
startup = {name: [] for name in STARTED}
peak = {name: [] for name in STARTED}
note(f"start-up time and peak memory, {starts} starts each, taken in turn")
names = list(STARTED)
for i in range(starts):
    for name in names[i % 3:] + names[:i % 3]:
        process, window, took = start(name)
        settled(window)
        startup[name].append(took)
        peak[name].append(status_kb(process.pid, "VmHWM"))
        stop(process)

idle = {}
for name in ("orbilan", "sinuaro"):
    note(f"CPU of {name} waiting for a key, 10 s")
    process, window, _ = start(name)
    settled(window, quiet=1.0)
    before, began = cpu_ns(process.pid), time.monotonic()
    time.sleep(10)
    idle[name] = (cpu_ns(process.pid) - before) / 1e9 / (time.monotonic() - began) * 100
    stop(process)

note(f"orbilan: deciding key to the next round's circles on screen, {starts} presses")
process, window, _ = start("orbilan")
x11.XSetInputFocus(display, window, 1, 0)  # RevertToPointerRoot, CurrentTime
damage = xdamage.XDamageCreate(display, window, DAMAGE_REPORT_RAW_RECTANGLES)
x11.XSync(display, 0)
last_update()
latencies = []
for _ in range(starts):
    type_key("space")  # the cities' tour, not timed
    last_update()
    tour = picture(window)
    pressed = time.monotonic()
    type_key("space")  # the deciding key: a new round
    shown = last_update()
    cities = picture(window)
    if shown is None or cities == tour or shows_colour(cities, (252, 124, 124)):
        sys.exit("bench.sh: the deciding key did not bring the next round's cities")
    latencies.append(shown - pressed)
xdamage.XDamageDestroy(display, damage)
stop(process)

# ---- The maze game's animation against its floor ------------------------------------------

def presents(seen):
    """The updates grouped by present, a present's rectangles reaching the server within a
    millisecond: (its timestamp, whether any of them reaches the window's right edge) each."""
    grouped = []
    for _, stamp, at_edge in seen:
        if grouped and stamp - grouped[-1][0] <= 1:
            grouped[-1][1] |= at_edge
        else:
            grouped.append([stamp, at_edge])
    return grouped


def gaps(seen):
    """The longest gap between two presents in ms, over all of them ("raw") and in the window
    ("gap"). A cell-size-5 grid is 1,000 pixels wide, so a trace may walk on beyond the window's
    right edge, where its drawing changes nothing on screen, for a tenth of a second and more;
    a gap between two presents that both reach that edge is such a stretch and is not counted in
    "gap". The floor's stream has no such stretches, and most of its frames reach the edge
    somewhere, so its figure is the raw one."""
    grouped = presents(seen)
    pairs = list(zip(grouped, grouped[1:]))
    return {"raw": max((b[0] - a[0] for a, b in pairs), default=0),
            "gap": max((b[0] - a[0] for a, b in pairs if not (a[1] and b[1])), default=0)}


def animate(name, arguments=()):
    """Starts a program and follows its first burst of pictures, from the window's MapNotify to
    the last update before it rests: CPU (per cent of a core), its length and the longest gap
    between two updates, in ms. Returns the measures and the running process."""
    path, title = PROGRAMS[name]
    process = subprocess.Popen([path, *arguments], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window, mapped = wait_for_map(title)
    cpu = cpu_ns(process.pid)
    damage = xdamage.XDamageCreate(display, window, DAMAGE_REPORT_RAW_RECTANGLES)
    x11.XSync(display, 0)
    seen = updates(quiet=0.5)
    if not seen:
        sys.exit(f"bench.sh: {name} showed nothing")
    took = seen[-1][0] - mapped
    used = (cpu_ns(process.pid) - cpu) / 1e9
    return {"cpu": used / took * 100, "seconds": took, "window": window, "damage": damage,
            **gaps(seen)}, process


def after_key(window, pid, key):
    """Types key into the window and follows the burst of updates it starts, as animate does:
    the trace after Esc, or the floor's stream after its start key."""
    x11.XSetInputFocus(display, window, 1, 0)
    x11.XSync(display, 0)
    cpu, pressed = cpu_ns(pid), time.monotonic()
    type_key(key)
    seen = updates(quiet=0.5)
    if not seen:
        sys.exit(f"bench.sh: {key} started nothing")
    took = seen[-1][0] - pressed
    return {"cpu": (cpu_ns(pid) - cpu) / 1e9 / took * 100, "seconds": took, **gaps(seen)}


def load():
    """Every core busy at the same priority as the programs, for the loaded measurements."""
    return subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count()), "--quiet"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


rounds = max(5, starts // 2)
growth, traced, floor_runs = [], [], []
loaded_trace, loaded_floor = [], []
note(f"sinuaro's cell-size-5 maze growing and traced against the floor, {rounds} rounds, "
     "taken in turn, then as many under load")
for loaded in (False, True):
    for i in range(rounds):
        for name in (("floor", "sinuaro") if i % 2 == 0 else ("sinuaro", "floor")):
            stress = load() if loaded else None
            try:
                if name == "floor" and not loaded:
                    measured, process = animate("floor")
                    floor_runs.append(measured)
                elif name == "floor":
                    # Loaded, the floor's stream starts at a key, as the trace does: the gaps of
                    # both are those of a window already up, not of its first frames.
                    measured, process = animate("floor", ["1.09", "key"])
                    loaded_floor.append(after_key(measured["window"], process.pid, "space"))
                else:
                    measured, process = animate("sinuaro, first maze of cell size 5")
                    if not loaded:
                        growth.append(measured)
                    (loaded_trace if loaded else traced).append(
                        after_key(measured["window"], process.pid, "Escape"))
                xdamage.XDamageDestroy(display, measured["damage"])
            finally:
                if stress:
                    stress.terminate()
                    stress.wait()
            stop(process)

# ---- The JavaScript peers, run alternately with the benchmarks ------------------------------

peers_folder = os.path.join(build, "npm")
peer_runs = []


def run_peers():
    out = subprocess.run(["node", os.path.join("bench", "peers.js"),
                          os.path.join(peers_folder, "node_modules"), "200", "109", "15"],
                         check=True, capture_output=True, text=True).stdout
    peer_runs.append(json.loads(out))


def peer(key):
    return min(run[key] for run in peer_runs)


# Each program's figures are the medians of BENCH_ROUNDS runs, taken in turn with the peers'; the
# ratios to the peers and floors set the best CPU time of each side against the other's, since
# whatever else the machine runs can only make a run slower.
runs = {}
bench_rounds = int(os.environ.get("BENCH_ROUNDS", "3"))
if not os.path.isdir(os.path.join(peers_folder, "node_modules", "rot-js")):
    sys.exit(f"bench.sh: the JavaScript peers are not installed in {peers_folder}")
# The tour builder is set against its floor, a bare loop of its distances: the benchmarks of
# tour_bench are run in turns, in random order, and their medians compared.
TOUR_REPETITIONS = 9
for i in range(bench_rounds):
    note(f"Google Benchmark programs and the JavaScript peers, round {i + 1} of {bench_rounds}")
    run_peers()
    for program in BENCHMARKS:
        out = os.path.join(build, program + ".json")
        options = ["--benchmark_min_time=0.2", "--benchmark_out=" + out,
                   "--benchmark_out_format=json"]
        if program == "tour_bench":
            options += [f"--benchmark_repetitions={TOUR_REPETITIONS}",
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_report_aggregates_only=true"]
        subprocess.run([os.path.join(build, "bench", program)] + options, check=True,
                       stdout=subprocess.DEVNULL)
        with open(out) as f:
            for b in json.load(f)["benchmarks"]:
                if program == "tour_bench" and b.get("aggregate_name") == "median":
                    runs.setdefault(b["run_name"], []).append(dict(b, name=b["run_name"]))
                elif program != "tour_bench" and b.get("run_type") != "aggregate":
                    runs.setdefault(b["name"], []).append(b)
benchmarks = []
for name, taken in runs.items():
    b = dict(taken[0])
    for key in ("real_time", "cpu_time", "items_per_second"):
        if key in b:
            b[key] = statistics.median(t[key] for t in taken)
    benchmarks.append(b)


def benchmark_ns(name):
    """The best of the runs' CPU times, in nanoseconds."""
    return min(b["cpu_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
               for b in runs[name])


# ---- The table -----------------------------------------------------------------------------

def duration(ns):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= size:
            return f"{ns / size:.3g} {unit}"
    return f"{ns:.3g} ns"


def median_ms(values):
    return statistics.median(values) * 1000


bare = "bare SDL2 window"
rows = []
for name in ("orbilan", "sinuaro"):
    rows.append((name, median_ms(startup[name]),
                 median_ms(startup[name]) / median_ms(startup[bare]),
                 statistics.median(peak[name]) / 1024,
                 statistics.median(peak[name]) / statistics.median(peak[bare])))

model = "unknown"
with open("/proc/cpuinfo") as f:
    for line in f:
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
print()
print(f"Machine: {model}, {os.cpu_count()} cores, Linux {platform.release()}; "
      f"Xvfb without a window manager; medians of {starts}.")
print()
print("| Figure | orbilan | sinuaro | bare SDL2 window |")
print("|---|---|---|---|")
print("| Start to window shown (ratio to bare; target at most 1.25) | " +
      " | ".join(f"{ms:.1f} ms ({ratio:.2f})" for _, ms, ratio, _, _ in rows) +
      f" | {median_ms(startup[bare]):.1f} ms |")
print("| Peak resident memory, VmHWM (ratio to bare; target at most 1.25) | " +
      " | ".join(f"{mb:.1f} MB ({ratio:.2f})" for _, _, _, mb, ratio in rows) +
      f" | {statistics.median(peak[bare]) / 1024:.1f} MB |")
print(f"| CPU waiting for a key, over 10 s (target under 0.2 %) | {idle['orbilan']:.3f} % | "
      f"{idle['sinuaro']:.3f} % | |")
print(f"| Deciding key to the next round's circles on screen | "
      f"{median_ms(latencies):.1f} ms | | |")

def median_of(measured, key):
    return statistics.median(m[key] for m in measured)


def least_of(measured, key):
    return min(m[key] for m in measured)


# The CPU of a burst is the least over the rounds: a busy neighbour on a shared machine only ever
# adds to it, by as much as the figure itself from one run to the next, and the least of the
# program's and the floor's, taken in turns, are what each costs when nothing else interferes.
grow_cpu, trace_cpu = least_of(growth, "cpu"), least_of(traced, "cpu")
floor_cpu = least_of(floor_runs, "cpu")
trace_ns = benchmark_ns("BM_TraceSolution/cellSize:5/walkLimit:25")
generate_ns = benchmark_ns("BM_GenerateMaze/cellSize:5/walkLimit:25")
generate_floor_ns = benchmark_ns("BM_GenerateMazeFloor/cellSize:5/walkLimit:25")
tour_ns, distances_ns = benchmark_ns("BM_BuildTour"), benchmark_ns("BM_DistancesOnly")
print()
print("| Figure | Measured | Reference in the same run | Ratio | Goal |")
print("|---|---|---|---|---|")
print(f"| CPU while a cell-size-5 maze grows ({median_of(growth, 'seconds'):.2f} s; least of "
      f"{rounds}) | "
      f"{grow_cpu:.2f} % of a core | floor program: {floor_cpu:.2f} % | "
      f"{grow_cpu / floor_cpu:.2f} × | ≤ 1.5 × |")
print(f"| CPU while a cell-size-5 maze is traced ({median_of(traced, 'seconds'):.2f} s) | "
      f"{trace_cpu:.2f} % | the same floor | {trace_cpu / floor_cpu:.2f} × | ≤ 1.5 × |")
print(f"| Longest gap between two screen updates during a trace, every core loaded "
      f"(median, worst of {rounds}), not counting the stretches the route spends beyond the "
      f"window's right edge | {median_of(loaded_trace, 'gap'):.0f} ms, "
      f"{max(m['gap'] for m in loaded_trace):.0f} ms (counting them: "
      f"{median_of(loaded_trace, 'raw'):.0f} ms, {max(m['raw'] for m in loaded_trace):.0f} ms; "
      f"unloaded: {median_of(traced, 'gap'):.0f} ms, {max(m['gap'] for m in traced):.0f} ms) | "
      f"floor program loaded, its stream started by a key: "
      f"{median_of(loaded_floor, 'raw'):.0f} ms, {max(m['raw'] for m in loaded_floor):.0f} ms | "
      f"| ≤ 50 ms |")
print(f"| `traceSolution`, 200 × 109 maze, memory backend | {duration(trace_ns)} | "
      f"`pathfinding` 0.4.18 BreadthFirstFinder, 200 × 109 open grid: "
      f"{duration(peer('breadthFirst'))} | {peer('breadthFirst') / trace_ns:.1f} × faster | "
      f"≥ 20 × faster |")
print(f"| `generateMaze`, 200 × 109, memory backend, drawing included | {duration(generate_ns)} | "
      f"`rot-js` 2.2.1 EllerMaze, 200 × 109 cells: {duration(peer('ellerMaze'))}; "
      f"the same draws and bit writes, no drawing: {duration(generate_floor_ns)} | "
      f"{peer('ellerMaze') / generate_ns:.2f} × faster; {generate_ns / generate_floor_ns:.2f} × "
      f"the floor | faster; ≤ 1.5 × |")
print(f"| `buildTour`, 50 cities | {duration(tour_ns)} | its 3,666 distances in a bare loop: "
      f"{duration(distances_ns)} | {tour_ns / distances_ns:.2f} × | ≤ 1.3 × |")
print()
print("| Google Benchmark (memory backend, release build) | Time | CPU | Items per second |")
print("|---|---|---|---|")
for b in benchmarks:
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    rate = b.get("items_per_second")
    print(f"| {b['name']} | {duration(b['real_time'] * scale)} | "
          f"{duration(b['cpu_time'] * scale)} | {f'{rate / 1e6:.3g} M' if rate else ''} |")
tour = {b["name"]: b["cpu_time"] for b in benchmarks if b["name"].startswith("BM_")}
if "BM_BuildTour" in tour and "BM_DistancesOnly" in tour:
    print()
    print(f"buildTour against a bare loop of its distances (CPU time, medians of "
          f"{TOUR_REPETITIONS} taken in turns; target at most 1.3): "
          f"{tour['BM_BuildTour'] / tour['BM_DistancesOnly']:.2f}; against the same loop of plain "
          f"square roots: {tour['BM_BuildTour'] / tour['BM_PlainSquareRootsOnly']:.2f}")
x11.XCloseDisplay(display)
PY

# ---- The page's CPU while a maze grows, against a floor page (bench/page_cpu.mjs) -----------
if command -v em++ >/dev/null && command -v chromium >/dev/null; then
  echo "bench.sh: the sinuaro page's CPU while a maze grows, against a floor page" >&2
  echo
  SKIP_INSTALL=1 scripts/web-test.sh --page-cpu
else
  echo "bench.sh: no em++ or no chromium: the page's CPU is not measured" >&2
fi
