"""Checks of the installed Debian package as its user meets it: the icons in the icon theme; both
programs started from the menu, that is by the Exec line of their installed desktop entries with
the PATH a Debian login gives, under the X server in DISPLAY; and both asked for their help and
version from a shell without a display. The pictures are checked with the end-to-end tests' own
readings of a round, the answers with their patterns (tests/e2e).

Run by scripts/package-test.sh once the package is installed; PACKAGE_ROOT (default /) is where
it is installed.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import options_test  # noqa: E402
import orbilan_test  # noqa: E402
import sinuaro_test  # noqa: E402
import xshot  # noqa: E402

ROOT = os.environ.get("PACKAGE_ROOT", "/")
# What /etc/profile gives a user's login on Debian: the games folders come last.
LOGIN_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
GAMES = os.path.join(ROOT, "usr/games")


def project_version():
    """The version the source gives itself, in CMakeLists.txt's project()."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        return re.search(r"^project\(orbilan_sinuaro VERSION ([0-9.]+) ", f.read(), re.M).group(1)


def installed(path):
    return os.path.join(ROOT, path.lstrip("/"))


def desktop_exec(program):
    """The command line of the program's installed desktop entry, its field codes left out."""
    with open(installed(f"/usr/share/applications/{program}.desktop"), encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    execs = [line[len("Exec="):] for line in lines if line.startswith("Exec=")]
    if len(execs) != 1:
        raise ValueError(f"{program}.desktop has {len(execs)} Exec lines")
    return [word for word in shlex.split(execs[0]) if not word.startswith("%")]


def png_pixels(data):
    """Width, height and the set of RGBA pixels of an RGBA PNG file's bytes."""
    image, alpha = xshot.decode_png(data)
    if alpha is None:
        raise ValueError("no alpha channel")
    rgb = image.rgb
    return image.width, image.height, set(zip(rgb[0::3], rgb[1::3], rgb[2::3], alpha))


class Icons(unittest.TestCase):
    # The colours each picture must show, opaque: the cities and the tour; the walls and the way.
    COLOURS = {"orbilan": [orbilan_test.YELLOW, orbilan_test.LIGHT_RED],
               "sinuaro": [sinuaro_test.RED, sinuaro_test.WHITE]}

    def test_icons_are_the_programs_pictures_at_their_sizes(self):
        for size in (48, 256):
            for program, colours in self.COLOURS.items():
                with self.subTest(program=program, size=size):
                    path = installed(f"/usr/share/icons/hicolor/{size}x{size}/apps/{program}.png")
                    with open(path, "rb") as f:
                        width, height, pixels = png_pixels(f.read())
                    self.assertEqual((width, height), (size, size))
                    for colour in colours:
                        self.assertIn(colour + (255,), pixels)
                    self.assertIn((0, 0, 0, 255), pixels, "no black drawing area")
                    self.assertIn(0, {a for *_, a in pixels}, "no transparent corner")


class FromTheMenu(xshot.ProgramCase):
    """Both installed programs, started as the desktop's menu starts them."""

    # The end-to-end tests' checks of a round's pictures, borrowed as they are.
    assert_cities = orbilan_test.Orbilan.assert_cities
    assert_tour = orbilan_test.Orbilan.assert_tour
    assert_city_count = orbilan_test.Orbilan.assert_city_count
    maze = sinuaro_test.Sinuaro.maze
    first_maze = sinuaro_test.Sinuaro.first_maze
    assert_maze = sinuaro_test.Sinuaro.assert_maze
    assert_chain = sinuaro_test.Sinuaro.assert_chain

    def start_from_menu(self, program, title):
        argv = desktop_exec(program)
        env = dict(os.environ, PATH=LOGIN_PATH)
        started, wid = self.start_program(argv, title, env=env)
        self.assertEqual(os.readlink(f"/proc/{started.pid}/exe"), os.path.join(GAMES, program),
                         "the menu started some other program")
        return started, wid

    def test_orbilan_shows_its_cities_then_the_tour_and_ends_with_esc(self):
        program, wid = self.start_from_menu("orbilan", orbilan_test.TITLE)
        cities = self.assert_cities(self.settle(program, wid))
        self.assert_tour(self.keys(program, wid, "space"), cities)
        xshot.send_keys(wid, ["Escape"])
        self.assert_ended(program, wid)

    def test_sinuaro_shows_its_maze_traces_the_way_and_ends(self):
        program, wid = self.start_from_menu("sinuaro", sinuaro_test.TITLE)
        maze = self.first_maze(program, wid)
        self.assert_maze(maze)
        entry = (1, maze.openings("left")[0])
        exit_cell = (maze.columns, maze.openings("right")[0])
        self.assertEqual(maze.discs, {entry}, "the player's disc waits on the entry cell")
        # Esc gives up the walk; once the way is traced, a key and Esc end the program.
        traced = self.maze(self.keys(program, wid, "Escape"), "the way traced")
        self.assertIn(exit_cell, traced.discs, "no disc on the exit cell")
        self.assert_chain(traced, entry, exit_cell)
        xshot.send_keys(wid, ["space", "Escape"])
        self.assert_ended(program, wid)


class FromAShell(unittest.TestCase):
    """Both installed programs by their names, from a shell with a login's PATH and no display:
    --help and --version answer on standard output, a mistake in one line on standard error."""

    def test_help_version_and_a_mistake(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["PATH"] = LOGIN_PATH
        for program in ("orbilan", "sinuaro"):
            with self.subTest(program):
                self.assertEqual(shutil.which(program, path=LOGIN_PATH),
                                 os.path.join(GAMES, program))
                for arguments, code, out, err in (
                        (["--help"], 0, options_test.help_pattern(program), ""),
                        (["--version"], 0,
                         options_test.version_pattern(program, project_version()), ""),
                        (["--seed", "x"], 64, "", options_test.mistake_pattern(program))):
                    with self.subTest(" ".join(arguments)):
                        result = subprocess.run([program] + arguments, env=env,
                                                stdin=subprocess.DEVNULL, capture_output=True,
                                                text=True, timeout=60)
                        self.assertEqual(result.returncode, code, result.stderr)
                        for said, expected in ((result.stdout, out), (result.stderr, err)):
                            if isinstance(expected, re.Pattern):
                                self.assertIsNotNone(expected.fullmatch(said), said)
                            else:
                                self.assertEqual(said, expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
