"""End-to-end tests of the command line of orbilan and sinuaro, the real programs as a person starts
them: a seed replays a session, the same pictures as the memory backend draws for that seed;
--full-screen and --speed hold from the first moment the window shows; --help and --version
answer without a display; a mistake is one line and exit code 64, and no window. The tests have
an X server of their own, large enough for the picture at twice its size in full screen, with a
window manager (openbox), as a desktop has.

Run one test as `options_test.py Replay.test_sinuaro_seed_replays_the_session`; ORBILAN and
SINUARO name the programs, REFERENCE_ORBILAN and REFERENCE_SINUARO the memory backend's
reference programs (tests/web), PROGRAM_VERSION the version the build gave them.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import desktop_test
import xshot

PROGRAMS = {"orbilan": os.environ.get("ORBILAN", "orbilan"),
            "sinuaro": os.environ.get("SINUARO", "sinuaro")}
REFERENCE = {"orbilan": os.environ.get("REFERENCE_ORBILAN", "web_reference_orbilan"),
             "sinuaro": os.environ.get("REFERENCE_SINUARO", "web_reference_sinuaro")}
VERSION = os.environ.get("PROGRAM_VERSION")
WIDTH, HEIGHT = 800, 600
# Room for the picture at twice its size in full screen, not three times, with a border of black
# on every side.
SCREEN = (1700, 1300)
SEED = 12345
KEYS = {"Escape": "27", "space": "32", "x": "120"}

# The arguments, and what the line must name: the option at fault, what is wrong with it
# and the value given, as the person typed it.
MISTAKES = {
    "an empty seed": (["--seed="], ["--seed", '""']),
    "an empty seed as a word of its own": (["--seed", ""], ["--seed", '""']),
    "a negative seed": (["--seed", "-1"], ["--seed", '"-1"']),
    "a seed past 2^32 - 1": (["--seed", "4294967296"], ["--seed", '"4294967296"']),
    "a seed that is no number": (["--seed", "12ab"], ["--seed", '"12ab"']),
    "a seed that is no whole number": (["--seed=1.5"], ["--seed", '"1.5"']),
    "a seed given twice": (["--seed", "1", "--seed=1"], ["--seed", "twice"]),
    "a seed with no value": (["--seed"], ["--seed", "value"]),
    "a speed that is no power of two": (["--speed", "3"], ["--speed", '"3"']),
    "a speed below 1/1024": (["--speed", "1/2048"], ["--speed", '"1/2048"']),
    "a speed above 8": (["--speed=16"], ["--speed", '"16"']),
    "a speed that is no number": (["--speed", "fast"], ["--speed", '"fast"']),
    "a speed with no value after good options": (
        ["--seed", "5", "--full-screen", "--speed"], ["--speed", "value"]),
    "a speed given twice": (["--speed", "2", "--speed", "2"], ["--speed", "twice"]),
    "full screen given twice": (["--full-screen", "--full-screen"],
                                ["--full-screen", "twice"]),
    "an unknown option": (["--sed", "5"], ["unknown", '"--sed"']),
    "a word that is no option": (["12345"], ['"12345"']),
    "a value on full screen": (["--full-screen=1"], ['"--full-screen=1"']),
}

_server = _window_manager = None


def setUpModule():
    """The screen and its window manager, made this test's display, with no Wayland and no
    desktop scale. What it started is stopped again when it fails half way, since unittest then
    skips tearDownModule."""
    global _server, _window_manager
    _server = xshot.Xvfb(f"{SCREEN[0]}x{SCREEN[1]}")
    os.environ["DISPLAY"] = _server.display
    os.environ.pop("WAYLAND_DISPLAY", None)
    os.environ.pop("GDK_SCALE", None)
    try:
        _window_manager = subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not xshot.wait_until(lambda: _window_manager.poll() is not None or
                                xshot.window_manager_running(), 90, 0.05) or \
                _window_manager.poll() is not None:
            raise RuntimeError("openbox did not start")
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    if _window_manager is not None:
        xshot.stop_process(_window_manager, 10)
    if _server is not None:
        _server.stop()


def reference(name, keys, seed=SEED):
    """The memory backend's pictures for the program with the seed's tick counts and keys
    (KEYS' names): one at each wait for a key, the first before any key."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([REFERENCE[name], f"--seed={seed}", folder] + [KEYS[k] for k in keys],
                       check=True, timeout=60)
        stages = []
        while os.path.exists(os.path.join(folder, f"stage-{len(stages)}.rgb")):
            with open(os.path.join(folder, f"stage-{len(stages)}.rgb"), "rb") as f:
                stages.append(xshot.Image(WIDTH, HEIGHT, f.read()))
        return stages


def full_screen(image):
    """image as the screen shows it in full screen: at the largest whole multiple that fits,
    centred on black."""
    scale = min(SCREEN[0] // WIDTH, SCREEN[1] // HEIGHT)
    return xshot.scaled(image, scale, *SCREEN)


def help_pattern(name):
    """What --help says: the usage line; what the program does and its keys; every option; every
    exit code."""
    return re.compile(
        rf"Usage: {name} \[--seed N\] \[--speed S\] \[--full-screen\]\n\n"
        r"(.+\n)+\nKeys:\n(.*\n)+Options:\n"
        r"  --seed N .*\n(.*\n)*  --speed S .*\n(.*\n)*  --full-screen .*\n"
        r"  --help .*\n  --version .*\n\nExit status:\n"
        r"  0 .*\n(.*\n)*  2 .*\n  3 .*\n  64 .*\n")


def version_pattern(name, version=VERSION):
    """What --version says: the name and the version (the build's, where it is known), in one
    line."""
    number = re.escape(version) if version else r"\d+\.\d+\.\d+"
    return re.compile(rf"{name} {number}\n")


def mistake_pattern(name):
    """The one line a mistake gives; the group is what is wrong."""
    return re.compile(rf"{name}: (.+); see {name} --help\n")


def set_resources(text):
    subprocess.run(["xrdb", "-nocpp", "-merge"], input=text, text=True, check=True, timeout=20)


def without_display():
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def run(argv, env):
    """Runs a program that is to end of itself; its exit code, standard output and standard
    error."""
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            env=env, timeout=60)
    return result.returncode, result.stdout, result.stderr


class OptionsCase(xshot.ProgramCase):

    def setUp(self):
        super().setUp()
        self.history = xshot.WindowHistory()
        self.addCleanup(self.history.stop)

    def tearDown(self):
        for program in self.programs:
            program.end()
        for program in self.programs:
            self.assertNotRegex(program.stderr(), desktop_test.SANITIZER_REPORT, program.argv[0])
        super().tearDown()

    def start(self, name, *arguments, title=None):
        return self.start_program([PROGRAMS[name]] + list(arguments), title or name.upper())

    def start_seen_from_the_first_map(self, name, *arguments, title=None):
        """Starts the program until the window history saw its window from before its first
        map (a program faster than the watch's thread is started again); returns the program,
        its window and how it was first shown."""
        for _ in range(5):
            program, wid = self.start(name, *arguments, title=title)
            shown = self.history.first_shown(wid)
            if shown is not None:
                return program, wid, shown
            program.end()
        self.fail("the window was mapped before the watch took hold of it, five times")

    def assert_shows(self, shot, expected, name):
        if shot != expected:
            self.fail(f"{name}: " + xshot.explain_mismatch(shot, expected, name))

    def assert_stages(self, program, wid, keys, expected, what):
        """Checks the settled picture, then the one after each of keys, against expected (a
        picture per stage, the first before any key); returns the pictures seen."""
        seen = [self.settle(program, wid)]
        self.assert_shows(seen[0], expected[0], f"{what}-stage-0")
        for stage, key in enumerate(keys, 1):
            seen.append(self.keys(program, wid, key))
            self.assert_shows(seen[-1], expected[stage], f"{what}-stage-{stage}")
        return seen


class Replay(OptionsCase):
    """The same seed, started twice, gives the same session, and that is the session the memory
    backend draws for the seed: each start's pictures are compared with the reference's, and so
    with each other."""

    def replay(self, name, keys, ending):
        expected = reference(name, keys)
        self.assertEqual(len(expected), len(keys) + 1)
        self.assertNotEqual(expected[-1], expected[0], "the next round is the first again")
        sessions = []
        for start in range(2):
            program, wid = self.start(name, "--seed", str(SEED))
            sessions.append(self.assert_stages(program, wid, keys, expected, f"start-{start}"))
            xshot.send_keys(wid, ending)
            self.assert_ended(program, wid)
        self.assertEqual(sessions[0], sessions[1])

    def test_sinuaro_seed_replays_the_session(self):
        # The first maze; Esc gives up its walk and the way is traced; a key and another one
        # grow the second maze. Then Esc gives that walk up, and Esc twice after the trace ends.
        self.replay("sinuaro", ["Escape", "x", "space"], ["Escape", "Escape", "Escape"])

    def test_orbilan_seed_replays_the_session(self):
        # The first cities, their tour, the next round's cities and their tour; Esc then ends.
        self.replay("orbilan", ["space", "space", "space"], ["Escape"])


class AtOpen(OptionsCase):
    """--full-screen and --speed as the window shows from the moment it is first mapped, as told
    by the X server's notifications: no window at another size or with another title first."""

    def test_full_screen_from_the_start_and_f11_gives_the_window(self):
        # At the desktop's scale 1, and at 2 (Xft.dpi 192), where the window F11 gives back is
        # twice the size the program asked for at first.
        self.addCleanup(set_resources, "Xft.dpi: 96\n")
        for name, key, scale in (("sinuaro", "Escape", 1), ("orbilan", "space", 2)):
            with self.subTest(name, scale=scale):
                set_resources(f"Xft.dpi: {96 * scale}\n")
                expected = reference(name, [key])
                program, wid, shown = self.start_seen_from_the_first_map(
                    name, "--full-screen", "--seed", str(SEED))
                self.assertEqual(shown.size, SCREEN, "first mapped at another size")
                self.assert_shows(self.settle(program, wid), full_screen(expected[0]),
                                  f"{name}-full-screen")
                self.assertEqual(xshot.geometry(wid), (0, 0) + SCREEN)
                self.assertEqual(set(self.history.first_shown(wid).sizes_since) - {SCREEN},
                                 set(), "the window had another size before F11")

                xshot.send_keys(wid, ["F11"])
                size = (WIDTH * scale, HEIGHT * scale)
                self.assertTrue(xshot.wait_until(lambda: xshot.geometry(wid)[2:] == size, 30,
                                                 0.05),
                                f"F11 left the window at {xshot.geometry(wid)}")
                # Centred, give or take the window manager's frame.
                x, y = xshot.geometry(wid)[:2]
                left, right, top, bottom = desktop_test.frame_extents(wid)
                self.assertLessEqual(abs(x + size[0] // 2 - SCREEN[0] // 2), left + right + 1,
                                     f"not centred: {xshot.geometry(wid)}")
                self.assertLessEqual(abs(y + size[1] // 2 - SCREEN[1] // 2), top + bottom + 1,
                                     f"not centred: {xshot.geometry(wid)}")
                self.assert_shows(self.settle(program, wid), xshot.scaled(expected[0], scale),
                                  f"{name}-window")
                self.assert_shows(self.keys(program, wid, key), xshot.scaled(expected[1], scale),
                                  f"{name}-key")
                program.end()

    def test_speed_is_in_the_title_from_the_start(self):
        for name, arguments, title in (
                ("sinuaro", ["--speed", "1/16"], "SINUARO (1/16\u00d7)"),
                ("sinuaro", ["--speed=0.0625"], "SINUARO (1/16\u00d7)"),
                ("sinuaro", ["--speed", "1/1024"], "SINUARO (1/1024\u00d7)"),
                ("orbilan", ["--speed", "8"], "ORBILAN (8\u00d7)"),
                ("orbilan", ["--speed", "1"], "ORBILAN")):
            with self.subTest(" ".join(arguments)):
                program, wid, shown = self.start_seen_from_the_first_map(name, *arguments,
                                                                         title=title)
                self.assertFalse(shown.renamed_since, "renamed after it was first shown")
                program.end()


class CommandLine(OptionsCase):

    def assert_answer(self, name, arguments, expected, env):
        code, out, err = run([PROGRAMS[name]] + arguments, env)
        self.assertEqual((code, err), (0, ""), out)
        if isinstance(expected, re.Pattern):
            self.assertIsNotNone(expected.fullmatch(out), out)
        else:
            self.assertEqual(out, expected)
        return out

    def test_help_and_version_need_no_display(self):
        env = without_display()
        for name in PROGRAMS:
            with self.subTest(name):
                help_text = self.assert_answer(name, ["--help"], help_pattern(name), env)
                line = self.assert_answer(name, ["--version"], version_pattern(name), env)
                # Either one among good options, or mistakes, still answers alone.
                for arguments, answer in ((["--seed", "5", "--help"], help_text),
                                          (["--full-screen", "--version"], line),
                                          (["--sed", "--help"], help_text),
                                          (["--version", "--speed", "3"], line)):
                    with self.subTest(" ".join(arguments)):
                        self.assert_answer(name, arguments, answer, env)
        self.assertEqual(self.history.shown(), [], "a window was shown")

    def test_a_mistake_is_one_line_exit_code_64_and_no_window(self):
        for name in PROGRAMS:
            line = mistake_pattern(name)
            for case, (arguments, named) in MISTAKES.items():
                with self.subTest(f"{name}: {case}"):
                    # With a display the program opens no window; without one it does not try
                    # (that would end it with exit code 2).
                    for where, env in (("on the display", dict(os.environ)),
                                       ("without a display", without_display())):
                        code, out, err = run([PROGRAMS[name]] + arguments, env)
                        self.assertEqual((code, out), (64, ""), f"{where}: {err}")
                        said = line.fullmatch(err)
                        self.assertIsNotNone(said, f"{where}: not one line: {err!r}")
                        for word in named:
                            self.assertIn(word, said.group(1), where)
                        self.assertEqual(self.history.shown(), [], f"{where}: a window was shown")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
