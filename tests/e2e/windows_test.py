"""End-to-end tests of the Windows executables under Wine, in windows of a real window manager
(openbox, started here when the display has none), driven by real key presses and mouse wheel turns
(XTest) and checked on screenshots, as the desktop tests check the native programs. The twins of
orbilan and sinuaro that take their seed from TEST_TICKS show, stage by stage, the very pictures the
memory backend draws for the same seed and keys, written by the page tests' reference programs,
themselves built for Windows and run under Wine.

Run one test as `windows_test.py WindowsPrograms.test_window_is_titled_centred_and_fixed_in_size`.
EMULATOR is the command that runs a Windows program (the build's Wine wrapper and its prefix);
ORBILAN, SINUARO, ORBILAN_FIXED_TICKS, SINUARO_FIXED_TICKS, REFERENCE_ORBILAN, REFERENCE_SINUARO,
PLATFORM_PROBE, PLATFORM_PROBE_MEMORY and OVERFLOW_PROBE name the executables, OBJDUMP the
mingw-w64 objdump, DISPLAY the X server.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import sinuaro_test
import xshot
from desktop_test import alt_f4, close_box, setUpModule, tearDownModule  # noqa: F401

EMULATOR = os.environ.get("EMULATOR", "wine").split()
WIDTH, HEIGHT = 800, 600
# Any seed serves; this one gives a first maze of 59-pixel cells and a second of 73.
TICKS = 5
# The DLLs every Windows 10 and 11 has: the system's own, the C runtime (msvcrt or the UCRT's
# forwarders) and the multimedia timer library.
SYSTEM_LIBRARIES = re.compile(r"(kernel32|user32|gdi32|msvcrt|winmm|ucrtbase|api-ms-win-crt-.*)\.dll",
                              re.IGNORECASE)


def windows(program, *arguments):
    return EMULATOR + [program] + [str(a) for a in arguments]


def windows_path(path):
    """The path as a Windows program sees it: Wine's drive Z: is the whole file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_windows(program, *arguments):
    result = subprocess.run(windows(program, *arguments), stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise RuntimeError(f"{program} failed with {result.returncode}: {result.stderr}")


def reference(program, keys, ticks=TICKS):
    """The memory backend's picture at every key wait of program with ticks and keys (codes, or
    "0:SECOND" for a two-code key), and its exit code when it ended within them."""
    with tempfile.TemporaryDirectory() as folder:
        run_windows(program, ticks, windows_path(folder), *keys)
        pictures = []
        while os.path.exists(os.path.join(folder, f"stage-{len(pictures)}.rgb")):
            with open(os.path.join(folder, f"stage-{len(pictures)}.rgb"), "rb") as f:
                pictures.append(xshot.Image(WIDTH, HEIGHT, f.read()))
        ended = os.path.join(folder, "ended")
        code = int(open(ended).read()) if os.path.exists(ended) else None
    return pictures, code


def set_scale(dpi):
    """Sets the display scale Wine reports to its programs (96 DPI is 100 %), for the programs
    started from now on; None goes back to Wine's default."""
    key = r"HKCU\Control Panel\Desktop"
    if dpi is None:
        run_windows("reg", "delete", key, "/v", "LogPixels", "/f")
    else:
        run_windows("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", dpi, "/f")


def press(*names):
    return lambda wid: xshot.send_keys(wid, list(names))


def minimise_and_restore(wid):
    xshot.minimize(wid)
    if not xshot.restore(wid):
        raise RuntimeError("the window did not come back")


class WindowsPrograms(xshot.ProgramCase):

    # A Wine program's first start on a busy machine sets up Wine's services first.
    START_TIMEOUT = 120

    def start(self, program, title, ticks=None):
        env = dict(os.environ)
        if ticks is not None:
            env["TEST_TICKS"] = str(ticks)
        return self.start_program(windows(program), title, env)

    def assert_shows(self, wid, expected, name):
        shown, shot = xshot.wait_for_picture(wid, expected, timeout=60)
        if not shown:
            self.fail(xshot.explain_mismatch(shot, expected, name))

    def play(self, program, reference_program, title, steps):
        """Plays steps into the seeded twin of a program, each an action on the window and the
        key it gives as the reference program takes it, or None for an action that gives no key
        (the picture then stays as it is). Checks the window against the reference picture of
        every stage, once the key has woken the program and it waits again, and that the last
        key ended the program as it ended the reference, with its window gone."""
        keys = [key for _, key in steps if key is not None]
        expected, code = reference(reference_program, keys)
        self.assertEqual((len(expected), code), (len(keys), 0),
                         "the reference did not end with the last key")
        program, wid = self.start(program, title, TICKS)
        stage = 0
        self.assert_shows(wid, expected[stage], "stage-0")
        for action, key in steps[:-1]:
            with self.subTest(stage=stage, key=key):
                if key is None:
                    action(wid)
                else:
                    self.act(program, wid, action)
                    stage += 1
                self.assert_shows(wid, expected[stage], f"stage-{stage}")
        steps[-1][0](wid)
        self.assert_ended(program, wid)

    def test_window_is_titled_centred_and_fixed_in_size(self):
        program, wid = self.start(ORBILAN, "ORBILAN")
        left, top, width, height = xshot.geometry(wid)
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        # The drawing area is centred across the screen (there is no task bar); the title bar
        # above it makes the whole window taller, not wider.
        screen_width, screen_height = xshot.screen_size()
        self.assertEqual(left, (screen_width - WIDTH) // 2)
        self.assertTrue(0 < top <= (screen_height - HEIGHT) // 2 + 40, top)
        self.assertEqual(xshot.size_hints(wid), ((WIDTH, HEIGHT), (WIDTH, HEIGHT)),
                         "the window can be resized")
        self.settle(program, wid)
        self.keys(program, wid, "Escape")
        xshot.send_keys(wid, ["Escape"])
        self.assert_ended(program, wid)

    def test_probe_shows_the_memory_backends_picture_and_every_key_gives_its_codes(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "expected.ppm")
            run_windows(PLATFORM_PROBE_MEMORY, windows_path(path))
            expected = xshot.read_ppm(path)
        title = f"PLATFORM PROBE {os.getpid()}"
        probe = xshot.Program(windows(PLATFORM_PROBE, "--title", title))
        self.programs.append(probe)
        self.assertEqual(probe.wait_for_line("ready", self.START_TIMEOUT), "ready", probe.stderr())
        wid = xshot.find_window(title, probe.pid)
        self.assertIsNotNone(wid)
        # Every palette entry, lines far outside the area, circles and discs.
        self.assert_shows(wid, expected, "probe")
        keys = [
            ("Up", [0, 72]), ("ctrl+Up", [0, 141]), ("alt+Up", [0, 152]),
            ("Down", [0, 80]), ("ctrl+Down", [0, 145]), ("alt+Down", [0, 160]),
            ("Left", [0, 75]), ("ctrl+Left", [0, 115]), ("alt+Left", [0, 155]),
            ("Right", [0, 77]), ("ctrl+Right", [0, 116]), ("alt+Right", [0, 157]),
            ("shift+Up", [0, 72]), ("Home", [0, 71]), ("End", [0, 79]), ("Prior", [0, 73]),
            ("Next", [0, 81]), ("Insert", [0, 82]), ("Delete", [0, 83]),
            ("shift+h", [72]), ("h", [104]), ("space", [32]),
            ("Escape", [27]), ("Return", [13]), ("KP_Enter", [13]), ("Tab", [9]),
            ("BackSpace", [8]), ("ctrl+a", [1]),
            ("F1", [0, 59]), ("shift+F1", [0, 84]), ("ctrl+F1", [0, 94]), ("alt+F1", [0, 104]),
            ("F12", [0, 134]),
            # Neither F10 nor Alt alone enters menu mode, which would swallow the next letter;
            # Alt+letter gives its code and not its letter, and opens no menu.
            ("F10", [0, 68]), ("x", [120]), ("Alt_L", []), ("y", [121]),
            ("alt+q", [0, 16]), ("z", [122]), ("Shift_L", []),
        ]
        xshot.send_keys(wid, [name for name, _ in keys])
        expected_codes = [str(code) for _, codes in keys for code in codes]
        self.assertEqual(probe.read_lines(len(expected_codes), timeout=60), expected_codes)
        # The close request is a key, however it comes, and the window stays.
        close_box(wid)
        self.assertEqual(probe.read_lines(2, timeout=30), ["0", "107"])
        alt_f4(wid)
        self.assertEqual(probe.read_lines(2, timeout=30), ["0", "107"])
        self.assertEqual(xshot.map_state(wid), "IsViewable")
        xshot.send_keys(wid, ["e", "n", "d"])
        self.assertEqual(probe.wait_for_line("closed", 60), "closed", probe.stderr())
        self.assertEqual(probe.wait(60), 0, probe.stderr())
        self.assertEqual(xshot.search_windows(title), [], "the window outlived CloseGraph")

    def test_orbilan_stages_equal_the_memory_backend_and_esc_esc_ends_it(self):
        # Cities; the tour; new cities; an arrow's two codes, the tour and new cities at once; the
        # close box and Alt+F4 likewise; Esc draws the tour and Esc ends.
        self.play(ORBILAN_FIXED_TICKS, REFERENCE_ORBILAN, "ORBILAN", [
            (press("space"), "32"),
            (minimise_and_restore, None),
            (press("x"), "120"),
            (press("Up"), "0:72"),
            (close_box, "0:107"),
            (alt_f4, "0:107"),
            (press("Escape"), "27"),
            (press("Escape"), "27"),
        ])

    def test_sinuaro_stages_equal_the_memory_backend_and_esc_ends_it(self):
        # The first maze's walk, the close box and Alt+F4 doing nothing in it, Esc giving up for
        # the trace, the close request as the key that starts a new round, the second maze's
        # walk given up, and Esc at the end.
        self.play(SINUARO_FIXED_TICKS, REFERENCE_SINUARO, "SINUARO", [
            (press("Right"), "0:77"),
            (press("Down"), "0:80"),
            (close_box, "0:107"),
            (press("Up"), "0:72"),
            (alt_f4, "0:107"),
            (press("Left"), "0:75"),
            (press("Escape"), "27"),
            (minimise_and_restore, None),
            (press("x"), "120"),
            (close_box, "0:107"),
            (press("Escape"), "27"),
            (press("x"), "120"),
            (press("Escape"), "27"),
        ])

    def test_from_200_percent_the_area_is_shown_at_a_whole_multiple(self):
        screen_width, screen_height = xshot.screen_size()
        if screen_width < 2 * WIDTH + 100 or screen_height < 2 * HEIGHT + 100:
            self.skipTest(f"the screen ({screen_width} x {screen_height}) is too small for 2x")
        expected, _ = reference(REFERENCE_ORBILAN, ["27", "27"])
        self.addCleanup(set_scale, None)
        # 150 % is shown 1:1; at 200 % every pixel is a square of 2 x 2, never blended.
        for dpi, multiple in ((144, 1), (192, 2)):
            with self.subTest(dpi=dpi):
                set_scale(dpi)
                program, wid = self.start(ORBILAN_FIXED_TICKS, "ORBILAN", TICKS)
                self.assert_shows(wid, xshot.scaled(expected[0], multiple), f"scale-{dpi}")
                self.assertEqual(xshot.geometry(wid).x, (screen_width - multiple * WIDTH) // 2)
                xshot.send_keys(wid, ["Escape", "Escape"])
                self.assert_ended(program, wid)

    def test_f11_gives_the_whole_screen_and_the_window_back(self):
        screen = xshot.screen_size()
        multiple = min(screen[0] // WIDTH, screen[1] // HEIGHT)

        def full(image):
            return xshot.scaled(image, multiple, *screen)

        # In full screen: Down, which moves the disc in this maze, the close request, which the
        # walk takes no notice of, Esc for the way, a key, and Esc at the end.
        expected, code = reference(REFERENCE_SINUARO, ["0:80", "0:107", "27", "32", "27"])
        self.assertEqual((len(expected), code), (5, 0))
        self.assertNotEqual(expected[1], expected[0], "Down does not move the disc")
        program, wid = self.start(SINUARO_FIXED_TICKS, "SINUARO", TICKS)
        self.assert_shows(wid, expected[0], "window")
        self.settle(program, wid)
        window = xshot.geometry(wid)
        waiting = program.main_thread_wakeups()
        xshot.send_keys(wid, ["F11"])
        self.assert_shows(wid, full(expected[0]), "full-screen")
        self.assertEqual(xshot.geometry(wid), (0, 0) + screen)
        # Neither F11 nor Pause is a key to the program: the walk still waits for its first.
        xshot.send_keys(wid, ["Pause"])
        self.assertIsNotNone(xshot.find_window("SINUARO (paused)", program.pid, 30))
        xshot.send_keys(wid, ["Pause"])
        self.assertIsNotNone(xshot.find_window("SINUARO", program.pid, 30))
        self.assertEqual(program.main_thread_wakeups(), waiting, "F11 or Pause gave a key")
        self.act(program, wid, press("Down"))
        self.assert_shows(wid, full(expected[1]), "walk")
        xshot.send_keys(wid, ["F11"])
        self.assert_shows(wid, expected[1], "window-again")
        self.assertEqual(xshot.geometry(wid), window)
        xshot.send_keys(wid, ["F11"])
        self.assert_shows(wid, full(expected[1]), "full-screen-again")
        for stage, action in ((2, close_box), (3, press("Escape")), (4, press("space"))):
            self.act(program, wid, action)
            self.assert_shows(wid, full(expected[stage]), f"stage-{stage}")
        xshot.send_keys(wid, ["Escape"])
        self.assert_ended(program, wid)

    def test_pause_stops_a_growth_and_keeps_the_keys(self):
        # With this seed the second maze has cell size 5, whose growth takes a second; each arrow
        # typed while paused moves the disc, Up only from where the two Rights leave it.
        ticks, moves = 13, ["Right", "Right", "Up"]
        expected, _ = reference(REFERENCE_SINUARO, ["27", "32", "32", "0:77", "0:77", "0:72"],
                                ticks)
        program, wid = self.start(SINUARO_FIXED_TICKS, "SINUARO", ticks)
        self.settle(program, wid)
        traced = self.keys(program, wid, "Escape")
        self.keys(program, wid, "space")
        shot = self.pause_a_growth(program, wid, "SINUARO", traced, "space", moves, expected[3])
        if shot != expected[6]:
            self.fail(xshot.explain_mismatch(shot, expected[6], "after-the-pause"))

    def test_wheel_sets_the_speed_the_title_says_and_gives_no_key(self):
        # After the trace and the read after it, where any key starts a new round; the wheel
        # reaches the program as WM_MOUSEWHEEL, from X's wheel buttons.
        expected, _ = reference(REFERENCE_SINUARO, ["27", "32", "32"])
        program, wid = self.start(SINUARO_FIXED_TICKS, "SINUARO", TICKS)
        self.settle(program, wid)
        self.keys(program, wid, "Escape")
        self.keys(program, wid, "space")
        self.wheel_while_waiting(program, wid, "SINUARO")
        # The key it still waits for starts the second round.
        self.act(program, wid, press("space"))
        self.assert_shows(wid, expected[3], "second-maze")

    def test_a_growth_at_1_64_draws_no_faster_than_a_sixteenth_and_the_same_maze(self):
        # With this seed the second maze has cell size 5: over 21,000 calls to grow.
        ticks = 13
        expected, _ = reference(REFERENCE_SINUARO, ["27", "32", "32"], ticks)
        read = sinuaro_test.lattice(expected[3])
        program, wid = self.start(SINUARO_FIXED_TICKS, "SINUARO", ticks)
        self.settle(program, wid)
        self.keys(program, wid, "Escape")
        self.keys(program, wid, "space")
        shot = self.slow_growth(program, wid, "SINUARO", "space",
                                lambda shot: sinuaro_test.calls_drawn(shot, read), 500,
                                expected[3])
        if shot != expected[3]:
            self.fail(xshot.explain_mismatch(shot, expected[3], "grown"))

    def test_frontier_overflow_closes_the_window_with_exit_code_1(self):
        program, wid = self.start(OVERFLOW_PROBE, "OVERFLOW PROBE")
        self.settle(program, wid)
        xshot.send_keys(wid, ["space"])
        self.assertEqual(program.wait(60), 1, program.stderr())
        self.assertIsNone(xshot.map_state(wid), "the window outlived the program")
        self.assertEqual(program.read_lines(1, timeout=1), [])
        self.assertEqual(program.stderr(), "")

    def test_taskkill_ends_the_program_at_once(self):
        # As Task Manager's End task does: TerminateProcess, with the window thread in its loop.
        program, wid = self.start(SINUARO, "SINUARO")
        run_windows("taskkill", "/F", "/IM", os.path.basename(SINUARO))
        self.assertIsNotNone(program.wait(30), "the program outlived taskkill /F")
        self.assertTrue(xshot.wait_for_map_state(wid, (None,)), "the window outlived the program")

    def test_without_a_display_one_line_and_exit_code_2(self):
        env = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        for name, program in (("orbilan", ORBILAN), ("sinuaro", SINUARO)):
            with self.subTest(name):
                xshot.assert_no_window(self, windows(program), env, name)


class Executables(unittest.TestCase):

    def test_import_only_system_libraries(self):
        for program in (ORBILAN, SINUARO):
            with self.subTest(os.path.basename(program)):
                headers = subprocess.run([os.environ["OBJDUMP"], "-p", program], check=True,
                                         capture_output=True, text=True).stdout
                libraries = re.findall(r"DLL Name: (\S+)", headers)
                self.assertIn("KERNEL32.dll", libraries)
                self.assertEqual([name for name in libraries
                                  if not SYSTEM_LIBRARIES.fullmatch(name)], [])
                # A GUI program: started from Explorer, it opens no console window.
                self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")


ORBILAN = os.environ.get("ORBILAN", "orbilan.exe")
SINUARO = os.environ.get("SINUARO", "sinuaro.exe")
ORBILAN_FIXED_TICKS = os.environ.get("ORBILAN_FIXED_TICKS", "orbilan_fixed_ticks.exe")
SINUARO_FIXED_TICKS = os.environ.get("SINUARO_FIXED_TICKS", "sinuaro_fixed_ticks.exe")
REFERENCE_ORBILAN = os.environ.get("REFERENCE_ORBILAN", "web_reference_orbilan.exe")
REFERENCE_SINUARO = os.environ.get("REFERENCE_SINUARO", "web_reference_sinuaro.exe")
PLATFORM_PROBE = os.environ.get("PLATFORM_PROBE", "platform_probe.exe")
PLATFORM_PROBE_MEMORY = os.environ.get("PLATFORM_PROBE_MEMORY", "platform_probe_memory.exe")
OVERFLOW_PROBE = os.environ.get("OVERFLOW_PROBE", "overflow_probe.exe")

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
