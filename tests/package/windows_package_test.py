"""Checks of what a Windows user downloads, the portable zip and the installer, as that user
meets them: the zip's files and their line ends; each executable's machine, subsystem, imported
DLLs, version, icon and manifest, read from the file itself; then the installer run silently in
a fresh Wine prefix, the installed files, Start-menu shortcuts and Apps & features entry, both
programs started from their shortcuts under the X server in DISPLAY and ended with their keys,
both asked for their help and version from a shell, and a silent uninstall after which nothing of
them is left.

Run by scripts/windows-package-test.sh: windows_package_test.py ZIP INSTALLER PREFIX, where PREFIX is
the folder for the Wine prefix (removed and made anew).
"""

import os
import re
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import installed_test  # noqa: E402
import options_test  # noqa: E402
import orbilan_test  # noqa: E402
import sinuaro_test  # noqa: E402
import winfiles  # noqa: E402
import xshot  # noqa: E402

SOURCE = os.path.join(HERE, "..", "..")
PROGRAMS = ("orbilan", "sinuaro")
TEXT_FILES = ("README.txt", "LICENSE.txt")
ZIP_FILES = {"orbilan.exe", "sinuaro.exe"} | set(TEXT_FILES)
# DLLs that every Windows 10 and 11 has; WINMM for a finer timer.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "ucrtbase.dll",
               "winmm.dll"}
INSTALL_DIR = r"C:\Program Files\orbilan and sinuaro"
START_MENU = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\orbilan-sinuaro"
TITLES = {"orbilan": orbilan_test.TITLE, "sinuaro": sinuaro_test.TITLE}
# The colours that show a program has drawn its first picture: the cities; the walls and the
# player's disc, which appears once the maze is carved.
FIRST_PICTURE = {"orbilan": {orbilan_test.YELLOW},
                 "sinuaro": {sinuaro_test.RED, sinuaro_test.WHITE}}
# Keys that end a round with Esc: orbilan's any key for the tour, then Esc; sinuaro's Esc to
# give up the walk, then after the trace a key and Esc.
ENDING_KEYS = {"orbilan": ["Escape", "Escape"], "sinuaro": ["Escape", "Escape", "Escape"]}
# The colours each icon must show, as the menu icons do.
ICON_COLOURS = installed_test.Icons.COLOURS

ZIP = INSTALLER = PREFIX = None


def desktop_field(program, field):
    path = os.path.join(SOURCE, "packaging", f"{program}.desktop")
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(field + "="):
                return line.rstrip("\n")[len(field) + 1:]
    raise ValueError(f"{path} has no {field}")


def zip_member(name):
    with zipfile.ZipFile(ZIP) as z:
        return z.read(name)


class Wine:
    """A Wine prefix of the test's own: Wine's diagnostics off, no offer to install its .NET or
    HTML engines, and no menu entries or icons written into the user's desktop."""

    def __init__(self, prefix):
        self.prefix = os.path.abspath(prefix)
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")

    def create(self):
        shutil.rmtree(self.prefix, ignore_errors=True)
        result = self.run(["wineboot", "-i"], timeout=300)
        if result.returncode != 0:
            raise RuntimeError(f"wineboot -i failed: {result.stderr}")

    def run(self, argv, timeout=120):
        """Runs a Wine command (wine, wineboot, wineserver) in the prefix to its end."""
        return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def start(self, argv):
        return xshot.Program(["wine"] + argv, env=self.env)

    def stop(self):
        """Ends every process of the prefix, the Wine server with them."""
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)

    def path(self, windows_path):
        """Where a path on drive C lies on this machine."""
        drive, _, rest = windows_path.partition(":\\")
        assert drive.upper() == "C", windows_path
        return os.path.join(self.prefix, "drive_c", *rest.split("\\"))

    def files(self):
        """Every file and folder of drive C, relative to it."""
        root = os.path.join(self.prefix, "drive_c")
        found = set()
        for folder, folders, files in os.walk(root):
            for name in folders + files:
                found.add(os.path.relpath(os.path.join(folder, name), root))
        return found

    def registry_values(self, key):
        """The values of a registry key as {name: text as reg shows it}; None when there is no
        such key."""
        result = self.run(["wine", "reg", "query", key])
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            m = re.match(r"^    (\S.*?)    (REG_\w+)    (.*)$", line)
            if m:
                values[m.group(1)] = m.group(3)
        return values

    def registry_subkeys(self, key):
        result = self.run(["wine", "reg", "query", key])
        return {line.strip() for line in result.stdout.splitlines()
                if line.strip().upper().startswith(key.upper() + "\\")}


class Zip(unittest.TestCase):
    def test_holds_the_programs_and_their_texts_and_nothing_else(self):
        with zipfile.ZipFile(ZIP) as z:
            names = [info.filename for info in z.infolist()]
            self.assertIsNone(z.testzip())
        self.assertEqual(sorted(names), sorted(ZIP_FILES))

    def test_text_files_have_windows_line_ends(self):
        for name in TEXT_FILES:
            with self.subTest(name=name):
                text = zip_member(name)
                self.assertTrue(text.endswith(b"\r\n"))
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "a line ends in LF only")
                self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), "a lone CR")
                text.decode("ascii")  # what every editor shows the same

    def test_readme_and_licence_say_what_they_must(self):
        readme = zip_member("README.txt").decode("ascii")
        self.assertIn(installed_test.project_version(), readme.splitlines()[0])
        for words in ("orbilan.exe", "sinuaro.exe", "Esc", "Exit codes"):
            self.assertIn(words, readme)
        licence = zip_member("LICENSE.txt").decode("ascii")
        self.assertTrue(licence.startswith("Copyright (c) "))
        self.assertIn("Permission is hereby granted, free of charge", licence)


class Executables(unittest.TestCase):
    """Both executables as the zip holds them, read as Windows reads them."""

    @classmethod
    def setUpClass(cls):
        cls.files = {program: winfiles.PeFile(zip_member(f"{program}.exe"))
                     for program in PROGRAMS}

    def test_are_64_bit_windows_programs_without_a_console(self):
        for program, pe in self.files.items():
            with self.subTest(program=program):
                self.assertEqual((pe.machine, pe.magic), (winfiles.MACHINE_AMD64, 0x20B))
                self.assertEqual(pe.subsystem, winfiles.SUBSYSTEM_WINDOWS_GUI)

    def test_import_only_dlls_every_windows_has(self):
        for program, pe in self.files.items():
            with self.subTest(program=program):
                dlls = {name.lower() for name in pe.imports()}
                others = {name for name in dlls
                          if name not in SYSTEM_DLLS and not name.startswith("api-ms-win-crt-")}
                self.assertEqual(others, set(), f"imports {sorted(dlls)}")
                self.assertLessEqual({"kernel32.dll", "user32.dll", "gdi32.dll"}, dlls)

    def test_carry_their_version(self):
        version = installed_test.project_version()
        numbers = tuple(int(n) for n in version.split(".")) + (0,) * (4 - version.count(".") - 1)
        publishers = set()
        for program, pe in self.files.items():
            with self.subTest(program=program):
                versions = winfiles.resources_of_type(pe.resources(), winfiles.RT_VERSION)
                self.assertEqual(list(versions), [1])
                file_version, product_version, strings = winfiles.version_info(versions[1])
                self.assertEqual((file_version, product_version), (numbers, numbers))
                self.assertEqual(strings["ProductName"], "orbilan and sinuaro")
                self.assertEqual(strings["ProductVersion"], version)
                self.assertEqual(strings["FileVersion"], version)
                self.assertEqual(strings["OriginalFilename"], f"{program}.exe")
                self.assertIn(desktop_field(program, "Name"), strings["FileDescription"])
                publishers.add(strings["CompanyName"])
        self.assertEqual(len(publishers), 1, "the two programs name different publishers")

    def test_carry_their_pictures_as_icon_at_every_size(self):
        for program, pe in self.files.items():
            resources = pe.resources()
            groups = winfiles.resources_of_type(resources, winfiles.RT_GROUP_ICON)
            icons = winfiles.resources_of_type(resources, winfiles.RT_ICON)
            # The first group is the one Explorer and the window show.
            self.assertEqual(list(groups), [1], program)
            entries = winfiles.icon_group(groups[1])
            self.assertEqual(sorted((w, h) for w, h, _, _ in entries),
                             [(16, 16), (32, 32), (48, 48), (256, 256)], program)
            for width, height, bits, icon_id in entries:
                with self.subTest(program=program, size=width):
                    self.assertEqual(bits, 32)
                    self.assertIn(icon_id, icons)
                    image = icons[icon_id]
                    if image.startswith(xshot.PNG_SIGNATURE):
                        size = installed_test.png_pixels(image)
                    else:
                        size = winfiles.icon_bitmap_pixels(image)
                    self.assertEqual(size[:2], (width, height))
                    pixels = size[2]
                    for colour in ICON_COLOURS[program] + [(0, 0, 0)]:
                        self.assertIn(colour + (255,), pixels)
                    self.assertTrue(any(a < 255 for *_, a in pixels), "no rounded corner")

    def test_carry_a_manifest_for_sharp_pixels_as_the_user_who_starts_them(self):
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
              "compat": "urn:schemas-microsoft-com:compatibility.v1",
              "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
        windows_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
        for program, pe in self.files.items():
            with self.subTest(program=program):
                manifests = winfiles.resources_of_type(pe.resources(), winfiles.RT_MANIFEST)
                # Resource 1 is the one Windows reads when it starts a program.
                self.assertEqual(list(manifests), [1])
                root = ElementTree.fromstring(manifests[1])
                level = root.find(".//v3:requestedExecutionLevel", ns)
                self.assertEqual(level.get("level"), "asInvoker")
                awareness = root.find(".//ws2016:dpiAwareness", ns).text
                self.assertEqual(awareness.replace(" ", "").split(",")[0], "PerMonitorV2")
                self.assertEqual(root.find(".//ws2005:dpiAware", ns).text, "true/pm")
                systems = {os_.get("Id") for os_ in root.findall(".//compat:supportedOS", ns)}
                self.assertIn(windows_10, systems)


class Installer(unittest.TestCase):
    """The installer in a fresh Wine prefix: installed silently, looked at, both programs started
    from the Start menu, then removed silently by the command Apps & features would use."""

    wine = None

    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DISPLAY"):
            raise RuntimeError("the installer's test needs an X server in DISPLAY")
        cls.wine = Wine(PREFIX)
        cls.wine.create()
        cls.files_before = cls.wine.files()
        cls.entries_before = cls.wine.registry_subkeys(os.path.dirname(UNINSTALL_KEY))
        cls.install_result = cls.wine.run(["wine", INSTALLER, "/S"])

    @classmethod
    def tearDownClass(cls):
        if cls.wine is not None:
            cls.wine.stop()

    def test_1_is_a_64_bit_installer_that_installs_silently(self):
        with open(INSTALLER, "rb") as f:
            self.assertEqual(winfiles.PeFile(f.read()).machine, winfiles.MACHINE_AMD64)
        self.assertEqual(self.install_result.returncode, 0, self.install_result.stderr)

    def test_2_puts_the_zips_files_and_its_uninstaller_in_program_files(self):
        folder = self.wine.path(INSTALL_DIR)
        self.assertEqual(sorted(os.listdir(folder)), sorted(ZIP_FILES | {"uninstall.exe"}))
        for name in ZIP_FILES:
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), zip_member(name), f"{name} differs from the zip's")

    def test_3_adds_a_start_menu_shortcut_with_its_icon_for_each_program(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                name = desktop_field(program, "Name")
                with open(self.wine.path(rf"{START_MENU}\{name}.lnk"), "rb") as f:
                    link = winfiles.shell_link(f.read())
                exe = rf"{INSTALL_DIR}\{program}.exe"
                self.assertEqual(link["target"], exe)
                self.assertEqual((link["icon"], link["icon_index"]), (exe, 0))
                self.assertEqual(link["description"], desktop_field(program, "Comment"))

    def test_4_registers_its_uninstaller_in_apps_and_features(self):
        values = self.wine.registry_values(UNINSTALL_KEY)
        self.assertIsNotNone(values, "no uninstall entry")
        with open(self.wine.path(rf"{INSTALL_DIR}\sinuaro.exe"), "rb") as f:
            pe = winfiles.PeFile(f.read())
        versions = winfiles.resources_of_type(pe.resources(), winfiles.RT_VERSION)
        _, _, strings = winfiles.version_info(versions[1])
        self.assertEqual(values["DisplayName"], "orbilan and sinuaro")
        self.assertEqual(values["DisplayVersion"], installed_test.project_version())
        self.assertEqual(values["Publisher"], strings["CompanyName"])
        self.assertEqual(values["InstallLocation"], INSTALL_DIR)
        self.assertEqual(values["DisplayIcon"], rf"{INSTALL_DIR}\sinuaro.exe,0")
        self.assertEqual(values["UninstallString"], rf'"{INSTALL_DIR}\uninstall.exe"')
        self.assertEqual(values["QuietUninstallString"], rf'"{INSTALL_DIR}\uninstall.exe" /S')
        folder = self.wine.path(INSTALL_DIR)
        size = sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))
        self.assertAlmostEqual(int(values["EstimatedSize"], 16), size / 1024, delta=2)

    def test_5_starts_both_programs_from_their_shortcuts_and_they_end_with_their_keys(self):
        xshot.connection()  # kept open: the server never resets between the two programs
        for program in PROGRAMS:
            with self.subTest(program=program):
                link = rf"{START_MENU}\{desktop_field(program, 'Name')}.lnk"
                started = self.wine.start(["start", "/wait", link])
                self.addCleanup(started.stop)
                wid = xshot.find_window(TITLES[program], timeout=60)
                self.assertIsNotNone(wid, f"no window titled {TITLES[program]}")
                exe = rf"{INSTALL_DIR}\{program}.exe"
                self.assertIn(exe, running_windows_programs(),
                              "the shortcut started some other program")
                self.assertTrue(xshot.wait_until(
                    lambda: FIRST_PICTURE[program] <= xshot.colours_in(xshot.screenshot(wid))),
                    "the first picture did not appear")
                xshot.send_keys(wid, ENDING_KEYS[program])
                self.assertEqual(started.wait(60), 0, started.stderr())
                # Wine reports the exit code before the process has quite gone; the uninstaller
                # must not find it running.
                self.assertTrue(xshot.wait_until(lambda: xshot.map_state(wid) is None
                                                 and exe not in running_windows_programs()),
                                "the program's window or process stayed")

    def test_5a_installed_programs_answer_a_shell_with_their_help_version_and_mistakes(self):
        # From a Unix shell, as a terminal under Wine starts them: the answers come on the
        # shell's own standard output and error, and need no display.
        env = {k: v for k, v in self.wine.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for program in PROGRAMS:
            exe = rf"{INSTALL_DIR}\{program}.exe"
            for arguments, code, out, err in (
                    (["--help"], 0, options_test.help_pattern(program), ""),
                    (["--version"], 0,
                     options_test.version_pattern(program, installed_test.project_version()), ""),
                    (["--speed", "3"], 64, "", options_test.mistake_pattern(program))):
                with self.subTest(program=program, arguments=" ".join(arguments)):
                    result = subprocess.run(["wine", exe] + arguments, env=env,
                                            stdin=subprocess.DEVNULL, capture_output=True,
                                            text=True, timeout=120)
                    self.assertEqual(result.returncode, code, result.stderr)
                    for said, expected in ((result.stdout, out), (result.stderr, err)):
                        if isinstance(expected, re.Pattern):
                            self.assertIsNotNone(expected.fullmatch(said), said)
                        else:
                            self.assertEqual(said, expected)

    def test_6_uninstalls_silently_and_leaves_nothing_behind(self):
        values = self.wine.registry_values(UNINSTALL_KEY)
        m = re.fullmatch(r'"([^"]+)" (.*)', values["QuietUninstallString"])
        result = self.wine.run(["wine", m.group(1)] + m.group(2).split())
        self.assertEqual(result.returncode, 0, result.stderr)
        # The uninstaller runs on from a copy of itself in the temporary folder.
        links = [self.wine.path(rf"{START_MENU}\{desktop_field(p, 'Name')}.lnk")
                 for p in PROGRAMS]
        self.assertTrue(xshot.wait_until(lambda: not os.path.exists(self.wine.path(INSTALL_DIR))
                                         and not any(map(os.path.exists, links))),
                        "the uninstaller left files")
        self.assertTrue(xshot.wait_until(
            lambda: self.wine.registry_values(UNINSTALL_KEY) is None), "the uninstall entry stayed")
        # Once it has ended, only its copy is left, which Windows deletes at the next restart;
        # after that, drive C holds what it held before the install.
        self.wine.run(["wineserver", "-w"])
        left = self.wine.files() - self.files_before
        self.assertEqual({path for path in left
                          if not re.fullmatch(r"users/[^/]+/Temp/~nsu\w*\.tmp(/\w+\.exe)?", path)},
                         set())
        self.assertEqual(self.wine.run(["wineboot", "-r"]).returncode, 0)
        self.assertEqual(self.wine.files() - self.files_before, set())
        self.assertEqual(self.wine.registry_subkeys(os.path.dirname(UNINSTALL_KEY)),
                         self.entries_before)


def running_windows_programs():
    """The Windows paths of the programs running under Wine, as their command lines show them."""
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and re.match(rb"^[A-Za-z]:\\", argv[0]):
            found.add(argv[0].decode("utf-8", "replace"))
    return found


def load_tests(loader, tests, pattern):
    """The installer's steps in their order: install, look, start, uninstall."""
    suite = unittest.TestSuite()
    for case in (Zip, Executables, Installer):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: windows_package_test.py ZIP INSTALLER PREFIX [unittest options]")
    ZIP, INSTALLER, PREFIX = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
