"""End-to-end tests of the window on a large, high-DPI screen: the window at the desktop's scale,
full screen with F11, the pause with Pause and the speed with the mouse wheel. Each test has an X
server of its own (Xvfb, 3840 x 2160) with openbox, whose margins leave a work area 1815 pixels
high, and `Xft.dpi: 192` merged into its X resources, as a desktop at 200 % has. The programs run
with a fixed tick count (orbilan_fixed_ticks, sinuaro_fixed_ticks, which take it from TEST_TICKS),
so every picture is compared, scaled, with the memory backend's for the same seed and keys
(web_reference_orbilan, web_reference_sinuaro).

Run one test as `screens_test.py Pause.test_pause_stops_a_growth_and_keeps_the_keys`; the
environment names the programs (ORBILAN_FIXED_TICKS, SINUARO_FIXED_TICKS, REFERENCE_ORBILAN,
REFERENCE_SINUARO, PLATFORM_PROBE, PLATFORM_PROBE_MEMORY).
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import desktop_test
import platform_test
import sinuaro_test
import xshot

FIXED_TICKS = {"ORBILAN": os.environ.get("ORBILAN_FIXED_TICKS", "orbilan_fixed_ticks"),
               "SINUARO": os.environ.get("SINUARO_FIXED_TICKS", "sinuaro_fixed_ticks")}
REFERENCE = {"ORBILAN": os.environ.get("REFERENCE_ORBILAN", "web_reference_orbilan"),
             "SINUARO": os.environ.get("REFERENCE_SINUARO", "web_reference_sinuaro")}
SCREEN = (3840, 2160)
# openbox's margins: the work area is 1815 high, room for a 3 x window (1800) but not for its
# frame too.
MARGINS = (170, 175)
OPENBOX_CONFIG = f"""<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>{MARGINS[0]}</top><bottom>{MARGINS[1]}</bottom><left>0</left><right>0</right>
  </margins>
</openbox_config>
"""
WIDTH, HEIGHT = 800, 600
# The programs' fixed tick count: sinuaro's second maze then has cell size 5, the largest grid,
# whose growth takes about a second.
TICKS = 13
ARROWS = {"Up": "0:72", "Down": "0:80", "Left": "0:75", "Right": "0:77"}
KEYS = dict(ARROWS, Escape="27", space="32", close="0:107")

_server = _window_manager = None


def set_resources(text):
    subprocess.run(["xrdb", "-nocpp", "-merge"], input=text, text=True, check=True, timeout=20)


def setUpModule():
    """The large screen with its window manager and resources, made this test's display. What
    it started is stopped again when it fails half way, since unittest then skips
    tearDownModule."""
    global _server, _window_manager
    _server = xshot.Xvfb(f"{SCREEN[0]}x{SCREEN[1]}")
    os.environ["DISPLAY"] = _server.display
    os.environ.pop("WAYLAND_DISPLAY", None)
    os.environ.pop("GDK_SCALE", None)
    try:
        with tempfile.NamedTemporaryFile("w", suffix=".xml") as config:
            config.write(OPENBOX_CONFIG)
            config.flush()
            _window_manager = subprocess.Popen(
                ["openbox", "--sm-disable", "--config-file", config.name],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

            def ready():
                return xshot.window_manager_running() and \
                    work_area()[3] == SCREEN[1] - sum(MARGINS)

            if not xshot.wait_until(lambda: _window_manager.poll() is not None or ready(), 90,
                                    0.05) or _window_manager.poll() is not None:
                raise RuntimeError("openbox did not start")
        set_resources("Xft.dpi: 192\n")
        # No key repeats: on a busy machine the time between a typed key's press and its release
        # can grow past the repeat delay, and a repeat is a key of its own.
        subprocess.run(["xset", "r", "off"], check=True, timeout=20)
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    if _window_manager is not None:
        xshot.stop_process(_window_manager, 10)
    if _server is not None:
        _server.stop()


def work_area():
    text = desktop_test.tool(["xprop", "-root", "_NET_WORKAREA"], check=False)
    numbers = [int(n) for n in text.partition("=")[2].replace(",", " ").split()]
    return tuple(numbers[:4]) if len(numbers) >= 4 else (0, 0, 0, 0)


# ---------------------------------------------------------------------------------------------
# Pictures


def reference(title, keys):
    """The memory backend's pictures for the program with TICKS and keys (KEYS' names): one at each
    wait for a key, the first before any key."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([REFERENCE[title], str(TICKS), folder] + [KEYS[k] for k in keys],
                       check=True, timeout=60)
        stages = []
        while os.path.exists(os.path.join(folder, f"stage-{len(stages)}.rgb")):
            with open(os.path.join(folder, f"stage-{len(stages)}.rgb"), "rb") as f:
                stages.append(xshot.Image(WIDTH, HEIGHT, f.read()))
        return stages


def moving_arrows(keys, count):
    """count arrows that each move the disc of the walk that keys lead to, by the reference."""
    moves = []
    for _ in range(count):
        for arrow in ARROWS:
            stages = reference("SINUARO", keys + moves + [arrow])
            if stages[-1] != stages[-2]:
                moves.append(arrow)
                break
    return moves


def full_screen(image):
    """image as the screen shows it in full screen: as large as fits, centred on black."""
    scale = min(SCREEN[0] // WIDTH, SCREEN[1] // HEIGHT)
    return xshot.scaled(image, scale, *SCREEN)


class ScreenCase(desktop_test.DesktopCase):

    def start_fixed(self, title):
        return self.start([FIXED_TICKS[title]], title, dict(os.environ, TEST_TICKS=str(TICKS)))

    def start(self, argv, title, env=None):
        return self.start_program(argv, title, env)

    def assert_shows(self, shot, expected, name):
        if shot != expected:
            self.fail(f"{name}: " + xshot.explain_mismatch(shot, expected, name))

    def wait_for_geometry(self, wid, wanted, timeout=30):
        deadline = time.monotonic() + timeout
        while xshot.geometry(wid) != tuple(wanted):
            if time.monotonic() > deadline:
                self.fail(f"the window is at {xshot.geometry(wid)}, not {wanted}")
            time.sleep(0.05)


class HighDpi(ScreenCase):

    def test_both_programs_open_twice_as_large_sharp_and_centred(self):
        for title, keys in (("ORBILAN", ["space", "space", "space"]),
                            ("SINUARO", ["Escape", "space", "space"])):
            with self.subTest(title):
                stages = reference(title, keys)
                program, wid = self.start_fixed(title)
                x, y, width, height = xshot.geometry(wid)
                self.assertEqual((width, height), (2 * WIDTH, 2 * HEIGHT))
                self.assertEqual(xshot.size_hints(wid), ((width, height), (width, height)))
                left, right, top, bottom = desktop_test.frame_extents(wid)
                self.assertLessEqual(abs(x + width // 2 - SCREEN[0] // 2), left + right + 1)
                self.assertLessEqual(abs(y + height // 2 - SCREEN[1] // 2), top + bottom + 1)
                shot = self.settle(program, wid)
                for stage, key in enumerate([None] + keys):
                    if key is not None:
                        shot = self.keys(program, wid, key)
                    self.assert_shows(shot, xshot.scaled(stages[stage], 2),
                                      f"{title}-stage-{stage}")
                for name, argv in {
                        "wmctrl resize": ["wmctrl", "-i", "-r", hex(wid), "-e", "0,-1,-1,1000,700"],
                        "xdotool resize": ["xdotool", "windowsize", str(wid), "1000", "700"],
                        "maximise": ["wmctrl", "-i", "-r", hex(wid), "-b",
                                     "add,maximized_vert,maximized_horz"]}.items():
                    desktop_test.tool(argv)
                    desktop_test.window_manager_caught_up(wid)
                    self.assertEqual(xshot.geometry(wid)[2:], (2 * WIDTH, 2 * HEIGHT), name)
                    self.assert_shows(self.settle(program, wid), shot, name.replace(" ", "-"))
                program.end()

    def test_scale_follows_the_desktop_and_the_work_area_with_the_frame(self):
        """The probe's picture, which reaches every edge and palette entry, at the scale each
        setting gives: Xft.dpi over 96 rounded down, GDK_SCALE first where it is set, and no
        larger than the work area holds with the window's frame."""
        expected = platform_test.expected_picture()
        for name, dpi, gdk_scale, scale in (
                ("Xft.dpi 192", "192", None, 2),
                ("Xft.dpi 191.9 is less than 2", "191.9", None, 1),
                ("GDK_SCALE=1 before Xft.dpi 192", "192", "1", 1),
                ("GDK_SCALE=3: 3 x fits the work area, not with the frame", "96", "3", 2)):
            with self.subTest(name):
                set_resources(f"Xft.dpi: {dpi}\n")
                env = dict(os.environ)
                if gdk_scale:
                    env["GDK_SCALE"] = gdk_scale
                title = f"SCALE {name}"
                probe = xshot.Program([platform_test.PROBE, "--title", title], env=env)
                self.programs.append(probe)
                self.assertEqual(probe.wait_for_line("ready", self.START_TIMEOUT), "ready",
                                 probe.stderr())
                wid = xshot.find_window(title, probe.pid)
                self.assertIsNotNone(wid)
                width, height = xshot.geometry(wid)[2:]
                self.assertEqual((width, height), (WIDTH * scale, HEIGHT * scale))
                if scale == 2 and gdk_scale == "3":
                    _, _, top, bottom = desktop_test.frame_extents(wid)
                    self.assertLess(work_area()[3], HEIGHT * 3 + top + bottom)
                    self.assertGreaterEqual(work_area()[3], HEIGHT * 3)
                shown, shot = xshot.wait_for_picture(wid, xshot.scaled(expected, scale))
                if not shown:
                    self.fail(xshot.explain_mismatch(shot, xshot.scaled(expected, scale), "probe"))
                probe.end()
        set_resources("Xft.dpi: 192\n")

    def test_f11_and_pause_give_the_program_no_code(self):
        probe = xshot.Program([platform_test.PROBE, "--title", "KEYS"])
        self.programs.append(probe)
        self.assertEqual(probe.wait_for_line("ready", self.START_TIMEOUT), "ready")
        wid = xshot.find_window("KEYS", probe.pid)
        xshot.send_keys(wid, ["F11", "shift+F11", "F11", "Pause", "ctrl+F11", "F11", "Pause",
                              "x"])
        self.assertEqual(probe.next_line(30), "120", "a code before x's")
        xshot.send_keys(wid, ["e", "n", "d"])
        self.assertEqual(probe.read_lines(4), ["101", "110", "100", "closed"])


class FullScreen(ScreenCase):

    def test_f11_fills_the_screen_and_gives_the_window_back(self):
        walk = ["Escape", "space", "space"]
        arrow = moving_arrows(walk, 1)[0]
        # In full screen: an arrow, the close request (a key the walk takes no notice of), Esc
        # (the way), a key, and Esc at the end.
        stages = reference("SINUARO", walk + [arrow, "close", "Escape", "space"])
        program, wid = self.start_fixed("SINUARO")
        self.settle(program, wid)
        for key in walk:
            shot = self.keys(program, wid, key)
        self.assert_shows(shot, xshot.scaled(stages[3], 2), "window")
        window = xshot.geometry(wid)

        xshot.send_keys(wid, ["F11"])
        self.wait_for_geometry(wid, (0, 0) + SCREEN)
        self.assert_shows(self.settle(program, wid), full_screen(stages[3]), "full-screen")
        self.assert_shows(self.keys(program, wid, arrow), full_screen(stages[4]), "walk")

        xshot.send_keys(wid, ["F11"])
        self.wait_for_geometry(wid, window)
        self.assert_shows(self.settle(program, wid), xshot.scaled(stages[4], 2), "window-again")

        xshot.send_keys(wid, ["F11"])
        self.wait_for_geometry(wid, (0, 0) + SCREEN)
        shot = self.act(program, wid, xshot.request_close)
        self.assert_shows(shot, full_screen(stages[5]), "close-request")
        self.assert_shows(self.keys(program, wid, "Escape"), full_screen(stages[6]), "traced")
        self.assert_shows(self.keys(program, wid, "space"), full_screen(stages[7]), "key")
        xshot.send_keys(wid, ["Escape"])
        self.assert_ends_with_code_0(program, wid, "SINUARO")

    def test_orbilan_in_full_screen(self):
        stages = reference("ORBILAN", ["space", "space", "space"])
        program, wid = self.start_fixed("ORBILAN")
        self.settle(program, wid)
        xshot.send_keys(wid, ["F11"])
        self.wait_for_geometry(wid, (0, 0) + SCREEN)
        self.assert_shows(self.settle(program, wid), full_screen(stages[0]), "cities")
        for stage in (1, 2, 3):
            self.assert_shows(self.keys(program, wid, "space"), full_screen(stages[stage]),
                              f"stage-{stage}")
        xshot.send_keys(wid, ["Escape"])
        self.assert_ends_with_code_0(program, wid, "ORBILAN")


class Pause(ScreenCase):

    def test_pause_stops_a_growth_and_keeps_the_keys(self):
        keys = ["Escape", "space"]
        moves = moving_arrows(keys + ["space"], 3)
        stages = reference("SINUARO", keys + ["space"] + moves)
        program, wid = self.start_fixed("SINUARO")
        self.settle(program, wid)
        for key in keys:
            traced = self.keys(program, wid, key)
        # The second maze (cell size 5) grows, paused as soon as it shows.
        shot = self.pause_a_growth(program, wid, "SINUARO", traced, "space", moves,
                                   xshot.scaled(stages[3], 2))
        # The maze as an unpaused run grows it, and the disc where the keys take it in turn.
        self.assert_shows(shot, xshot.scaled(stages[3 + len(moves)], 2), "after-the-pause")


class Wheel(ScreenCase):

    def test_wheel_sets_the_speed_the_title_says_and_gives_no_key(self):
        # Each program waits where any key would show: sinuaro after the trace and the read
        # after it, where a key starts a new round; orbilan with the cities, where a key draws
        # their tour.
        steps = {"SINUARO": xshot.SPEED_STEPS,
                 "ORBILAN": [(-1, " (1/2\u00d7)"), (2, " (2\u00d7)"), (-1, "")]}
        for title, keys in (("SINUARO", ["Escape", "space"]), ("ORBILAN", [])):
            with self.subTest(title):
                stages = reference(title, keys + ["space"])
                program, wid = self.start_fixed(title)
                self.settle(program, wid)
                for key in keys:
                    self.keys(program, wid, key)
                self.wheel_while_waiting(program, wid, title, steps[title])
                # The key it still waits for: the second maze, or the tour.
                self.assert_shows(self.keys(program, wid, "space"),
                                  xshot.scaled(stages[len(keys) + 1], 2), f"{title}-after")
                program.end()

    def test_a_growth_at_1_64_draws_no_faster_than_a_sixteenth_and_the_same_maze(self):
        keys = ["Escape", "space", "space"]
        stages = reference("SINUARO", keys)
        grown = xshot.scaled(stages[3], 2)
        read = sinuaro_test.lattice(stages[3])
        program, wid = self.start_fixed("SINUARO")
        self.settle(program, wid)
        for key in keys[:2]:
            self.keys(program, wid, key)
        # Cell size 5: the grid's 311 lines and then the walls, over 21,000 calls in all.
        shot = self.slow_growth(program, wid, "SINUARO", "space",
                                lambda shot: sinuaro_test.calls_drawn(shot, read, 2), 500, grown)
        self.assert_shows(shot, grown, "grown")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
