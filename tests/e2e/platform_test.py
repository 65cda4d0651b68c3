"""End-to-end tests of the window backend: the probe program runs in a real X window, real key
presses go in through the X server, and screenshots are compared pixel for pixel with the
picture the memory backend draws from the same source.

Run one test as `platform_test.py PlatformWindow.test_keys_come_out_as_codes`; the environment
names the probes (PLATFORM_PROBE, PLATFORM_PROBE_MEMORY), and DISPLAY the X server to use.
"""

import os
import re
import signal
import sys
import tempfile
import time
import unittest

import xshot

PROBE = os.environ.get("PLATFORM_PROBE", "platform_probe")
PROBE_MEMORY = os.environ.get("PLATFORM_PROBE_MEMORY", "platform_probe_memory")
END = ["e", "n", "d"]
END_CODES = ["101", "110", "100"]
# Generous: under ThreadSanitizer a window takes seconds to open.
START_TIMEOUT = 30


def expected_picture():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "expected.ppm")
        writer = xshot.Program([PROBE_MEMORY, path])
        code = writer.wait(30)
        writer.stop()
        if code != 0:
            raise RuntimeError(f"{PROBE_MEMORY} failed with {code}")
        return xshot.read_ppm(path)


class ProbeCase(xshot.ProgramCase):
    """Starts the probe with a title of its own and finds its window."""

    expected = None

    def setUp(self):
        super().setUp()
        if ProbeCase.expected is None:
            ProbeCase.expected = expected_picture()

    def start_probe(self, *arguments, title=None):
        title = title or f"PLATFORM PROBE {os.getpid()} {len(self.programs)}"
        probe = xshot.Program([PROBE, "--title", title] + list(arguments))
        self.programs.append(probe)
        ready = probe.wait_for_line("ready", START_TIMEOUT)
        self.assertIsNotNone(ready, f"no 'ready' from the probe; stderr: {probe.stderr()}")
        wid = xshot.find_window(title, probe.pid)
        self.assertIsNotNone(wid, f"no viewable window titled {title!r}")
        return probe, wid

    def assert_picture(self, wid, name, timeout=30):
        shown, shot = xshot.wait_for_picture(wid, self.expected, timeout)
        if not shown:
            self.fail(xshot.explain_mismatch(shot, self.expected, name))
        return shot

    def end_probe(self, probe, wid):
        xshot.send_keys(wid, END)
        self.assertEqual(probe.wait_for_line("closed", 30), "closed",
                         f"output: {probe.output}; stderr: {probe.stderr()}")
        self.assertEqual(probe.wait(30), 0, probe.stderr())


class PlatformWindow(ProbeCase):

    def test_keys_come_out_as_codes(self):
        probe, wid = self.start_probe()
        keys = [
            ("Up", [0, 72]), ("ctrl+Up", [0, 141]), ("alt+Up", [0, 152]),
            ("Down", [0, 80]), ("ctrl+Down", [0, 145]), ("alt+Down", [0, 160]),
            ("Left", [0, 75]), ("ctrl+Left", [0, 115]), ("alt+Left", [0, 155]),
            ("Right", [0, 77]), ("ctrl+Right", [0, 116]), ("alt+Right", [0, 157]),
            ("shift+Up", [0, 72]), ("Home", [0, 71]), ("Next", [0, 81]), ("Delete", [0, 83]),
            ("shift+h", [72]), ("shift+k", [75]), ("h", [104]), ("shift+m", [77]),
            ("Escape", [27]), ("Return", [13]), ("KP_Enter", [13]), ("space", [32]),
            ("Tab", [9]), ("BackSpace", [8]),
            ("F1", [0, 59]), ("shift+F1", [0, 84]), ("F10", [0, 68]), ("alt+F4", [0, 107]),
            # A key that gives codes of its own must not also give its letter.
            ("alt+q", [0, 16]), ("ctrl+a", [1]), ("x", [120]),
            ("Shift_L", []), ("ctrl+shift", []),
        ]
        xshot.send_keys(wid, [name for name, _ in keys])
        expected = [str(code) for _, codes in keys for code in codes]
        got = probe.read_lines(len(expected), timeout=20)
        self.assertEqual(got, expected)
        self.assertEqual(xshot.map_state(wid), "IsViewable", "Alt+F4 must not close the window")
        self.end_probe(probe, wid)
        self.assertEqual(probe.output[-4:], END_CODES + ["closed"])
        self.assertEqual(xshot.search_windows(probe.argv[2]), [], "the window outlived CloseGraph")

    def test_close_request_is_a_key_and_the_window_stays(self):
        probe, wid = self.start_probe()
        xshot.request_close(wid)
        self.assertEqual(probe.read_lines(2), ["0", "107"])
        xshot.request_close(wid)
        self.assertEqual(probe.read_lines(2), ["0", "107"])
        self.assertTrue(probe.running())
        self.assertEqual(xshot.map_state(wid), "IsViewable")
        self.end_probe(probe, wid)

    def test_screenshot_equals_the_expected_picture(self):
        probe, wid = self.start_probe()
        shot = self.assert_picture(wid, "picture")
        # The named palette entries, checked against their RGB values directly: the bars of
        # entries 0, 4, 15, 44 and 64, and the red row 300 left of the discs.
        bar = lambda entry: shot.pixel(16 + 3 * entry, 550)
        self.assertEqual(bar(0), (0, 0, 0))
        self.assertEqual(bar(4), (168, 0, 0))
        self.assertEqual(bar(15), (252, 252, 252))
        self.assertEqual(bar(44), (252, 252, 0))
        self.assertEqual(bar(64), (252, 124, 124))
        self.assertEqual(shot.pixel(30, 300), (168, 0, 0))
        self.assertEqual(shot.pixel(400, 30), (252, 252, 0))
        # 800 x 600, not resizable, centred on the screen (a window manager's frame may shift it
        # a little).
        left, top, width, height = xshot.geometry(wid)
        self.assertEqual((width, height), (800, 600))
        self.assertEqual(xshot.size_hints(wid), ((800, 600), (800, 600)))
        screen_width, screen_height = xshot.screen_size()
        self.assertLessEqual(abs(left + 400 - screen_width // 2), 40)
        self.assertLessEqual(abs(top + 300 - screen_height // 2), 40)
        self.end_probe(probe, wid)

    def test_second_window_starts_black(self):
        # The first window's area starts black from static storage; a window opened after
        # CloseGraph must not show what the first one had drawn.
        probe, wid = self.start_probe("--reopen")
        self.assert_picture(wid, "first")
        wid = self.reopen(probe, wid, "space", "32", probe.argv[2])
        shown, shot = xshot.wait_for_picture(wid, xshot.black_picture())
        if not shown:
            self.fail(xshot.explain_mismatch(shot, xshot.black_picture(), "reopened"))
        self.end_probe(probe, wid)

    def test_wheel_gives_no_code_and_the_next_window_says_the_speed(self):
        # The wheel sets the speed of the drawing, which outlives the window: a window opened
        # after CloseGraph says it in its title from the start, and its wheel goes on from there.
        probe, wid = self.start_probe("--reopen")
        title = probe.argv[2]
        for notches, added in ((-2, " (1/4\u00d7)"), (1, " (1/2\u00d7)")):
            xshot.turn_wheel(wid, notches)
            self.assert_title(wid, title + added)
        # The first code after the wheel's notches is x's.
        wid = self.reopen(probe, wid, "x", "120", title + " (1/2\u00d7)")
        xshot.turn_wheel(wid, 1)
        self.assert_title(wid, title)
        self.end_probe(probe, wid)

    def reopen(self, probe, wid, key, code, title):
        """Types the key the probe started with --reopen reads in its first window, which must
        give code, and returns the second window once it is titled title."""
        xshot.send_keys(wid, [key])
        self.assertEqual(probe.read_lines(2), [code, "ready"], probe.stderr())
        second = xshot.find_window(title, probe.pid)
        self.assertIsNotNone(second, f"no window titled {title!r} after the first closed")
        return second

    def test_picture_survives_minimising_and_covering(self):
        probe, wid = self.start_probe()
        self.assert_picture(wid, "before")
        xshot.minimize(wid)
        self.assertNotEqual(xshot.map_state(wid), "IsViewable")
        time.sleep(0.3)  # some time minimised
        self.assertTrue(xshot.restore(wid))
        self.assert_picture(wid, "restored")
        # A second probe opens in the same place, draws a different picture over ours and ends.
        cover, cover_wid = self.start_probe("--pace", "2000")
        self.assertIsNotNone(cover.wait_for_line(re.compile(r"drew 2000 in \d+ ms"), 60))
        self.assertNotEqual(xshot.screenshot(cover_wid), self.expected)
        cover.stop()
        self.assertTrue(xshot.wait_for_map_state(wid, ("IsViewable",)))
        self.assert_picture(wid, "uncovered")
        self.end_probe(probe, wid)

    def test_idle_window_does_not_spin(self):
        # A loop that polls instead of sleeping burns most of a core; the idle cost itself is
        # measured by the benchmark script.
        probe, wid = self.start_probe()
        self.assert_picture(wid, "idle")
        self.assertIsNotNone(xshot.idle_picture(probe, wid), "the probe never came to rest")
        # Three seconds go by to show that nothing happens in them; a busy machine only gives a
        # spinning loop less time to spin, never an idle one more CPU.
        before = probe.cpu_seconds()
        time.sleep(3)
        used = probe.cpu_seconds() - before
        self.assertLess(used, 0.5, f"{used:.3f} s of CPU in 3 s of waiting for a key")
        self.end_probe(probe, wid)

    def test_drawing_is_paced_and_waiting_banks_no_credit(self):
        # 10,000 lines at no more than 20,000 drawing calls a second take at least half a
        # second, before and after a long wait for a key.
        probe, wid = self.start_probe("--pace", "10000")
        first = probe.wait_for_line(re.compile(r"drew 10000 in \d+ ms"), 60)
        self.assertIsNotNone(first)
        time.sleep(1.5)  # a long wait for the key, which must not count as drawing time
        xshot.send_keys(wid, ["space"])
        self.assertEqual(probe.next_line(10), "32")
        second = probe.wait_for_line(re.compile(r"drew 10000 in \d+ ms"), 60)
        self.assertIsNotNone(second)
        for line in (first, second):
            took = int(line.split()[3])
            self.assertGreaterEqual(took, 480, line)
            self.assertLess(took, 20000, line)
        self.end_probe(probe, wid)

    def test_interrupt_and_terminate_end_the_program(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(number.name):
                probe, wid = self.start_probe()
                probe.process.send_signal(number)
                self.assertEqual(probe.wait(30), -number, "the signal must end the program")
                self.assertTrue(xshot.wait_for_map_state(wid, (None,)), "the window stayed")

    def test_lost_display_ends_the_program(self):
        # The window's connection is cut, as a lost X server or an X server's kill request
        # would cut it: the program says so in one line and ends with code 3.
        probe, wid = self.start_probe()
        self.assert_picture(wid, "before-loss")
        xshot.kill_client(wid)
        code = probe.wait(30)
        self.assertIsNotNone(code, "the probe still runs 30 s after losing its display")
        self.assertEqual(probe.stderr(), "platform_probe: lost the connection to the display "
                                         f"{os.environ['DISPLAY']}\n")
        self.assertEqual(code, 3)


class PlatformStart(unittest.TestCase):

    def test_no_display_gives_one_line_and_exit_code_2(self):
        bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        cases = {
            "no display": bare,
            "display that does not exist": dict(bare, DISPLAY=":4099"),
            "off-screen driver asked for": dict(bare, SDL_VIDEODRIVER="offscreen"),
            "dummy driver asked for": dict(bare, SDL_VIDEODRIVER="dummy"),
        }
        for name, env in cases.items():
            with self.subTest(name):
                xshot.assert_no_window(self, [PROBE], env, "platform_probe")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
