"""The benchmark of the two programs on the desktop, run by scripts/bench.sh once it has built them:
start-up time, CPU while waiting for a key, time from a key to the new picture and peak memory,
set against the least SDL2 window (bench/bare_window.cpp); sinuaro's CPU while a maze of cell
size 5 grows and while it is traced, and the longest gap between two screen updates of a trace
on a loaded machine, set against a floor program that shows the same stream of small changes
(bench/floor_window.cpp); start-up and that CPU again in a window at twice the area's size against
one at its own size; the pace: the drawing rate of a yardstick on the window backend
(bench/pace_window.cpp) at 1/1024, 1/16, 1 and 8 times against each speed's rate, and its wake-ups
while it waits for a key against the bare window's; then the Google Benchmark programs in turn
with two JavaScript peers in node (bench/peers.js). It prints Markdown tables of it all with the
machine it ran on, and writes nothing outside the build folder. It builds nothing and checks
nothing: a measurement, not a test.

usage: bench.py BUILD, BUILD being a release build with the benchmarks and the two peers
installed by npm in BUILD/npm. BENCH_STARTS (default 9) sets the number of starts and key presses
the medians are taken over (and half as many, at least 5, rounds of the maze animation against
its floor); BENCH_ROUNDS (default 3) the runs of the Google Benchmark programs alternating with
the JavaScript peers; BENCH_DISPLAY=:N measures on that X server (which should have no window
manager, and room for a window of 1600 x 1200) instead of an Xvfb of its own; BENCH_ONLY=pace
measures the pace alone (in about half a minute), the one part that runs alone.

Window events come straight from the X server (tests/e2e/xshot.py). A window counts as shown at
its MapNotify, which SDL waits for before it puts the first picture on it. A key's new picture
counts as on screen at the last DAMAGE event of the window before it rests, the moment the
program's last update reached the server; reading pictures back instead (XGetImage, 2 MB each)
would keep the server busy and delay the very updates being timed. CPU time is the scheduler's
own count, in nanoseconds (xshot.cpu_seconds), and wake-ups its count of each thread's context
switches, voluntary or not (xshot.wakeups).

The pace's rate is the slope of a line through the moment each drawing call returned against the
calls drawn by then, as for the pages: the drawing runs up to a display frame ahead
of its budget and then sleeps, so calls come in a burst a frame, and the line averages the bursts
out. Beside it, the calls' intervals over the time from the key to the last call: the budget
starts at the key, and the last call may go up to a frame ahead of it (0.5 % of 3 s at 1 and 8
times, where the rule sleeps once a frame; at the slow speeds it sleeps before every batch).
"""

import json
import os
import platform
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "e2e"))

import xshot  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BARE = "bare SDL2 window"
# The programs by the name the figures give them: where the build has them, their window's
# title, and the thread besides the main one that keeps their window (the two SDL yardsticks
# keep theirs on the main thread).
PROGRAMS = {
    "orbilan": ("tour/orbilan", "ORBILAN", xshot.WINDOW_THREAD),
    "sinuaro": ("maze/sinuaro", "SINUARO", xshot.WINDOW_THREAD),
    BARE: ("bench/bare_window", "BARE WINDOW", None),
    "sinuaro, first maze of cell size 5": ("bench/sinuaro_seeded", "SINUARO", xshot.WINDOW_THREAD),
    "floor": ("bench/floor_window", "FLOOR WINDOW", None),
    "pace": ("bench/pace_window", "PACE WINDOW", xshot.WINDOW_THREAD),
}
BENCHMARKS = ("raster_bench", "tour_bench", "maze_bench")
LIGHT_RED = (252, 124, 124)
# The tour builder is set against its floor, a bare loop of its distances: the benchmarks of
# tour_bench are run in turns, in random order, and their medians compared.
TOUR_REPETITIONS = 9


def note(text):
    print("bench.py: " + text, file=sys.stderr, flush=True)


def fail(text):
    sys.exit("bench.py: " + text)


def least(values):
    """The statistic of every ratio to a floor or a peer: the least of the runs, each side's taken
    in turns. On a shared machine whatever else runs can only add to a run's time or CPU, by as
    much as the figure itself from one run to the next, and the least of each side is what it
    costs when nothing else interferes; a median keeps a share of the neighbours' work, which
    need not be the same for both sides."""
    return min(values)


# ---- Programs in windows ---------------------------------------------------------------------

def start(build, name, *arguments, environment=None):
    """Starts a program and waits for its window: the program, the window and the time from the
    start to the window's MapNotify. The window is found by its title alone, the least the X
    server is asked before the measures that follow begin; stop() leaves no other window of
    that title behind. environment, where given, is added to the program's."""
    path, title, window_thread = PROGRAMS[name]
    env = None if environment is None else dict(os.environ, **environment)
    program = xshot.Program([os.path.join(build, path), *arguments], env=env,
                            window_thread=window_thread)
    wid = xshot.find_window(title)
    if wid is None:
        fail(f"no window titled {title!r}: {program.stderr()}")
    shown = xshot.map_time(wid)
    if shown is None:
        fail(f"the window of {name} was mapped before it was watched")
    return program, wid, shown - program.started


def stop(program, wid):
    """Ends the program and waits until its window is gone."""
    program.stop()
    if not xshot.wait_for_map_state(wid, (None,)):
        fail(f"the window of {program.argv[0]} outlived it")


def settle(program, wid):
    if xshot.idle_picture(program, wid) is None:
        fail(f"{program.argv[0]} did not come to wait for a key: {program.stderr()}")


def last_update(quiet=0.3, timeout=30):
    """The time the watched window's last DAMAGE event came before it rested for quiet seconds,
    or None when none came at all."""
    seen = xshot.updates(quiet, timeout)
    return seen[-1].seen if seen else None


def startup_and_memory(build, starts):
    """Start-up times (s) and peak memory (kB) of both programs and the bare window, started in
    turn, each settled before its peak is read."""
    started = ("orbilan", "sinuaro", BARE)
    startup = {name: [] for name in started}
    peak = {name: [] for name in started}
    note(f"start-up time and peak memory, {starts} starts each, taken in turn")
    for i in range(starts):
        for name in started[i % 3:] + started[:i % 3]:
            program, wid, took = start(build, name)
            settle(program, wid)
            startup[name].append(took)
            peak[name].append(program.peak_rss_kb())
            stop(program, wid)
    return startup, peak


def idle_cpu(build, seconds=10):
    """Per cent of a core each program uses while it waits for a key."""
    idle = {}
    for name in ("orbilan", "sinuaro"):
        note(f"CPU of {name} waiting for a key, {seconds} s")
        program, wid, _ = start(build, name)
        settle(program, wid)
        before, began = program.cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        idle[name] = (program.cpu_seconds() - before) / (time.monotonic() - began) * 100
        stop(program, wid)
    return idle


def key_latencies(build, presses):
    """Seconds from orbilan's deciding key to the next round's circles on screen."""
    note(f"orbilan: deciding key to the next round's circles on screen, {presses} presses")
    program, wid, _ = start(build, "orbilan")
    xshot.focus(wid)
    damage = xshot.watch(wid)
    last_update()
    latencies = []
    for _ in range(presses):
        xshot.press(["space"], 0)  # the cities' tour, not timed
        last_update()
        tour = xshot.screenshot(wid)
        pressed = time.monotonic()
        xshot.press(["space"], 0)  # the deciding key: a new round
        shown = last_update()
        cities = xshot.screenshot(wid)
        if shown is None or cities == tour or LIGHT_RED in xshot.colours_in(cities):
            fail("the deciding key did not bring the next round's cities")
        latencies.append(shown - pressed)
    xshot.unwatch(damage)
    stop(program, wid)
    return latencies


# ---- The maze game's animation against its floor ---------------------------------------------

def presents(seen):
    """The updates grouped by present, a present's rectangles reaching the server within a
    millisecond: (its timestamp, whether any of them reaches the window's right edge) each."""
    grouped = []
    for update in seen:
        at_edge = update.x + update.width >= 800
        if grouped and update.timestamp - grouped[-1][0] <= 1:
            grouped[-1][1] |= at_edge
        else:
            grouped.append([update.timestamp, at_edge])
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


def burst(program, began, cpu, what):
    """Follows a burst of updates of the watched window, begun at the moment began with the
    program's CPU at cpu seconds, to the last update before it rests: CPU (per cent of a core),
    its length and the longest gaps between two updates, in ms."""
    seen = xshot.updates(quiet=0.5)
    if not seen:
        fail(f"{what} showed nothing")
    took = seen[-1].seen - began
    return {"cpu": (program.cpu_seconds() - cpu) / took * 100, "seconds": took, **gaps(seen)}


def animate(build, name, arguments=()):
    """Starts a program and follows its first burst of pictures, from the window's MapNotify.
    Returns the measures, with the window and its DAMAGE handle, and the running program."""
    program, wid, _ = start(build, name, *arguments)
    mapped, cpu = xshot.map_time(wid), program.cpu_seconds()
    damage = xshot.watch(wid)
    return dict(burst(program, mapped, cpu, name), window=wid, damage=damage), program


def after_key(program, wid, key):
    """Types key into the window and follows the burst of updates it starts: the trace after Esc,
    or the floor's stream after its start key."""
    xshot.focus(wid)
    cpu, pressed = program.cpu_seconds(), time.monotonic()
    xshot.press([key], 0)
    return burst(program, pressed, cpu, key)


def load():
    """Every core busy at the same priority as the programs, for the loaded measurements."""
    return subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count()), "--quiet"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def maze_against_floor(build, rounds):
    """sinuaro's cell-size-5 maze growing and traced, and the floor's stream, taken in turn, then
    as many rounds again with every core loaded."""
    runs = {"growth": [], "traced": [], "floor": [], "loaded trace": [], "loaded floor": []}
    note(f"sinuaro's cell-size-5 maze growing and traced against the floor, {rounds} rounds, "
         "taken in turn, then as many under load")
    for loaded in (False, True):
        for i in range(rounds):
            for name in (("floor", "sinuaro") if i % 2 == 0 else ("sinuaro", "floor")):
                stress = load() if loaded else None
                try:
                    if name == "floor" and not loaded:
                        measured, program = animate(build, "floor")
                        runs["floor"].append(measured)
                    elif name == "floor":
                        # Loaded, the floor's stream starts at a key, as the trace does: the gaps
                        # of both are those of a window already up, not of its first frames.
                        measured, program = animate(build, "floor", ["1.09", "key"])
                        runs["loaded floor"].append(after_key(program, measured["window"],
                                                              "space"))
                    else:
                        measured, program = animate(build, "sinuaro, first maze of cell size 5")
                        if not loaded:
                            runs["growth"].append(measured)
                        runs["loaded trace" if loaded else "traced"].append(
                            after_key(program, measured["window"], "Escape"))
                    xshot.unwatch(measured["damage"])
                finally:
                    if stress:
                        xshot.stop_process(stress)
                stop(program, measured["window"])
    return runs


# With these ticks for its seeds, sinuaro_seeded's second maze has cell size 5 as well.
TICKS_FOR_TWO_MAZES_OF_CELL_SIZE_5 = "17"


def twice_the_size(build, starts, rounds):
    """Both programs' start-up, and sinuaro's second cell-size-5 maze growing and the first one
    traced, in a window of twice the area's size (GDK_SCALE=2) and of its own size (GDK_SCALE=1),
    taken in turn. The maze that grows is the second, in a window already shown: the first
    picture of a window, which at 2 x writes an image four times as large, is start-up's."""
    runs = {scale: {"orbilan": [], "sinuaro": [], "growth": [], "traced": []} for scale in (1, 2)}
    note(f"at 2 x against 1 x: {starts} starts of each program, {rounds} cell-size-5 mazes")
    for i in range(max(starts, rounds)):
        for scale in ((1, 2) if i % 2 == 0 else (2, 1)):
            environment = {"GDK_SCALE": str(scale)}
            for name in ("orbilan", "sinuaro") if i < starts else ():
                program, wid, took = start(build, name, environment=environment)
                if xshot.geometry(wid)[2:] != (800 * scale, 600 * scale):
                    fail(f"{name} did not open at {scale} x: {xshot.geometry(wid)}")
                settle(program, wid)
                runs[scale][name].append(took)
                stop(program, wid)
            if i < rounds:
                environment["TEST_TICKS"] = TICKS_FOR_TWO_MAZES_OF_CELL_SIZE_5
                program, wid, _ = start(build, "sinuaro, first maze of cell size 5",
                                        environment=environment)
                settle(program, wid)
                damage = xshot.watch(wid)
                runs[scale]["traced"].append(after_key(program, wid, "Escape"))
                # The first key after the trace, then the one that starts the next round.
                xshot.press(["space"], 0)
                settle(program, wid)
                runs[scale]["growth"].append(after_key(program, wid, "space"))
                xshot.unwatch(damage)
                stop(program, wid)
    return runs


# ---- The pace of the drawing on the desktop -------------------------------------------------

# The speeds measured, as the pace takes them (a power of two of the normal rate), each with the
# intervals between drawing calls timed at it: about 3 s of drawing, and a whole number of the
# pacing rule's batches (at most 50 calls, fewer where a display frame holds fewer: 20 at
# 1/16 ×, one at 1/1024 ×), since each batch waits for the budget of the one before.
PACE_SPEEDS = ((-10, 60), (-4, 3800), (0, 60000), (3, 480000))
DRAWING_CALLS_PER_SECOND = 20000
PACE_WAIT_SECONDS = 3


def speed_text(speed):
    return f"{1 << speed} ×" if speed >= 0 else f"1/{1 << -speed} ×"


def counted_wakeups(program, seconds):
    """Wake-ups a second of the program's threads over seconds of waiting."""
    before, began = program.wakeups(), time.monotonic()
    time.sleep(seconds)
    return (program.wakeups() - before) / (time.monotonic() - began)


def pace(build):
    """At each speed of PACE_SPEEDS, pace_window waiting for a key (its wake-ups a second), then
    drawing its lines at a key: the rates it reports, as ratios to the speed's (the slope of a
    line through every call's return, and the intervals over the time from the key to the last
    call), and its CPU (per cent of a core) and wake-ups a second meanwhile. The bare window's
    wake-ups over as long a wait are the floor: what the X server's own events cause."""
    note(f"the pace: {len(PACE_SPEEDS)} speeds, each waiting {PACE_WAIT_SECONDS} s for a key "
         "and drawing about 3 s; the bare window waiting as long")
    program, wid, _ = start(build, BARE)
    xshot.focus(wid)
    settle(program, wid)
    measured = {"bare": counted_wakeups(program, PACE_WAIT_SECONDS)}
    stop(program, wid)
    for speed, intervals in PACE_SPEEDS:
        rate = DRAWING_CALLS_PER_SECOND * 2.0**speed
        program, wid, _ = start(build, "pace", str(speed), str(intervals))
        xshot.focus(wid)
        settle(program, wid)
        waiting = counted_wakeups(program, PACE_WAIT_SECONDS)
        cpu, wakeups = program.cpu_seconds(), program.wakeups()
        xshot.press(["space"], 0)
        line = program.next_line(timeout=60)
        if line is None:
            fail(f"pace_window at speed {speed} reported no drawing: {program.stderr()}")
        seconds, slope = (float(field) for field in line.split())
        measured[speed] = {"wakeups": waiting, "seconds": seconds, "slope": slope / rate,
                           "elapsed": intervals / seconds / rate,
                           "cpu": (program.cpu_seconds() - cpu) / seconds * 100,
                           "drawing wakeups": (program.wakeups() - wakeups) / seconds}
        stop(program, wid)
    return measured


# ---- The Google Benchmark programs and the JavaScript peers, run alternately -----------------

def google_benchmarks(build, rounds):
    """The runs of every benchmark by name, and of the peers, BENCH_ROUNDS of each taken in
    turn."""
    peers_folder = os.path.join(build, "npm", "node_modules")
    if not os.path.isdir(os.path.join(peers_folder, "rot-js")):
        fail(f"the JavaScript peers are not installed in {peers_folder}")
    runs, peer_runs = {}, []
    for i in range(rounds):
        note(f"Google Benchmark programs and the JavaScript peers, round {i + 1} of {rounds}")
        out = subprocess.run(["node", os.path.join(HERE, "peers.js"), peers_folder, "200", "109",
                              "15"], check=True, capture_output=True, text=True).stdout
        peer_runs.append(json.loads(out))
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
    return runs, peer_runs


SCALE = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def benchmark_ns(runs, name):
    """The least of the runs' CPU times, in nanoseconds."""
    return least(b["cpu_time"] * SCALE[b.get("time_unit", "ns")] for b in runs[name])


def medians(runs):
    """Each benchmark's figures, the medians of its runs, for the table of them all."""
    benchmarks = []
    for taken in runs.values():
        b = dict(taken[0])
        for key in ("real_time", "cpu_time", "items_per_second"):
            if key in b:
                b[key] = statistics.median(t[key] for t in taken)
        benchmarks.append(b)
    return benchmarks


# ---- The tables ------------------------------------------------------------------------------

def duration(ns):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= size:
            return f"{ns / size:.3g} {unit}"
    return f"{ns:.3g} ns"


def median_ms(values):
    return statistics.median(values) * 1000


def median_of(measured, key):
    return statistics.median(m[key] for m in measured)


def least_of(measured, key):
    return least(m[key] for m in measured)


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{model}, {os.cpu_count()} cores, Linux {platform.release()}"


def print_desktop(starts, startup, peak, idle, latencies):
    rows = []
    for name in ("orbilan", "sinuaro"):
        rows.append((median_ms(startup[name]), median_ms(startup[name]) / median_ms(startup[BARE]),
                     statistics.median(peak[name]) / 1024,
                     statistics.median(peak[name]) / statistics.median(peak[BARE])))
    print()
    print(f"Machine: {machine()}; Xvfb without a window manager; medians of {starts}.")
    print()
    print("| Figure | orbilan | sinuaro | bare SDL2 window |")
    print("|---|---|---|---|")
    print("| Start to window shown (ratio to bare; target at most 1.25) | " +
          " | ".join(f"{ms:.1f} ms ({ratio:.2f})" for ms, ratio, _, _ in rows) +
          f" | {median_ms(startup[BARE]):.1f} ms |")
    print("| Peak resident memory, VmHWM (ratio to bare; target at most 1.25) | " +
          " | ".join(f"{mb:.1f} MB ({ratio:.2f})" for _, _, mb, ratio in rows) +
          f" | {statistics.median(peak[BARE]) / 1024:.1f} MB |")
    print(f"| CPU waiting for a key, over 10 s (target under 0.2 %) | {idle['orbilan']:.3f} % | "
          f"{idle['sinuaro']:.3f} % | |")
    print(f"| Deciding key to the next round's circles on screen | "
          f"{median_ms(latencies):.1f} ms | | |")


def print_floors(rounds, maze, runs, peer_runs):
    def peer(key):
        return least(run[key] for run in peer_runs)

    growth, traced = maze["growth"], maze["traced"]
    loaded_trace, loaded_floor = maze["loaded trace"], maze["loaded floor"]
    grow_cpu, trace_cpu = least_of(growth, "cpu"), least_of(traced, "cpu")
    floor_cpu = least_of(maze["floor"], "cpu")
    trace_ns = benchmark_ns(runs, "BM_TraceSolution/cellSize:5/walkLimit:25")
    generate_ns = benchmark_ns(runs, "BM_GenerateMaze/cellSize:5/walkLimit:25")
    generate_floor_ns = benchmark_ns(runs, "BM_GenerateMazeFloor/cellSize:5/walkLimit:25")
    tour_ns, distances_ns = benchmark_ns(runs, "BM_BuildTour"), benchmark_ns(runs,
                                                                             "BM_DistancesOnly")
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
          f"{median_of(loaded_trace, 'raw'):.0f} ms, "
          f"{max(m['raw'] for m in loaded_trace):.0f} ms; unloaded: "
          f"{median_of(traced, 'gap'):.0f} ms, {max(m['gap'] for m in traced):.0f} ms) | "
          f"floor program loaded, its stream started by a key: "
          f"{median_of(loaded_floor, 'raw'):.0f} ms, "
          f"{max(m['raw'] for m in loaded_floor):.0f} ms | | ≤ 50 ms |")
    print(f"| `traceSolution`, 200 × 109 maze, memory backend | {duration(trace_ns)} | "
          f"`pathfinding` 0.4.18 BreadthFirstFinder, 200 × 109 open grid: "
          f"{duration(peer('breadthFirst'))} | {peer('breadthFirst') / trace_ns:.1f} × faster | "
          f"≥ 20 × faster |")
    print(f"| `generateMaze`, 200 × 109, memory backend, drawing included | "
          f"{duration(generate_ns)} | "
          f"`rot-js` 2.2.1 EllerMaze, 200 × 109 cells: {duration(peer('ellerMaze'))}; "
          f"the same draws and bit writes, no drawing: {duration(generate_floor_ns)} | "
          f"{peer('ellerMaze') / generate_ns:.2f} × faster; "
          f"{generate_ns / generate_floor_ns:.2f} × the floor | faster; ≤ 1.5 × |")
    print(f"| `buildTour`, 50 cities | {duration(tour_ns)} | its 3,666 distances in a bare loop: "
          f"{duration(distances_ns)} | {tour_ns / distances_ns:.2f} × | ≤ 1.3 × |")


def print_twice_the_size(starts, rounds, runs):
    once, twice = runs[1], runs[2]
    print()
    print("| Figure, in a window at 2 × (GDK_SCALE=2) | 1 × | 2 × | Ratio | Goal |")
    print("|---|---|---|---|---|")
    for name in ("orbilan", "sinuaro"):
        print(f"| {name}: start to window shown (median of {starts}) | "
              f"{median_ms(once[name]):.1f} ms | {median_ms(twice[name]):.1f} ms | "
              f"{median_ms(twice[name]) / median_ms(once[name]):.2f} × | |")
    for key, what in (("growth", "grows"), ("traced", "is traced")):
        one, two = least_of(once[key], "cpu"), least_of(twice[key], "cpu")
        print(f"| CPU while a cell-size-5 maze {what} ({median_of(once[key], 'seconds'):.2f} s; "
              f"least of {rounds}) | {one:.2f} % | "
              f"{two:.2f} % | {two / one:.2f} × | {'≤ 1.5 ×' if key == 'growth' else ''} |")


def print_pace(measured):
    speeds = [speed for speed, _ in PACE_SPEEDS]

    def row(figure, cell, goal=""):
        print(f"| {figure} | " + " | ".join(cell(speed, measured[speed]) for speed in speeds) +
              f" | {goal} |")

    def rate(key):
        return lambda speed, m: (f"{m[key] * DRAWING_CALLS_PER_SECOND * 2.0**speed:,.2f} "
                                 f"({m[key]:.4f})")

    print()
    print("| Figure, the pace on the SDL2 window (`bench/pace_window`) | " +
          " | ".join(speed_text(speed) for speed in speeds) + " | Goal |")
    print("|---|" + "---|" * len(speeds) + "---|")
    row("Drawing calls a second, lines of 4 pixels: slope through every call's return (ratio "
        "to the speed's rate)", rate("slope"), "0.98 to 1.02")
    row("The same, the calls' intervals over the time from the key to the last call",
        rate("elapsed"), "0.98 to 1.02")
    row("Drawing time", lambda speed, m: f"{m['seconds']:.2f} s")
    row("CPU while drawing", lambda speed, m: f"{m['cpu']:.2f} %")
    row("Wake-ups a second while drawing, all its threads",
        lambda speed, m: f"{m['drawing wakeups']:.0f}")
    row(f"Wake-ups a second waiting for a key, over {PACE_WAIT_SECONDS} s",
        lambda speed, m: f"{m['wakeups']:.1f}",
        f"0, or the bare SDL2 window's: {measured['bare']:.1f}")


def print_benchmarks(runs):
    print()
    print("| Google Benchmark (memory backend, release build) | Time | CPU | Items per second |")
    print("|---|---|---|---|")
    for b in medians(runs):
        scale = SCALE[b.get("time_unit", "ns")]
        rate = b.get("items_per_second")
        print(f"| {b['name']} | {duration(b['real_time'] * scale)} | "
              f"{duration(b['cpu_time'] * scale)} | {f'{rate / 1e6:.3g} M' if rate else ''} |")
    if all(name in runs for name in ("BM_BuildTour", "BM_DistancesOnly",
                                     "BM_PlainSquareRootsOnly")):
        tour = benchmark_ns(runs, "BM_BuildTour")
        print()
        print(f"buildTour against a bare loop of its distances (CPU time, the least of the rounds' "
              f"medians of {TOUR_REPETITIONS} taken in turns; target at most 1.3): "
              f"{tour / benchmark_ns(runs, 'BM_DistancesOnly'):.2f}; against the same loop of "
              f"plain square roots: {tour / benchmark_ns(runs, 'BM_PlainSquareRootsOnly'):.2f}")


def measure(build, starts, bench_rounds, only):
    xshot.connection()  # listening for windows before the first program starts
    if only == "pace":
        paced = pace(build)
        print()
        print(f"Machine: {machine()}; Xvfb without a window manager.")
        print_pace(paced)
        return
    startup, peak = startup_and_memory(build, starts)
    idle = idle_cpu(build)
    latencies = key_latencies(build, starts)
    rounds = max(5, starts // 2)
    maze = maze_against_floor(build, rounds)
    scaled = twice_the_size(build, starts, rounds)
    paced = pace(build)
    runs, peer_runs = google_benchmarks(build, bench_rounds)
    print_desktop(starts, startup, peak, idle, latencies)
    print_floors(rounds, maze, runs, peer_runs)
    print_twice_the_size(starts, rounds, scaled)
    print_pace(paced)
    print_benchmarks(runs)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench.py BUILD")
    build = sys.argv[1]
    starts = int(os.environ.get("BENCH_STARTS", "9"))
    bench_rounds = int(os.environ.get("BENCH_ROUNDS", "3"))
    only = os.environ.get("BENCH_ONLY", "")
    if only not in ("", "pace"):
        fail(f"BENCH_ONLY={only}: the one section that runs alone is the pace")
    # An X server without a window manager: nothing else draws or takes input there, and a
    # window is mapped the moment its program asks.
    if os.environ.get("BENCH_DISPLAY"):
        os.environ["DISPLAY"] = os.environ["BENCH_DISPLAY"]
        os.environ.pop("WAYLAND_DISPLAY", None)
        measure(build, starts, bench_rounds, only)
        return
    # Room for a window at twice the area's size.
    with xshot.Xvfb("1920x1440") as server:
        note(f"Xvfb on display {server.display}")
        os.environ["DISPLAY"] = server.display
        os.environ.pop("WAYLAND_DISPLAY", None)
        measure(build, starts, bench_rounds, only)


if __name__ == "__main__":
    main()
