"""End-to-end tests of the command line's window options on Wayland: the real programs on a
headless sway session without XWayland (wayland_test.py's), at output scale 1 and 2, started in
full screen with a seed and a speed, checked against the memory backend's pictures for the seed
(options_test.py's reference) and by the title sway gives the window.

Run one test as `wayland_options_test.py AtScale2.test_full_screen_speed_and_seed_from_the_start`;
SINUARO and ORBILAN name the programs, REFERENCE_ORBILAN and REFERENCE_SINUARO the memory
backend's reference programs.
"""

import sys
import unittest

import options_test
import wayland_test
import xshot

WIDTH, HEIGHT = 800, 600


class AtScale1(wayland_test.WaylandCase):

    def test_full_screen_speed_and_seed_from_the_start(self):
        for name, key, speed, title in (("sinuaro", "Escape", "1/16", "SINUARO (1/16\u00d7)"),
                                        ("orbilan", "space", "2", "ORBILAN (2\u00d7)")):
            with self.subTest(name):
                expected = options_test.reference(name, [key])
                program, wid = self.start_program(
                    [options_test.PROGRAMS[name], "--full-screen", "--speed", speed, "--seed",
                     str(options_test.SEED)], title, self.env)
                self.wait_for_full_screen(wid, True)
                self.assert_shows(self.settle(program, wid), self.full_screen(expected[0]),
                                  f"{name}-full-screen")
                self.send_keys(wid, ["F11"])
                self.wait_for_full_screen(wid, False)
                self.assert_shows(self.settle(program, wid),
                                  xshot.scaled(expected[0], self.SCALE), f"{name}-window")
                self.assert_shows(self.keys(program, wid, key),
                                  xshot.scaled(expected[1], self.SCALE), f"{name}-key")
                program.end()


class AtScale2(AtScale1):
    SIZE = (2048, 1536)
    SCALE = 2


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
