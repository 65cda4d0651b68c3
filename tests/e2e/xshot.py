"""Helpers for end-to-end tests of programs in a real X window: start a program and read its
output, find its window by title, type real keys, take screenshots with xwd and compare them.

Python standard library only, plus the X tools xdotool, xwd, xwininfo and xprop. No image
library: xwd's format is parsed here, PNG is written here with zlib. The window manager is
optional; where one matters (minimising, activating) the helpers fall back to plain X requests.
"""

import ctypes
import ctypes.util
import os
import queue
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

X_TOOLS = ("xdotool", "xwd", "xwininfo", "xprop")
# The name the window backend gives its thread.
WINDOW_THREAD = "window"
# Longer than any timed wait of a window thread with nothing left to do (it presents at most
# every 16 ms): a program that stays blocked this long is waiting for something from outside.
IDLE_AT_LEAST = 0.05

# A test started in the background by a shell without job control inherits an ignored SIGINT,
# and so would every program it starts. With a handler of our own here, exec gives the programs
# the default action back, as they have when started from a terminal.
signal.signal(signal.SIGINT, signal.default_int_handler)


def missing_tools():
    """The X tools the helpers need that are not on PATH."""
    return [tool for tool in X_TOOLS if shutil.which(tool) is None]


def require_display(test_case):
    """Fails the test (not skips it) when there is no display or a tool is missing: a window
    test that silently does not run would hide a broken test set-up."""
    if not os.environ.get("DISPLAY"):
        test_case.fail("DISPLAY is not set: window tests need an X server (for example Xvfb)")
    tools = missing_tools()
    if tools:
        test_case.fail("missing X tools: " + " ".join(tools))


# ---------------------------------------------------------------------------------------------
# Programs


class Program:
    """A program under test, its standard output read line by line on a thread of its own and its
    standard error kept in a file, so that neither pipe can fill up and stall it."""

    def __init__(self, argv, env=None):
        self.argv = list(argv)
        self._lines = queue.Queue()
        self.output = []
        self._stderr = tempfile.TemporaryFile()
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            self.argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=self._stderr, env=env, text=True, bufsize=1)
        self.pid = self.process.pid
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            self._lines.put(line.rstrip("\n"))
        self._lines.put(None)

    def next_line(self, timeout):
        """The next line of output, or None when the program ended or nothing came in time."""
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            return None
        if line is not None:
            self.output.append(line)
        return line

    def wait_for_line(self, wanted, timeout=30):
        """Reads lines until one equals wanted (or matches it, when it is a compiled pattern);
        returns that line, or None on timeout or end of output."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            line = self.next_line(left)
            if line is None:
                return None
            if (wanted.fullmatch(line) if isinstance(wanted, re.Pattern) else line == wanted):
                return line

    def read_lines(self, count, timeout=30):
        """The next count lines (fewer when the time runs out or the output ends)."""
        deadline = time.monotonic() + timeout
        lines = []
        while len(lines) < count:
            left = deadline - time.monotonic()
            line = self.next_line(left) if left > 0 else None
            if line is None:
                break
            lines.append(line)
        return lines

    def wait(self, timeout=20):
        """The exit code, or None when the program is still running after timeout seconds. A
        program killed by a signal gives the negative signal number."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def running(self):
        return self.process.poll() is None

    def stderr(self):
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", "replace")

    def cpu_seconds(self):
        """User plus system CPU time used so far, from /proc."""
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_rss_kb(self):
        """Peak resident memory so far (VmHWM), in kB; read while the program runs."""
        return status_number(self.pid, "VmHWM")

    def resident_kb(self):
        """Resident memory now (VmRSS), in kB."""
        return status_number(self.pid, "VmRSS")

    def main_thread_wakeups(self):
        """How often the program's main thread has blocked so far; it changes once something
        (a key, for a program waiting in ReadKey) has woken it."""
        return status_number(self.pid, "voluntary_ctxt_switches")

    def main_thread(self):
        """The main thread's state letter, how often it has blocked so far, and the CPU time it
        has used, in nanoseconds."""
        task = f"/proc/{self.pid}/task/{self.pid}"
        with open(f"{task}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open(f"{task}/schedstat") as f:
            cpu = int(f.read().split()[0])
        return state, status_number(f"{self.pid}/task/{self.pid}", "voluntary_ctxt_switches"), cpu

    def parked(self, timeout=30):
        """Waits until the main thread is blocked and has not woken for IDLE_AT_LEAST seconds,
        longer than any sleep of the pacing (a display frame); returns its main_thread() then,
        or None when that does not come in time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            before = self.main_thread()
            time.sleep(IDLE_AT_LEAST)
            after = self.main_thread()
            if before[0] == "S" and after == before:
                return after
        return None

    def activity(self):
        """The state of the main thread and of the window thread: for each, its state letter
        ("S" while blocked, "R" while it runs or may run) and how often it has blocked so far.
        None when the program has ended or has no window thread (before its window opens or
        after it closed). Other threads, such as a sanitizer's own, are left out."""
        states = {}
        try:
            for tid in os.listdir(f"/proc/{self.pid}/task"):
                with open(f"/proc/{self.pid}/task/{tid}/comm") as f:
                    name = f.read().strip()
                if int(tid) != self.pid and name != WINDOW_THREAD:
                    continue
                with open(f"/proc/{self.pid}/task/{tid}/stat") as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
                states[int(tid)] = (state, status_number(f"{self.pid}/task/{tid}",
                                                         "voluntary_ctxt_switches"))
        except (FileNotFoundError, ProcessLookupError):
            return None
        if self.pid not in states or len(states) < 2 or not self.running():
            return None
        return states

    def stop(self):
        """Ends the program if it still runs (SIGTERM, then SIGKILL) and reaps it."""
        if self.running():
            self.process.send_signal(signal.SIGTERM)
            if self.wait(5) is None:
                self.process.kill()
                self.wait(5)
        self._reader.join(5)
        self.process.stdout.close()
        self._stderr.close()


# ---------------------------------------------------------------------------------------------
# Windows and keys


def status_number(pid, field):
    """The number after "field:" in /proc/PID/status (the main thread's, for the counters; pid
    may also be "PID/task/TID" for another thread's), or None when there is no such line."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return None


def assert_no_window(test_case, argv, env, name):
    """Runs argv where no window can open and checks that it says so in one line of standard
    error that starts with name, exits with code 2 and goes no further (nothing on standard
    output)."""
    line = re.compile(re.escape(name) + r": cannot open the graphics window: \S.*\n")
    program = Program(argv, env=env)
    code = program.wait(30)
    stderr = program.stderr()
    out = program.read_lines(1, timeout=2)
    program.stop()
    test_case.assertEqual(code, 2, stderr)
    test_case.assertTrue(line.fullmatch(stderr), f"not one line: {stderr!r}")
    test_case.assertEqual(out, [], "it went on after InitGraph")


def _run(argv, timeout=30, check=True):
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=timeout)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr}")
    return result


def search_windows(title, pid=None):
    """Ids of the windows whose name is exactly title (and that belong to pid, when given)."""
    argv = ["xdotool", "search"]
    if pid is not None:
        argv += ["--all", "--pid", str(pid)]
    argv += ["--name", "^" + re.escape(title) + "$"]
    result = _run(argv, check=False)
    return [int(line) for line in result.stdout.split()]


def find_window(title, pid=None, timeout=30):
    """The id of the viewable window titled title (of pid, when given); None if none shows up in
    time."""
    deadline = time.monotonic() + timeout
    while True:
        for wid in search_windows(title, pid):
            if map_state(wid) == "IsViewable":
                return wid
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def window_info(wid):
    """xwininfo's fields as a dict ("Width", "Absolute upper-left X", "Map State", ...); empty
    when the window no longer exists."""
    target = ["-root"] if wid == "root" else ["-id", str(wid)]
    result = _run(["xwininfo"] + target, check=False)
    info = {}
    for line in result.stdout.splitlines():
        key, sep, value = line.strip().partition(":")
        if sep:
            info[key.strip()] = value.strip()
    return info


def geometry(wid):
    """The window's top left corner on the screen and its size, as (x, y, width, height)."""
    info = window_info(wid)
    return tuple(int(info[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                        "Height"))


def map_state(wid):
    """"IsViewable", "IsUnviewable", "IsUnMapped", or None when the window is gone."""
    return window_info(wid).get("Map State")


def wait_for_map_state(wid, states, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if map_state(wid) in states:
            return True
        time.sleep(0.05)
    return False


def screen_size():
    info = window_info("root")
    return int(info["Width"]), int(info["Height"])


def window_manager_running():
    """Whether a window manager runs: the root names a check window, and that window exists (a
    window manager that was stopped may leave the name behind)."""
    text = _run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout
    m = re.search(r"window id # (0x[0-9a-f]+)", text)
    return bool(m) and _run(["xwininfo", "-id", m.group(1)], check=False).returncode == 0


def size_hints(wid):
    """The window's WM_NORMAL_HINTS minimum and maximum sizes as ((w, h), (w, h)), None where
    a size is not given."""
    text = _run(["xprop", "-id", str(wid), "WM_NORMAL_HINTS"], check=False).stdout

    def size(kind):
        m = re.search(rf"program specified {kind} size: (\d+) by (\d+)", text)
        return (int(m.group(1)), int(m.group(2))) if m else None

    return size("minimum"), size("maximum")


def focus(wid):
    """Gives the window the keyboard focus: through the window manager when there is one,
    directly otherwise."""
    if window_manager_running():
        if _run(["xdotool", "windowactivate", "--sync", str(wid)], check=False).returncode == 0:
            return
    _run(["xdotool", "windowfocus", "--sync", str(wid)])


def send_keys(wid, keys, delay_ms=40):
    """Types keys (xdotool key names such as "Up", "ctrl+Up", "shift+h", "Escape") into the
    window as real key presses from the X server, the way a person types them."""
    focus(wid)
    _run(["xdotool", "key", "--delay", str(delay_ms)] + list(keys), timeout=60)


def minimize(wid):
    """Minimises the window and waits until it is no longer viewable. Without a window manager,
    which would iconify it by unmapping it, or with one that does not, it is unmapped directly."""
    if window_manager_running():
        _run(["xdotool", "windowminimize", str(wid)], check=False)
        if wait_for_map_state(wid, ("IsUnMapped", "IsUnviewable")):
            return
    _run(["xdotool", "windowunmap", "--sync", str(wid)])


def restore(wid):
    """Maps a minimised window again and waits until it is viewable."""
    _run(["xdotool", "windowmap", "--sync", str(wid)], check=False)
    if window_manager_running():
        _run(["xdotool", "windowactivate", str(wid)], check=False)
    return wait_for_map_state(wid, ("IsViewable",))


def kill_client(wid):
    """Cuts the X connection of the program that owns the window, as a lost display would."""
    _run(["xdotool", "windowkill", str(wid)])


class DisplayHold:
    """A connection of the test's own to the X server, kept open until close(). An X server
    without -noreset (Xvfb's default) resets itself whenever its last client leaves and refuses
    connections for that moment, so a program started right after another one ended can find no
    display; while this connection stays open the server never sees its last client leave."""

    def __init__(self, timeout=30):
        self._xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self._xlib.XOpenDisplay.restype = ctypes.c_void_p
        self._xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # The previous test's last client may just have left: wait out the reset.
        deadline = time.monotonic() + timeout
        self._display = self._xlib.XOpenDisplay(None)
        while not self._display and time.monotonic() < deadline:
            time.sleep(0.05)
            self._display = self._xlib.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display")

    def close(self):
        if self._display:
            self._xlib.XCloseDisplay(self._display)
            self._display = None


class ProgramCase(unittest.TestCase):
    """A test of real programs in windows: the display is held open for the whole test, and
    every program started with start_program() is stopped after it."""

    # Generous: under ThreadSanitizer a window takes seconds to open.
    START_TIMEOUT = 30

    def setUp(self):
        require_display(self)
        # Tests start one program after another has ended.
        self.addCleanup(DisplayHold().close)
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()

    def start_program(self, argv, title, env=None):
        """Starts a program and finds its window; returns both."""
        program = Program(argv, env=env)
        self.programs.append(program)
        wid = find_window(title, program.pid, self.START_TIMEOUT)
        self.assertIsNotNone(wid, f"no viewable window titled {title!r}; "
                                  f"stderr: {program.stderr()}")
        return program, wid

    def settle(self, program, wid, since=None, timeout=60):
        """The picture once the program waits for a key and the window shows all it drew (see
        idle_picture). With since (main_thread_wakeups() before a key was sent), only after the
        key has woken it."""
        shot = idle_picture(program, wid, since, timeout)
        self.assertTrue(program.running(), f"the program ended: {program.stderr()}")
        self.assertIsNotNone(shot, f"the program did not come to wait for a key in {timeout} s")
        return shot

    def act(self, program, wid, action, *arguments):
        """Does action (typing keys, a close request) and returns the picture it leads to."""
        since = program.main_thread_wakeups()
        action(wid, *arguments)
        return self.settle(program, wid, since)

    def keys(self, program, wid, *keys):
        return self.act(program, wid, send_keys, list(keys))

    def assert_ended(self, program, wid):
        """The program has ended with exit code 0, its window gone and nothing written."""
        self.assertEqual(program.wait(30), 0, program.stderr())
        self.assertIsNone(map_state(wid), "the window outlived the program")
        self.assertEqual(program.read_lines(1, timeout=1) + program.output, [],
                         "the program wrote to standard output")
        self.assertEqual(program.stderr(), "")


def build_sanitizers():
    """The sanitizers the programs under test were built with, as the build tells the window
    tests in SANITIZERS ("address,undefined", "thread", or empty for none); None when nobody
    told (a test started by hand)."""
    value = os.environ.get("SANITIZERS")
    return None if value is None else {name for name in value.split(",") if name}


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def request_close(wid):
    """Sends the window the close request a window manager sends when its close box is clicked
    (WM_PROTOCOLS / WM_DELETE_WINDOW), with or without a window manager running."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        event = _XEvent()
        message = event.xclient
        message.type = 33  # ClientMessage
        message.window = wid
        message.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        # With an empty event mask the event goes to the client that created the window.
        xlib.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


# ---------------------------------------------------------------------------------------------
# Pictures


class Image:
    """An RGB picture: width, height and 3 bytes per pixel, row by row from the top."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError("pixel data does not match the size")
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def __eq__(self, other):
        return (isinstance(other, Image) and (self.width, self.height, self.rgb) ==
                (other.width, other.height, other.rgb))

    def differences(self, other, limit=10):
        """How many pixels differ, and the first few as (x, y, ours, theirs)."""
        if (self.width, self.height) != (other.width, other.height):
            return -1, [("size", (self.width, self.height), (other.width, other.height))]
        count, first = 0, []
        a, b = self.rgb, other.rgb
        for i in range(0, len(a), 3):
            if a[i:i + 3] != b[i:i + 3]:
                count += 1
                if len(first) < limit:
                    p = i // 3
                    first.append((p % self.width, p // self.width, tuple(a[i:i + 3]),
                                  tuple(b[i:i + 3])))
        return count, first


def parse_xwd(data):
    """An Image from the bytes of an xwd dump (X Window Dump, file version 7)."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, _pixmap_format, _depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _bitmap_pad, bits_per_pixel, bytes_per_line, visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _colormap_entries, ncolors,
     *_window) = fields
    if version != 7:
        raise ValueError(f"unknown xwd version {version}")
    colormap = {}
    offset = header_size
    for _ in range(ncolors):
        pixel, red, green, blue = struct.unpack(">IHHH", data[offset:offset + 10])
        colormap[pixel] = (red >> 8, green >> 8, blue >> 8)
        offset += 12
    pixels = data[offset:offset + bytes_per_line * height]
    bytes_per_pixel = bits_per_pixel // 8
    out = bytearray(width * height * 3)
    true_colour = visual_class in (4, 5)  # TrueColor, DirectColor
    if (true_colour and bits_per_pixel == 32 and byte_order == 0 and
            (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF)):
        # The usual 24-bit screen, in bulk.
        for y in range(height):
            row = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
            line = bytearray(width * 3)
            line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
            out[y * width * 3:(y + 1) * width * 3] = line
        return Image(width, height, out)
    if bits_per_pixel % 8:
        raise ValueError(f"unsupported xwd pixel size {bits_per_pixel}")
    endian = "little" if byte_order == 0 else "big"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        return ((value & mask) >> shift) * 255 // top if top else 0

    for y in range(height):
        for x in range(width):
            i = y * bytes_per_line + x * bytes_per_pixel
            value = int.from_bytes(pixels[i:i + bytes_per_pixel], endian)
            if true_colour:
                rgb = (channel(value, red_mask), channel(value, green_mask),
                       channel(value, blue_mask))
            else:
                rgb = colormap.get(value, (0, 0, 0))
            out[(y * width + x) * 3:(y * width + x) * 3 + 3] = bytes(rgb)
    return Image(width, height, out)


def screenshot(wid):
    """What the window shows now, taken from the X server with xwd."""
    result = subprocess.run(["xwd", "-id", str(wid), "-silent"], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=20)
    if result.returncode != 0:
        raise RuntimeError(f"xwd failed: {result.stderr.decode(errors='replace')}")
    return parse_xwd(result.stdout)


def read_ppm(path):
    """An Image from a binary PPM (P6, maximum value 255)."""
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        raise ValueError(f"{path} is not an 8-bit binary PPM")
    width, height = int(m.group(1)), int(m.group(2))
    return Image(width, height, data[m.end():m.end() + width * height * 3])


def write_png(image, path):
    """Writes an Image as an 8-bit RGB PNG."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    stride = image.width * 3
    raw = b"".join(b"\x00" + image.rgb[y * stride:(y + 1) * stride]
                   for y in range(image.height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def wait_for_picture(wid, expected, timeout=30):
    """Takes screenshots until the window shows expected; returns (True, shot) when it does,
    (False, last shot) when the time runs out."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            shot = screenshot(wid)
        except RuntimeError:
            # A window manager that restores or raises a window may unmap and map it again on
            # its way, and the server reads no window that is not viewable (BadMatch): not yet
            # shown, as far as this wait goes.
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)
            continue
        if shot == expected:
            return True, shot
        if time.monotonic() > deadline:
            return False, shot
        time.sleep(0.1)


def idle_picture(program, wid, since=None, timeout=60):
    """The picture once the program waits for a key and its window shows all it drew; None when
    that does not come in time or the program ends. Waiting means: the main thread and the window
    thread both blocked, and neither woken, while two screenshots taken one after the other came
    out the same and at least IDLE_AT_LEAST seconds went by. Each screenshot is a round trip to
    the X server, so whatever the program had sent it before (drawing, keys, the wake-up of its
    window thread) has been dealt with by the second one. With since (main_thread_wakeups()
    before a key was sent), only once the key has woken the main thread."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        before = program.activity()
        if before is None:
            if not program.running():
                return None
        elif all(state == "S" for state, _ in before.values()) and \
                (since is None or before[program.pid][1] != since):
            began = time.monotonic()
            try:
                first, second = screenshot(wid), screenshot(wid)
            except RuntimeError:
                if not program.running():
                    return None
                raise
            left = IDLE_AT_LEAST - (time.monotonic() - began)
            if left > 0:
                time.sleep(left)
            if first == second and program.activity() == before:
                return second
        time.sleep(0.01)
    return None


def scaled(image, scale, width=None, height=None):
    """image with each pixel a square of scale x scale pixels, as a window shows it at that
    scale, centred on black in width x height (by default exactly its own size)."""
    wide, high = image.width * scale, image.height * scale
    width, height = width or wide, height or high
    left, top = (width - wide) // 2, (height - high) // 2
    out = bytearray(width * height * 3)
    for y in range(image.height):
        row = image.rgb[y * image.width * 3:(y + 1) * image.width * 3]
        big = bytearray(wide * 3)
        for copy in range(scale):
            for channel in range(3):
                big[copy * 3 + channel::3 * scale] = row[channel::3]
        for copy in range(scale):
            start = ((top + y * scale + copy) * width + left) * 3
            out[start:start + wide * 3] = big
    return Image(width, height, out)


def black_picture(width=800, height=600):
    """A picture all in black, as a window shows it before anything is drawn."""
    return Image(width, height, bytes(width * height * 3))


def colour_positions(image, colours):
    """The (x, y) of every pixel that has one of the given colours, by colour."""
    found = {colour: [] for colour in colours}
    wanted = {bytes(colour): found[colour] for colour in colours}
    rgb, width = image.rgb, image.width
    for i in range(0, len(rgb), 3):
        hit = wanted.get(rgb[i:i + 3])
        if hit is not None:
            p = i // 3
            hit.append((p % width, p // width))
    return found


def colours_in(image):
    """The set of colours the picture uses."""
    rgb = image.rgb
    return set(zip(rgb[0::3], rgb[1::3], rgb[2::3]))


def explain_mismatch(shot, expected, name):
    """A message for a failed picture comparison; both pictures are kept as PNG files in a
    temporary folder so that a person can look at them."""
    count, first = shot.differences(expected)
    folder = tempfile.mkdtemp(prefix="e2e-")
    write_png(shot, os.path.join(folder, name + "-window.png"))
    write_png(expected, os.path.join(folder, name + "-expected.png"))
    return f"{count} pixels differ, first (x, y, window, expected): {first}; pictures in {folder}"
