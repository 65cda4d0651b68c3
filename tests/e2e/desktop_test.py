"""End-to-end tests of orbilan and sinuaro as a person meets them on a desktop: the real programs
in windows of a real window manager (openbox, started here when the display has none), driven by
real key presses and window-manager requests, checked on screenshots. They cover what lies
around the rounds: the window, the close box and Alt+F4, minimising and covering, floods of keys,
and every way a program ends. The rounds' own rules are tested by orbilan_test.py and
sinuaro_test.py, and figures such as idle cost or start-up time are measured by the benchmark
script, not here.

Run one test as `desktop_test.py OrbilanDesktop.test_close_box_and_alt_f4_are_a_two_code_key`;
ORBILAN and SINUARO name the programs, DISPLAY the X server to use, and SANITIZERS (as CTest
sets it: empty, "address,undefined" or "thread") the sanitizers they were built with; resident
memory is measured only when it is set and empty.
"""

import os
import platform
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import sinuaro_test
import xshot

ORBILAN = os.environ.get("ORBILAN", "orbilan")
SINUARO = os.environ.get("SINUARO", "sinuaro")
WIDTH, HEIGHT = 800, 600
FLOOD = 2000
# A program's resident memory may still move by this much once its first floods of keys have
# warmed it up; a leak of anything per key or per round grows beyond it over the thousands of keys
# that follow. Measured only in builds without a sanitizer, whose own bookkeeping would be
# measured instead.
MEMORY_SLACK_KB = 256

# The system calls of the window backend's pacing sleep (nanosleep, clock_nanosleep) by machine:
# a main thread seen in one is in the middle of drawing a stage. Elsewhere the tests that watch
# the drawing are skipped rather than guess.
SLEEPS = {"x86_64": (35, 230), "aarch64": (101, 115)}.get(platform.machine())


def tool(argv, check=True):
    """Runs an X tool (wmctrl, xprop, xdotool) for what only a window manager's own clients ask
    of it; its output, and RuntimeError when check and it fails."""
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr}")
    return result.stdout


_window_manager = None
# openbox's own configuration, never one in the user's home: the tests rely on its bindings
# (Alt+F4 closes) and its placement.
OPENBOX_CONFIG = "/etc/xdg/openbox/rc.xml"


def setUpModule():
    """Starts openbox when the display has no window manager; a window manager already there is
    used as it is. An X server resets itself when its last client leaves and refuses
    connections for that moment, as it may just have done after the previous test, and openbox
    gives up at once then, so it is tried again. One that is still starting is waited for: a
    first start on a busy machine can take seconds."""
    global _window_manager
    if not os.environ.get("DISPLAY") or xshot.window_manager_running():
        return
    for _ in range(20):
        _window_manager = subprocess.Popen(["openbox", "--sm-disable", "--config-file",
                                            OPENBOX_CONFIG], stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while _window_manager.poll() is None and time.monotonic() < deadline:
            if xshot.window_manager_running():
                return
            time.sleep(0.05)
        tearDownModule()
        time.sleep(0.2)
    raise RuntimeError("openbox did not start")


def tearDownModule():
    # SIGTERM lets openbox clear its marks on the root window for the tests that come next.
    global _window_manager
    if _window_manager is not None:
        xshot.stop_process(_window_manager, 10)
        _window_manager = None


# ---------------------------------------------------------------------------------------------
# Reading pictures

_MASKS = {}


def pixels_where(shot, channel, value):
    """One byte per pixel, 1 where the channel (0 red, 1 green, 2 blue) has value, 0 elsewhere."""
    if value not in _MASKS:
        _MASKS[value] = bytes(1 if i == value else 0 for i in range(256))
    return shot.rgb[channel::3].translate(_MASKS[value])


def positions(mask, width=WIDTH):
    found, i = [], mask.find(1)
    while i >= 0:
        found.append((i % width, i // width))
        i = mask.find(1, i + 1)
    return found


# orbilan draws in black, yellow (252, 252, 0) and light red (252, 124, 124) only: green 252 is
# a city's circle, blue 124 the tour.
def city_pixels(shot):
    return int.from_bytes(pixels_where(shot, 1, 252), "big")


def tour_shown(shot):
    return shot.rgb[2::3].count(124) > 0


def same_cities(before, after):
    """Whether after shows the cities of before: the tour's lines may cover parts of circles but
    add no yellow."""
    return city_pixels(after) & ~city_pixels(before) == 0 and city_pixels(after) != 0


# sinuaro draws in black, red (168, 0, 0) and white (252, 252, 252).
def maze_stage(shot):
    """"walk" when the only white is one disc in the left-most column, "traced" when white discs
    run from the left-most column to the right-most visible one, else None."""
    read = sinuaro_test.lattice(shot)
    if read is None:
        return None
    size, right, _ = read
    white = positions(pixels_where(shot, 1, 252))
    if not white:
        return None
    columns = {x // size + 1 for x, _ in white}
    # A grid that runs past the window's right edge shows part of one more column.
    last_visible = right // size if right < WIDTH - 1 else (WIDTH - 1) // size + 1
    xs, ys = [x for x, _ in white], [y for _, y in white]
    if columns == {1} and max(xs) - min(xs) == max(ys) - min(ys) < size:
        return "walk"
    if 1 in columns and last_visible in columns:
        return "traced"
    return None


walls = sinuaro_test.red_mask


# ---------------------------------------------------------------------------------------------
# Driving the programs


def require_sleep_calls(test_case):
    if SLEEPS is None:
        test_case.skipTest(f"the sleep system calls' numbers on {platform.machine()} are not "
                           f"known here, so the drawing cannot be watched")


def main_thread_call(program):
    """The number of the system call the program's main thread is blocked in, None while it
    runs, -1 when it is blocked outside one (stopped, or already ended)."""
    with open(f"/proc/{program.pid}/syscall") as f:
        first = f.read().split(" ", 1)[0].strip()
    return None if first == "running" else int(first)


def seen_drawing(program, timeout):
    """Watches the main thread until it is seen drawing (True) or timeout seconds pass (False).
    Drawing is a sleep of the backend's pacing, or, on a machine too busy for the drawing to get
    ahead of its pace, running for some milliseconds on end: longer than the step from a key
    read to the stage it starts."""
    deadline = time.monotonic() + timeout
    running_since = None
    while time.monotonic() < deadline:
        call = main_thread_call(program)
        now = time.monotonic()
        if call in SLEEPS:
            return True
        if call is None:
            running_since = running_since or now
            if now - running_since > 0.003:
                return True
        else:
            running_since = None
    return False


def type_while_stopped(wid, program, keys):
    """Types keys into the window while the program is stopped, so that they all wait for it at
    once when it goes on: the longest its event queues can grow for so many keys."""
    xshot.focus(wid)
    program.process.send_signal(signal.SIGSTOP)
    try:
        xshot.press(keys, 0)
    finally:
        program.process.send_signal(signal.SIGCONT)


def hold_key(wid, key, seconds):
    """Holds the key down for a while, so that the X server repeats it."""
    xshot.focus(wid)
    xshot.key_down(key)
    time.sleep(seconds)
    xshot.key_up(key)


def close_box(wid):
    """What a click on the close box does: wmctrl asks the window manager to close the window,
    and the window manager sends the window its close request."""
    tool(["wmctrl", "-i", "-c", hex(wid)])


def alt_f4(wid):
    """Alt+F4 typed into the window, which the window manager (openbox binds it to Close) or
    else the program itself sees."""
    xshot.send_keys(wid, ["alt+F4"])


def window_manager_caught_up(wid, timeout=30):
    """Returns once the window manager has dealt with whatever was asked of it before: it takes
    requests in order, so once it has put the window above the others and back, it has carried
    out or refused the earlier ones too."""
    for action, wanted in (("add", True), ("remove", False)):
        tool(["wmctrl", "-i", "-r", hex(wid), "-b", action + ",above"])
        if not xshot.wait_until(lambda: ("_NET_WM_STATE_ABOVE" in tool(
                ["xprop", "-id", str(wid), "_NET_WM_STATE"], check=False)) == wanted, timeout,
                0.02):
            raise RuntimeError("the window manager does not answer")


def frame_extents(wid):
    text = tool(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False)
    m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", text)
    return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)


# How long a program may take to end once its display is gone: a generous bound for ending at
# once, plus, under ThreadSanitizer, the pause it makes at every exit to catch late races
# (atexit_sleep_ms, a second by default).
LOST_DISPLAY_ALLOWANCE = 3.0


def exit_allowance():
    sanitizers = xshot.build_sanitizers()
    if sanitizers is not None and "thread" not in sanitizers:
        return LOST_DISPLAY_ALLOWANCE
    m = re.search(r"atexit_sleep_ms=(\d+)", os.environ.get("TSAN_OPTIONS", ""))
    return LOST_DISPLAY_ALLOWANCE + (int(m.group(1)) if m else 1000) / 1000


SANITIZER_REPORT = re.compile(r"Sanitizer|runtime error:")


class DesktopCase(xshot.ProgramCase):

    def setUp(self):
        super().setUp()
        self.assertTrue(xshot.window_manager_running(), "no window manager on the display")

    def tearDown(self):
        for program in self.programs:
            program.end()
        for program in self.programs:
            self.assertNotRegex(program.stderr(), SANITIZER_REPORT, program.argv[0])
        super().tearDown()

    def start(self, path, title, env=None):
        return self.start_program([path], title, env)

    def assert_still_open(self, program, wid):
        self.assertTrue(program.running(), program.stderr())
        self.assertEqual(xshot.map_state(wid), "IsViewable")

    def assert_ends_with_code_0(self, program, wid, title):
        self.assertEqual(program.wait(30), 0, program.stderr())
        self.assertIsNone(xshot.map_state(wid), "the window outlived the program")
        listed = tool(["wmctrl", "-l"], check=False)
        self.assertNotIn(f" {title}\n", listed + "\n", "the window manager still lists it")

    def assert_maze_stage(self, shot, stage, what):
        if maze_stage(shot) != stage:
            folder = tempfile.mkdtemp(prefix="e2e-")
            xshot.write_png(shot, os.path.join(folder, "window.png"))
            self.fail(f"{what}: the window does not show the {stage} picture (in {folder})")

    def assert_memory_flat(self, program, warm_kb):
        """Resident memory has not grown since warm_kb beyond the slack. Only in a build without
        a sanitizer: under one, resident memory is mostly the sanitizer's own bookkeeping
        (AddressSanitizer keeps freed memory aside on purpose, ThreadSanitizer's shadow grows in
        steps), and its leak check at exit speaks for the program instead; the soak tests on the
        memory backend check the memory a program holds in every build."""
        with self.subTest("resident memory"):
            sanitizers = xshot.build_sanitizers()
            if sanitizers is None:
                self.skipTest("SANITIZERS is not set, so whether the build has a sanitizer is not "
                              "known: resident memory is not measured")
            if sanitizers:
                self.skipTest(f"built with {','.join(sorted(sanitizers))}: resident memory would "
                              f"measure the sanitizer's bookkeeping; its own checks cover leaks")
            grown = program.resident_kb() - warm_kb
            self.assertLess(grown, MEMORY_SLACK_KB, f"resident memory grew by {grown} kB")

    # The two programs brought to a known picture and ended with Esc at the right read.

    def start_orbilan(self):
        program, wid = self.start(ORBILAN, "ORBILAN")
        shot = self.settle(program, wid)
        self.assertFalse(tour_shown(shot), "the cities come first")
        return program, wid, shot

    def end_orbilan(self, program, wid, shot):
        """From either picture: Esc with the cities shown only brings up their tour; Esc with the
        tour shown ends the program."""
        if not tour_shown(shot):
            cities = shot
            shot = self.keys(program, wid, "Escape")
            self.assertTrue(tour_shown(shot) and same_cities(cities, shot),
                            "Esc with the cities shown must draw their tour")
            self.assert_still_open(program, wid)
        xshot.send_keys(wid, ["Escape"])
        self.assert_ends_with_code_0(program, wid, "ORBILAN")

    def start_sinuaro(self):
        program, wid = self.start(SINUARO, "SINUARO")
        shot = self.settle(program, wid)
        self.assert_maze_stage(shot, "walk", "first walk")
        return program, wid, shot

    def end_sinuaro(self, program, wid, shot):
        """From the walk or the traced way: Esc in the walk ends the walk, the first Esc after
        the trace does nothing visible, the second ends the program."""
        if maze_stage(shot) == "walk":
            shot = self.keys(program, wid, "Escape")
            self.assert_maze_stage(shot, "traced", "after Esc in the walk")
        self.assertEqual(self.keys(program, wid, "Escape"), shot,
                         "the first read after the trace must change nothing")
        self.assert_still_open(program, wid)
        xshot.send_keys(wid, ["Escape"])
        self.assert_ends_with_code_0(program, wid, "SINUARO")


class BothPrograms(DesktopCase):

    def test_window_is_titled_centred_and_keeps_its_size(self):
        screen_width, screen_height = xshot.screen_size()
        for title, begin, finish in (("ORBILAN", self.start_orbilan, self.end_orbilan),
                                     ("SINUARO", self.start_sinuaro, self.end_sinuaro)):
            with self.subTest(title):
                program, wid, shot = begin()
                self.assertEqual(xshot.search_windows(title, program.pid), [wid])
                x, y, width, height = xshot.geometry(wid)
                self.assertEqual((width, height), (WIDTH, HEIGHT))
                # The window asks for the centre; the window manager's frame may shift the
                # drawing area by at most its own borders.
                left, right, top, bottom = frame_extents(wid)
                self.assertLessEqual(abs(x + WIDTH // 2 - screen_width // 2), left + right + 1)
                self.assertLessEqual(abs(y + HEIGHT // 2 - screen_height // 2), top + bottom + 1)
                requests = {
                    "wmctrl resize": ["wmctrl", "-i", "-r", hex(wid), "-e", "0,-1,-1,1000,700"],
                    "xdotool resize": ["xdotool", "windowsize", str(wid), "1000", "700"],
                    "maximise": ["wmctrl", "-i", "-r", hex(wid), "-b",
                                 "add,maximized_vert,maximized_horz"],
                }
                for name, argv in requests.items():
                    tool(argv)
                    window_manager_caught_up(wid)
                    self.assertEqual(xshot.geometry(wid)[2:], (WIDTH, HEIGHT), f"after {name}")
                    after = self.settle(program, wid)
                    if after != shot:
                        self.fail(xshot.explain_mismatch(after, shot, name.replace(" ", "-")))
                finish(program, wid, shot)

    def test_picture_survives_minimising_and_covering(self):
        for title, path, cover_title, cover_path in (
                ("ORBILAN", ORBILAN, "SINUARO", SINUARO), ("SINUARO", SINUARO, "ORBILAN", ORBILAN)):
            with self.subTest(title):
                program, wid = self.start(path, title)
                self.settle(program, wid)
                # The richest picture: the tour over the cities, the way through the maze.
                before = self.keys(program, wid, "Escape")
                self.assertTrue(tour_shown(before) if title == "ORBILAN"
                                else maze_stage(before) == "traced")
                waiting = program.main_thread_wakeups()
                xshot.minimize(wid)
                self.assertNotEqual(xshot.map_state(wid), "IsViewable")
                time.sleep(0.3)  # some time minimised; nothing may happen meanwhile
                self.assertTrue(xshot.restore(wid))
                self.assert_picture(program, wid, before, "restored", waiting)
                # The other program opens in the same place, on top.
                cover, cover_wid = self.start(cover_path, cover_title)
                self.settle(cover, cover_wid)
                self.assertEqual(xshot.geometry(cover_wid).x, xshot.geometry(wid).x)
                xshot.focus(wid)
                self.assert_picture(program, wid, before, "raised-over-the-cover", waiting)
                xshot.focus(cover_wid)
                cover.end()
                self.assertTrue(xshot.wait_for_map_state(wid, ("IsViewable",)))
                self.assert_picture(program, wid, before, "uncovered", waiting)
                self.assert_still_open(program, wid)

    def assert_picture(self, program, wid, expected, name, waiting):
        """The window shows expected again, and the program still waits in the read it was in
        when its main thread had blocked waiting times."""
        shown, shot = xshot.wait_for_picture(wid, expected)
        if not shown:
            self.fail(xshot.explain_mismatch(shot, expected, name))
        self.assertEqual(program.main_thread_wakeups(), waiting,
                         "a window event reached the program as a key")

    def test_lost_x_server_ends_the_program_at_once(self):
        for name, title, path in (("orbilan", "ORBILAN", ORBILAN), ("sinuaro", "SINUARO", SINUARO)):
            # An X server of its own, killed by the test.
            with self.subTest(title), xshot.Xvfb() as display:
                saved = os.environ["DISPLAY"]
                os.environ["DISPLAY"] = display.display
                try:
                    program, wid = self.start(path, title, env=display.env)
                    self.settle(program, wid)
                finally:
                    os.environ["DISPLAY"] = saved
                display.kill()
                lost = time.monotonic()
                code = program.wait(30)
                took = time.monotonic() - lost
                self.assertIsNotNone(code, "still running 30 s after losing its display")
                self.assertEqual(program.stderr(),
                                 f"{name}: lost the connection to the display "
                                 f"{display.display}\n")
                self.assertEqual(code, 3)
                self.assertLess(took, exit_allowance(), f"ended {took:.2f} s after the loss")

    def test_without_a_display_one_line_and_exit_code_2(self):
        bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for name, path in (("orbilan", ORBILAN), ("sinuaro", SINUARO)):
            for case, env in (("no DISPLAY", bare),
                              ("no X server there", dict(bare, DISPLAY=":4099"))):
                with self.subTest(name + ", " + case):
                    xshot.assert_no_window(self, [path], env, name)


class OrbilanDesktop(DesktopCase):

    def test_close_box_and_alt_f4_are_a_two_code_key(self):
        program, wid, shot = self.start_orbilan()
        for name, action in (("close box", close_box), ("Alt+F4", alt_f4)):
            with self.subTest(name + ", cities shown"):
                after = self.act(program, wid, action)
                self.assert_still_open(program, wid)
                self.assertFalse(tour_shown(after), "the tour and at once a new round")
                self.assertFalse(same_cities(shot, after), "the cities of the old round")
                shot = after
        cities = shot
        shot = self.keys(program, wid, "space")
        self.assertTrue(tour_shown(shot) and same_cities(cities, shot))
        for name, action in (("close box", close_box), ("Alt+F4", alt_f4)):
            with self.subTest(name + ", tour shown"):
                after = self.act(program, wid, action)
                self.assert_still_open(program, wid)
                self.assertTrue(tour_shown(after), "the new round's tour at once")
                self.assertFalse(same_cities(shot, after), "the cities of the old round")
                shot = after
        self.end_orbilan(program, wid, shot)

    def test_flood_of_arrows_and_held_space(self):
        # Every arrow is a whole round (the tour, then new cities; or with the tour shown, new
        # cities and at once their tour), so arrows never change which of the two is shown. A
        # full queue drops whole keys; had it dropped half of one, the other half would count as
        # a key of its own and switch the picture about every second flood, hence several. The
        # first flood comes while the program is stopped and reaches it all at once: the most
        # its event queues can hold, reached before the memory is taken as warm, and not at some
        # later flood that happens to meet a busier moment.
        program, wid, shot = self.start_orbilan()
        warm_kb = None
        for step in ("stopped", FLOOD, 500, "held Space", FLOOD, 500, "held Space", 500):
            with self.subTest(step):
                before = shot
                if step == "held Space":
                    # The key repeats and runs rounds one after another; it may stop at either
                    # picture.
                    shot = self.act(program, wid, hold_key, "space", 2)
                    warm_kb = warm_kb or program.resident_kb()
                else:
                    if step == "stopped":
                        shot = self.act(program, wid, type_while_stopped, program, ["Up"] * FLOOD)
                    else:
                        shot = self.act(program, wid, xshot.send_keys, ["Up"] * step, 0)
                    self.assertEqual(tour_shown(shot), tour_shown(before),
                                     "half an arrow was left behind")
                self.assertFalse(same_cities(before, shot), "no round ran")
        self.assert_memory_flat(program, warm_kb)
        # And it still answers as it should.
        if tour_shown(shot):
            following = self.keys(program, wid, "space")
            self.assertFalse(tour_shown(following) or same_cities(shot, following))
            shot = following
        self.end_orbilan(program, wid, shot)

    def test_interrupt_and_terminate_while_waiting_for_a_key(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            for stage in ("cities shown", "tour shown"):
                with self.subTest(f"{number.name}, {stage}"):
                    program, wid, _ = self.start_orbilan()
                    if stage == "tour shown":
                        self.assertTrue(tour_shown(self.keys(program, wid, "space")))
                    program.process.send_signal(number)
                    self.assertEqual(program.wait(30), -number, "not ended by the signal")
                    self.assertTrue(xshot.wait_for_map_state(wid, (None,)), "the window stayed")


class SinuaroDesktop(DesktopCase):

    def test_close_box_and_alt_f4_do_nothing_in_the_walk_and_start_a_round_after_the_trace(self):
        program, wid, shot = self.start_sinuaro()
        for name, action in (("close box", close_box), ("Alt+F4", alt_f4)):
            with self.subTest(name):
                after = self.act(program, wid, action)
                self.assert_still_open(program, wid)
                if after != shot:
                    self.fail(f"{name} in the walk changed the picture: " +
                              xshot.explain_mismatch(after, shot, "walk"))
                traced = self.keys(program, wid, "Escape")
                self.assert_maze_stage(traced, "traced", f"Esc after the {name} in the walk")
                shot = self.act(program, wid, action)
                self.assert_still_open(program, wid)
                self.assert_maze_stage(shot, "walk", f"{name} after the trace")
        self.end_sinuaro(program, wid, shot)

    def flood(self, program, wid, attempts=10):
        """Ends the walk with Esc and, once the way is traced, types 2,000 Up arrows in a burst:
        the first of them starts a new round, the next ones come while its maze is generated,
        and its walk takes the rest. (Esc goes alone first: in the burst it would be the oldest
        key, the one a full queue drops.) A maze of large cells is drawn within one display
        frame, so its pacing never sleeps and the drawing may be over between two looks; then the
        next round is tried, and after the last one the new walls show that it ran all the same.
        Returns the settled picture."""
        for _ in range(attempts):
            traced = self.keys(program, wid, "Escape")
            self.assert_maze_stage(traced, "traced", "Esc in the walk")
            since = program.main_thread_wakeups()
            typing = xshot.Typing(wid, ["Up"] * FLOOD)
            drew = SLEEPS is None or seen_drawing(program, 10)
            typing.wait(60)
            shot = self.settle(program, wid, since)
            # Up never reaches the exit in the right-most column, so the walk holds them all.
            self.assert_maze_stage(shot, "walk", "after the flood")
            if drew:
                break
        with self.subTest("keys came while the maze was generated"):
            require_sleep_calls(self)
            self.assertTrue(drew or walls(shot) != walls(traced),
                            f"no new maze was seen being generated in {attempts} rounds")
        return shot

    def test_flood_of_arrows_while_busy(self):
        program, wid, first = self.start_sinuaro()
        shot = self.flood(program, wid)
        self.assertTrue(walls(shot) != walls(first), "no new round started")
        # A flood that reaches the walk all at once: the most the event queues can hold for so
        # many keys, reached before the memory is taken as settled.
        shot = self.act(program, wid, type_while_stopped, program, ["Up"] * FLOOD)
        self.assert_maze_stage(shot, "walk", "after a flood while stopped")
        settled_kb = program.resident_kb()
        shot = self.flood(program, wid)
        self.assert_memory_flat(program, settled_kb)
        # An arrow after the trace satisfies both reads at once.
        shot = self.keys(program, wid, "Escape")
        self.assert_maze_stage(shot, "traced", "Esc after the flood")
        after = self.keys(program, wid, "Down")
        self.assert_maze_stage(after, "walk", "an arrow after the trace")
        self.end_sinuaro(program, wid, after)

    def test_interrupt_and_terminate_in_every_stage(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            for stage in ("generation", "walk", "trace", "waiting after the trace"):
                with self.subTest(f"{number.name}, {stage}"):
                    program, wid, _ = self.start_sinuaro()
                    if stage == "generation":
                        self.signal_while_drawing(program, wid, number, "Escape", "Up")
                    elif stage == "trace":
                        self.signal_while_drawing(program, wid, number, None, "Escape")
                    else:
                        if stage == "waiting after the trace":
                            self.assert_maze_stage(self.keys(program, wid, "Escape"), "traced",
                                                   "Esc in the walk")
                        program.process.send_signal(number)
                    self.assertEqual(program.wait(30), -number, "not ended by the signal")
                    self.assertTrue(xshot.wait_for_map_state(wid, (None,)), "the window stayed")

    def signal_while_drawing(self, program, wid, number, prepare, start_stage, attempts=20):
        """Sends the signal as soon as the stage that start_stage begins is seen drawing. A stage
        can be over before it is seen (a small maze takes milliseconds); then the next round's
        stage is tried."""
        require_sleep_calls(self)
        for _ in range(attempts):
            if prepare:
                self.keys(program, wid, prepare)
            since = program.main_thread_wakeups()
            typing = xshot.Typing(wid, [start_stage])
            if seen_drawing(program, 2):
                program.process.send_signal(number)
                typing.wait(10)
                return
            typing.wait(10)
            self.settle(program, wid, since)
            if prepare is None:
                self.keys(program, wid, "Up")  # from the traced way to the next round's walk
        self.fail(f"the stage after {start_stage} was never seen drawing")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
