"""End-to-end tests of both programs on a Wayland desktop without X: a headless sway session of the
tests' own (wayshot.py), with no XWayland and no DISPLAY, real keys through a virtual keyboard
(wtype) and screenshots through grim. The programs run with a fixed tick count
(orbilan_fixed_ticks, sinuaro_fixed_ticks), so every picture is compared with the memory
backend's for the same seed and keys (screens_test.reference), at the output's scale: 1, 2 and
1.5.

Run one test as `wayland_test.py AtScale1.test_sinuaro_story`; the environment names the
programs (ORBILAN_FIXED_TICKS, SINUARO_FIXED_TICKS, REFERENCE_ORBILAN, REFERENCE_SINUARO,
PLATFORM_PROBE, PLATFORM_PROBE_MEMORY).
"""

import os
import sys
import tempfile
import unittest

import desktop_test
import platform_test
import screens_test
import wayshot
import xshot

WIDTH, HEIGHT = screens_test.WIDTH, screens_test.HEIGHT
# The name the X11 tests give the close request among the keys; it is no key of the keyboard.
CLOSE_REQUEST = "close"


class WaylandCase(xshot.ProgramCase):
    """Programs on a sway session of the class's own: an output of SIZE pixels at SCALE. A window
    is known by sway's id for it."""

    SIZE = (1024, 768)
    SCALE = 1
    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = wayshot.Sway(f"{cls.SIZE[0]}x{cls.SIZE[1]}", cls.SCALE)
        cls.env = cls.session.env()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.end()
        for program in self.programs:
            self.assertNotRegex(program.stderr(), desktop_test.SANITIZER_REPORT, program.argv[0])
        super().tearDown()

    def find_window(self, title, pid, timeout):
        view = wayshot.find_view(self.env, title, pid, timeout)
        return None if view is None else view.id

    def view(self, wid):
        view = wayshot.view_by_id(self.env, wid)
        if view is None:
            raise RuntimeError(f"no window {wid}")
        return view

    def screenshot(self, wid):
        return wayshot.screenshot(self.env, self.view(wid).rect)

    def send_keys(self, wid, keys):
        for key in keys:
            if key == CLOSE_REQUEST:
                wayshot.request_close(self.env, wid)
            else:
                *modifiers, name = key.split("+")
                wayshot.type_key(self.env, name, modifiers)

    def window_gone(self, wid):
        return wayshot.view_by_id(self.env, wid) is None

    def server_activity(self):
        # sway wakes for its output's frames whether or not a client asks anything of it, so it
        # is never seen at rest: the program's threads and the screenshots alone tell here.
        return None

    def start_fixed(self, title):
        env = dict(self.env, TEST_TICKS=str(screens_test.TICKS))
        return self.start_program([screens_test.FIXED_TICKS[title]], title, env)

    def assert_shows(self, shot, expected, name):
        if shot != expected:
            self.fail(f"{name}: " + xshot.explain_mismatch(shot, expected, name))

    def wait_for_full_screen(self, wid, full):
        """Waits until sway has the window in full screen (or back in a window, with full
        False), covering the output (or WIDTH x HEIGHT)."""
        size = (round(self.SIZE[0] / self.SCALE), round(self.SIZE[1] / self.SCALE)) if full \
            else (WIDTH, HEIGHT)
        self.assertTrue(xshot.wait_until(lambda: (
            self.view(wid).full_screen == full and self.view(wid).rect[2:] == size), 30, 0.05),
            f"the window is not {'in full screen' if full else 'back'}: {self.view(wid).rect}")

    def full_screen(self, image):
        """image as the output shows it in full screen: the largest whole multiple of it that
        its pixels hold, centred on black."""
        scale = min(self.SIZE[0] // WIDTH, self.SIZE[1] // HEIGHT)
        return xshot.scaled(image, scale, *self.SIZE)

    def play(self, title, keys):
        """Plays keys (the X11 tests' names; "close" is the compositor's close request) in the
        program's window, checking the picture at every stage against the memory backend's at
        the output's scale, the last key ending the program with code 0."""
        stages = screens_test.reference(title, keys)
        self.assertEqual(len(stages), len(keys), "by the reference, the last key ends it")
        program, wid = self.start_fixed(title)
        self.assertEqual(self.view(wid).rect[2:], (WIDTH, HEIGHT))
        shot = self.settle(program, wid)
        for stage, key in enumerate([None] + keys[:-1]):
            if key is not None:
                shot = self.keys(program, wid, key)
            self.assert_shows(shot, xshot.scaled(stages[stage], self.SCALE),
                              f"{title}-stage-{stage}")
        self.send_keys(wid, keys[-1:])
        self.assert_ended(program, wid)


class AtScale1(WaylandCase):

    def test_orbilan_story(self):
        self.play("ORBILAN", ["space", "Right", CLOSE_REQUEST, "Escape"])

    def test_sinuaro_story(self):
        arrows = screens_test.moving_arrows([], 2)
        self.play("SINUARO", arrows + [CLOSE_REQUEST, "Escape", "Escape", "Escape"])

    def test_probe_keys_give_their_codes_and_f11_and_pause_none(self):
        probe = xshot.Program([platform_test.PROBE, "--title", "KEYS"], env=self.env)
        self.programs.append(probe)
        self.assertEqual(probe.wait_for_line("ready", self.START_TIMEOUT), "ready",
                         probe.stderr())
        wid = self.find_window("KEYS", probe.pid, 30)
        self.assertIsNotNone(wid)
        expected = platform_test.expected_picture()
        shown = xshot.wait_until(lambda: self.screenshot(wid) == expected, 30)
        self.assertTrue(shown, "the probe's picture is not the memory backend's")
        keys = [("Up", [0, 72]), ("ctrl+Left", [0, 115]), ("alt+Right", [0, 157]),
                ("H", [72]), ("x", [120]), ("Escape", [27]), ("Return", [13]),
                ("F1", [0, 59]), ("alt+F4", [0, 107]), ("ctrl+a", [1]),
                ("F11", []), ("F11", []), ("Pause", []), ("Pause", []),
                (CLOSE_REQUEST, [0, 107])]
        self.send_keys(wid, [name for name, _ in keys])
        expected = [str(code) for _, codes in keys for code in codes]
        self.assertEqual(probe.read_lines(len(expected), timeout=30), expected)
        self.send_keys(wid, platform_test.END)
        self.assertEqual(probe.read_lines(4), platform_test.END_CODES + ["closed"])
        self.assertEqual(probe.wait(30), 0, probe.stderr())

    def test_f11_fills_the_output_and_gives_the_window_back(self):
        arrow = screens_test.moving_arrows([], 1)[0]
        stages = screens_test.reference("SINUARO", [arrow, CLOSE_REQUEST, "Escape"])
        program, wid = self.start_fixed("SINUARO")
        self.assert_shows(self.settle(program, wid), xshot.scaled(stages[0], self.SCALE),
                          "window")
        self.send_keys(wid, ["F11"])
        self.wait_for_full_screen(wid, True)
        self.assert_shows(self.settle(program, wid), self.full_screen(stages[0]), "full-screen")
        self.assert_shows(self.keys(program, wid, arrow), self.full_screen(stages[1]), "walk")
        self.assert_shows(self.keys(program, wid, CLOSE_REQUEST), self.full_screen(stages[2]),
                          "close-request")
        self.send_keys(wid, ["F11"])
        self.wait_for_full_screen(wid, False)
        self.assert_shows(self.settle(program, wid), xshot.scaled(stages[2], self.SCALE),
                          "window-again")
        self.assert_shows(self.keys(program, wid, "Escape"), xshot.scaled(stages[3], self.SCALE),
                          "traced")

    def test_pause_stops_a_growth_and_keeps_the_keys(self):
        keys = ["Escape", "space"]
        moves = screens_test.moving_arrows(keys + ["space"], 3)
        stages = screens_test.reference("SINUARO", keys + ["space"] + moves)
        program, wid = self.start_fixed("SINUARO")
        self.settle(program, wid)
        for key in keys:
            traced = self.keys(program, wid, key)
        shot = self.pause_a_growth(program, wid, "SINUARO", traced, "space", moves,
                                   xshot.scaled(stages[3], self.SCALE))
        self.assert_shows(shot, xshot.scaled(stages[3 + len(moves)], self.SCALE),
                          "after-the-pause")


class AtScale2(WaylandCase):
    """An output of 2560 x 1920 pixels at scale 2: a window of 800 x 600 in the compositor's
    units has 1600 x 1200 pixels, and full screen holds three times the picture."""

    SIZE = (2560, 1920)
    SCALE = 2

    def test_both_programs_sharp_at_the_output_scale_and_in_full_screen(self):
        """The window's pixels hold the picture at the largest whole multiple, centred on black:
        its whole size at scale 2; at 1.5, the picture at its own size in 1200 x 900."""
        window = (int(WIDTH * self.SCALE), int(HEIGHT * self.SCALE))
        for title, key in (("ORBILAN", "space"), ("SINUARO", "Escape")):
            with self.subTest(title):
                stages = screens_test.reference(title, [key])
                program, wid = self.start_fixed(title)
                try:
                    shot = self.settle(program, wid)
                    self.assertEqual((shot.width, shot.height), window)
                    self.assert_shows(shot, xshot.scaled(stages[0], int(self.SCALE), *window),
                                      f"{title}-window")
                    self.send_keys(wid, ["F11"])
                    self.wait_for_full_screen(wid, True)
                    self.assert_shows(self.settle(program, wid), self.full_screen(stages[0]),
                                      f"{title}-full-screen")
                    self.assert_shows(self.keys(program, wid, key), self.full_screen(stages[1]),
                                      f"{title}-full-screen-key")
                    self.send_keys(wid, ["F11"])
                    self.wait_for_full_screen(wid, False)
                    self.assert_shows(self.settle(program, wid),
                                      xshot.scaled(stages[1], int(self.SCALE), *window),
                                      f"{title}-window-again")
                finally:
                    program.end()


class AtScale1AndAHalf(AtScale2):
    """An output of 1920 x 1440 pixels at scale 1.5: the window has 1200 x 900 pixels, which hold
    the picture once; full screen holds it twice."""

    SIZE = (1920, 1440)
    SCALE = 1.5


class DisplayGone(unittest.TestCase):

    def test_compositor_ended_gives_one_line_and_exit_code_3(self):
        for title in ("ORBILAN", "SINUARO"):
            with self.subTest(title):
                session = wayshot.Sway()
                try:
                    env = dict(session.env(), TEST_TICKS=str(screens_test.TICKS))
                    program = xshot.Program([screens_test.FIXED_TICKS[title]], env=env)
                    try:
                        view = wayshot.find_view(env, title, program.pid)
                        self.assertIsNotNone(view, program.stderr())
                        self.assertIsNotNone(
                            program.parked(), "the program did not come to wait for a key")
                        session.kill()
                        self.assertEqual(program.wait(30), 3, program.stderr())
                        name = os.path.basename(screens_test.FIXED_TICKS[title])
                        self.assertEqual(program.stderr(), f"{name}: lost the connection to the "
                                         f"display {env['WAYLAND_DISPLAY']}\n")
                    finally:
                        program.stop()
                finally:
                    session.stop()

    def test_no_compositor_gives_one_line_and_exit_code_2(self):
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ, XDG_RUNTIME_DIR=folder, WAYLAND_DISPLAY="wayland-9")
            env.pop("DISPLAY", None)
            for title in ("ORBILAN", "SINUARO"):
                with self.subTest(title):
                    path = screens_test.FIXED_TICKS[title]
                    xshot.assert_no_window(self, [path], env, os.path.basename(path))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
