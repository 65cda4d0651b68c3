"""End-to-end tests of the Windows executables' command line under Wine, on the display and window
manager of the Windows window tests (windows_test.py): a seed replays the session the memory
backend draws for it (its reference programs built for Windows too); full screen and the speed
hold from the window's first moment; --help, --version and a mistake reach the shell that started
the program, as its standard output and standard error, with their exit codes, and a mistake
shows no window.

Run one test as `windows_options_test.py WindowsOptions.test_seed_replays_the_session`; the
environment is windows_test.py's, with PROGRAM_VERSION the version the build gave the programs.
"""

import os
import subprocess
import sys
import tempfile
import unittest

import options_test
import xshot
from desktop_test import setUpModule, tearDownModule  # noqa: F401
from windows_test import ORBILAN, REFERENCE_ORBILAN, REFERENCE_SINUARO, SINUARO, windows, \
    windows_path

WIDTH, HEIGHT = 800, 600
SEED = options_test.SEED
PROGRAMS = {"orbilan": ORBILAN, "sinuaro": SINUARO}
REFERENCE = {"orbilan": REFERENCE_ORBILAN, "sinuaro": REFERENCE_SINUARO}
KEYS = options_test.KEYS
# A few of the Linux tests' mistakes, one of each kind: every start under Wine takes a while.
MISTAKES = ["an empty seed", "a seed past 2^32 - 1", "a seed given twice", "a seed with no value",
            "a speed below 1/1024", "an unknown option"]


def reference(name, keys):
    """The memory backend's pictures, as the Windows build draws them, for the program with the
    seed's tick counts and keys (KEYS' names)."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(windows(REFERENCE[name], f"--seed={SEED}", windows_path(folder),
                               *[KEYS[k] for k in keys]),
                       stdin=subprocess.DEVNULL, capture_output=True, check=True, timeout=300)
        stages = []
        while os.path.exists(os.path.join(folder, f"stage-{len(stages)}.rgb")):
            with open(os.path.join(folder, f"stage-{len(stages)}.rgb"), "rb") as f:
                stages.append(xshot.Image(WIDTH, HEIGHT, f.read()))
        return stages


def run(name, arguments, env=None):
    """Runs the program under Wine from this (Unix) process, its standard output and error
    pipes; its exit code, standard output and standard error."""
    result = subprocess.run(windows(PROGRAMS[name], *arguments), stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, env=env, timeout=300)
    return result.returncode, result.stdout, result.stderr


class WindowsOptions(options_test.OptionsCase):

    # A Wine program's first start on a busy machine sets up Wine's services first.
    START_TIMEOUT = 120

    def start(self, name, *arguments, title=None):
        return self.start_program(windows(PROGRAMS[name], *arguments), title or name.upper())

    def test_seed_replays_the_session(self):
        for name, keys, ending in (("sinuaro", ["Escape", "x", "space"], ["Escape"] * 3),
                                   ("orbilan", ["space", "space"], ["Escape", "Escape"])):
            with self.subTest(name):
                expected = reference(name, keys)
                self.assertEqual(len(expected), len(keys) + 1)
                sessions = []
                for start in range(2):
                    program, wid = self.start(name, "--seed", str(SEED))
                    sessions.append(self.assert_stages(program, wid, keys, expected,
                                                       f"{name}-start-{start}"))
                    xshot.send_keys(wid, ending)
                    self.assert_ended(program, wid)
                self.assertEqual(sessions[0], sessions[1])

    def test_full_screen_and_speed_from_the_start(self):
        screen = xshot.screen_size()
        multiple = min(screen[0] // WIDTH, screen[1] // HEIGHT)
        expected = reference("sinuaro", ["Escape"])
        title = "SINUARO (1/16\u00d7)"
        program, wid, shown = self.start_seen_from_the_first_map(
            "sinuaro", "--full-screen", "--speed", "1/16", "--seed", str(SEED), title=title)
        self.assertEqual(shown.size, screen, "first mapped at another size")
        self.assertFalse(shown.renamed_since, "renamed after it was first shown")
        self.assert_shows(self.settle(program, wid),
                          xshot.scaled(expected[0], multiple, *screen), "full-screen")
        xshot.send_keys(wid, ["F11"])
        self.assertTrue(xshot.wait_until(lambda: xshot.geometry(wid)[2:] == (WIDTH, HEIGHT),
                                         60, 0.05),
                        f"F11 left the window at {xshot.geometry(wid)}")
        self.assert_shows(self.settle(program, wid), expected[0], "window")
        self.assert_shows(self.keys(program, wid, "Escape"), expected[1], "traced")
        xshot.send_keys(wid, ["Escape", "Escape"])
        self.assert_ended(program, wid)

    def test_help_version_and_mistakes_reach_the_shell(self):
        # Without a display, as in a terminal of a machine that has none: the answers need none.
        env = options_test.without_display()
        for name in PROGRAMS:
            with self.subTest(name):
                code, out, err = run(name, ["--help"], env)
                self.assertEqual((code, err), (0, ""), out)
                self.assertIsNotNone(options_test.help_pattern(name).fullmatch(out), out)
                code, out, err = run(name, ["--seed", "5", "--version"], env)
                self.assertEqual((code, err), (0, ""), out)
                self.assertIsNotNone(options_test.version_pattern(name).fullmatch(out), out)
            for case in MISTAKES:
                arguments, named = options_test.MISTAKES[case]
                with self.subTest(f"{name}: {case}"):
                    code, out, err = run(name, arguments)
                    self.assertEqual((code, out), (64, ""), err)
                    said = options_test.mistake_pattern(name).fullmatch(err)
                    self.assertIsNotNone(said, f"not one line: {err!r}")
                    for word in named:
                        self.assertIn(word, said.group(1))
        self.assertEqual(self.history.shown(), [], "a window was shown")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
