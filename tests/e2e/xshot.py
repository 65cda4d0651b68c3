"""The one helper of everything that drives the programs in real X windows: the window tests, the
package test, the README's pictures and the benchmark. It starts an X server of its own (Xvfb),
runs a program and reads its output, threads, CPU and memory, stops it, finds its window, types
real keys and turns the mouse wheel through XTest, reads the window's picture (XGetImage), its
title and its DAMAGE events back, and reads and writes PNG files.

Python's standard library and Xlib through ctypes only: no image library and no X tools. It
judges nothing a picture shows; the tests and the benchmark that import it do. Run as
`xshot.py xvfb`, it serves scripts/lib.sh an X server (see serve_xvfb).
"""

import collections
import ctypes
import os
import queue
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

# The name the window backend gives its thread.
WINDOW_THREAD = "window"
# The pace of the drawing at the normal speed, and the display frame, at most one present in each.
DRAWING_CALLS_PER_SECOND = 20000
FRAME_TIME = 1 / 60
# Longer than any timed wait of a window thread with nothing left to do (it presents at most
# every 16 ms): a program that stays blocked this long is waiting for something from outside.
IDLE_AT_LEAST = 0.05

# A test started in the background by a shell without job control inherits an ignored SIGINT,
# and so would every program it starts. With a handler of our own here, exec gives the programs
# the default action back, as they have when started from a terminal.
signal.signal(signal.SIGINT, signal.default_int_handler)


def require_display(test_case):
    """Fails the test (not skips it) when there is no display: a window test that silently does
    not run would hide a broken test set-up."""
    if not os.environ.get("DISPLAY"):
        test_case.fail("DISPLAY is not set: window tests need an X server (for example Xvfb)")


def wait_until(condition, timeout=60, step=0.1):
    """Whether condition() came true within timeout seconds, asked every step seconds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(step)
    return True


# ---------------------------------------------------------------------------------------------
# Processes


def stop_process(process, grace=5):
    """Ends a process (a subprocess.Popen) that still runs: SIGTERM, then SIGKILL when it has not
    ended within grace seconds; reaps it either way and returns its exit code (minus the signal's
    number when a signal ended it)."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(grace)
    return process.returncode


def status_number(pid, field):
    """The number after "field:" in /proc/PID/status (the main thread's, for the counters; pid
    may also be "PID/task/TID" for another thread's), or None when there is no such line."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return None


def cpu_seconds(pid):
    """The CPU time the process's threads have used so far, summed from /proc's schedstat, which
    the scheduler keeps in nanoseconds. /proc/PID/stat counts in clock ticks of 10 ms, as coarse
    as a waiting program's whole use. Threads that have ended no longer count."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except (FileNotFoundError, ProcessLookupError):
        return 0.0
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def wakeups(pid):
    """How often the process's threads have been switched out so far, blocking or not (the
    scheduler's voluntary and involuntary context switches, summed over /proc/PID/task): each is
    a wake-up, a thread that ran and then stopped. Threads that have ended no longer count."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except (FileNotFoundError, ProcessLookupError):
        return 0
    for tid in tasks:
        try:
            total += sum(status_number(f"{pid}/task/{tid}", field) or 0
                         for field in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"))
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


class Program:
    """A program under test, its standard output read line by line on a thread of its own and its
    standard error kept in a file, so that neither pipe can fill up and stall it. window_thread
    names the thread that keeps its window besides the main one (the window backend's), None for
    a program with one thread."""

    def __init__(self, argv, env=None, window_thread=WINDOW_THREAD):
        self.argv = list(argv)
        self.window_thread = window_thread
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
        return cpu_seconds(self.pid)

    def wakeups(self):
        return wakeups(self.pid)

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
        """The state of the main thread and of the window thread (where the program has one):
        for each, its state letter ("S" while blocked, "R" while it runs or may run) and how often
        it has blocked so far. None when the program has ended or has no window thread yet (before
        its window opens or after it closed). Other threads, such as a sanitizer's own, are left
        out."""
        states = {}
        try:
            for tid in os.listdir(f"/proc/{self.pid}/task"):
                with open(f"/proc/{self.pid}/task/{tid}/comm") as f:
                    name = f.read().strip()
                if int(tid) != self.pid and name != self.window_thread:
                    continue
                with open(f"/proc/{self.pid}/task/{tid}/stat") as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
                states[int(tid)] = (state, status_number(f"{self.pid}/task/{tid}",
                                                         "voluntary_ctxt_switches"))
        except (FileNotFoundError, ProcessLookupError):
            return None
        threads = 1 if self.window_thread is None else 2
        if self.pid not in states or len(states) < threads or not self.running():
            return None
        return states

    def end(self, grace=5):
        """Ends the program if it still runs (see stop_process); its output stays readable."""
        stop_process(self.process, grace)

    def stop(self):
        """Ends the program if it still runs and lets go of its output."""
        self.end()
        self._reader.join(5)
        self.process.stdout.close()
        self._stderr.close()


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


def build_sanitizers():
    """The sanitizers the programs under test were built with, as the build tells the window
    tests in SANITIZERS ("address,undefined", "thread", or empty for none); None when nobody
    told (a test started by hand)."""
    value = os.environ.get("SANITIZERS")
    return None if value is None else {name for name in value.split(",") if name}


# ---------------------------------------------------------------------------------------------
# Xlib, XTest and DAMAGE through ctypes


class _XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class _XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong), ("area", _XRectangle),
                ("geometry", _XRectangle)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _XMapEvent),
                ("xclient", _XClientMessageEvent), ("xdamage", _XDamageNotifyEvent),
                ("pad", ctypes.c_long * 24)]


class _XImage(ctypes.Structure):
    # The leading fields only; Xlib allocates the structure and XDestroyImage frees it.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XSizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("min_width", ctypes.c_int), ("min_height", ctypes.c_int),
                ("max_width", ctypes.c_int), ("max_height", ctypes.c_int),
                ("width_inc", ctypes.c_int), ("height_inc", ctypes.c_int),
                ("min_aspect", ctypes.c_int * 2), ("max_aspect", ctypes.c_int * 2),
                ("base_width", ctypes.c_int), ("base_height", ctypes.c_int),
                ("win_gravity", ctypes.c_int)]


_D, _W = ctypes.c_void_p, ctypes.c_ulong
_PROTOTYPES = {
    "libX11.so.6": [
        ("XInitThreads", ctypes.c_int, []),
        ("XOpenDisplay", ctypes.c_void_p, [ctypes.c_char_p]),
        ("XCloseDisplay", ctypes.c_int, [_D]),
        ("XDefaultRootWindow", _W, [_D]),
        ("XDefaultScreen", ctypes.c_int, [_D]),
        ("XDisplayWidth", ctypes.c_int, [_D, ctypes.c_int]),
        ("XDisplayHeight", ctypes.c_int, [_D, ctypes.c_int]),
        ("XSelectInput", ctypes.c_int, [_D, _W, ctypes.c_long]),
        ("XSync", ctypes.c_int, [_D, ctypes.c_int]),
        ("XFlush", ctypes.c_int, [_D]),
        ("XPending", ctypes.c_int, [_D]),
        ("XNextEvent", ctypes.c_int, [_D, ctypes.POINTER(_XEvent)]),
        ("XConnectionNumber", ctypes.c_int, [_D]),
        ("XFetchName", ctypes.c_int, [_D, _W, ctypes.POINTER(ctypes.c_void_p)]),
        ("XFree", ctypes.c_int, [ctypes.c_void_p]),
        ("XQueryTree", ctypes.c_int,
         [_D, _W, ctypes.POINTER(_W), ctypes.POINTER(_W), ctypes.POINTER(ctypes.POINTER(_W)),
          ctypes.POINTER(ctypes.c_uint)]),
        ("XGetWindowAttributes", ctypes.c_int, [_D, _W, ctypes.POINTER(_XWindowAttributes)]),
        ("XTranslateCoordinates", ctypes.c_int,
         [_D, _W, _W, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
          ctypes.POINTER(ctypes.c_int), ctypes.POINTER(_W)]),
        ("XGetImage", ctypes.POINTER(_XImage),
         [_D, _W, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
          ctypes.c_int]),
        ("XDestroyImage", ctypes.c_int, [ctypes.POINTER(_XImage)]),
        ("XInternAtom", ctypes.c_ulong, [_D, ctypes.c_char_p, ctypes.c_int]),
        ("XGetWindowProperty", ctypes.c_int,
         [_D, _W, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
          ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
          ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
          ctypes.POINTER(ctypes.c_void_p)]),
        ("XGetWMNormalHints", ctypes.c_int,
         [_D, _W, ctypes.POINTER(_XSizeHints), ctypes.POINTER(ctypes.c_long)]),
        ("XSendEvent", ctypes.c_int, [_D, _W, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(_XEvent)]),
        ("XSetInputFocus", ctypes.c_int, [_D, _W, ctypes.c_int, ctypes.c_ulong]),
        ("XGetInputFocus", ctypes.c_int, [_D, ctypes.POINTER(_W), ctypes.POINTER(ctypes.c_int)]),
        ("XStringToKeysym", ctypes.c_ulong, [ctypes.c_char_p]),
        ("XKeysymToKeycode", ctypes.c_ubyte, [_D, ctypes.c_ulong]),
        ("XMapWindow", ctypes.c_int, [_D, _W]),
        ("XUnmapWindow", ctypes.c_int, [_D, _W]),
        ("XIconifyWindow", ctypes.c_int, [_D, _W, ctypes.c_int]),
        ("XKillClient", ctypes.c_int, [_D, ctypes.c_ulong]),
    ],
    "libXtst.so.6": [
        ("XTestFakeKeyEvent", ctypes.c_int, [_D, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]),
        ("XTestFakeButtonEvent", ctypes.c_int,
         [_D, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]),
        ("XTestFakeMotionEvent", ctypes.c_int,
         [_D, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]),
    ],
    "libXdamage.so.1": [
        ("XDamageQueryExtension", ctypes.c_int,
         [_D, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]),
        ("XDamageCreate", ctypes.c_ulong, [_D, _W, ctypes.c_int]),
        ("XDamageDestroy", ctypes.c_int, [_D, ctypes.c_ulong]),
    ],
}

MAP_NOTIFY, CLIENT_MESSAGE = 19, 33
SUBSTRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_REDIRECT_MASK = 1 << 19, 1 << 20
Z_PIXMAP, ALL_PLANES = 2, ctypes.c_ulong(-1).value
IS_UNMAPPED, IS_UNVIEWABLE, IS_VIEWABLE = 0, 1, 2
REVERT_TO_PARENT, CURRENT_TIME = 2, 0
XA_WINDOW = 33
DAMAGE_REPORT_RAW_RECTANGLES = 0
P_MIN_SIZE, P_MAX_SIZE = 1 << 4, 1 << 5
# xdotool's names of the modifiers, as the tests write chords ("ctrl+Up").
MODIFIERS = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L", "super": "Super_L",
             "meta": "Meta_L"}

_x = None
# A window can be gone by the time it is asked about; Xlib's default handler would end the
# process for that, so an error only makes the call fail.
_ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda _display, _error: 0)


def _load():
    """The X libraries with the prototypes used here, loaded at the first connection."""
    global _x
    if _x is None:
        functions = {}
        for library, prototypes in _PROTOTYPES.items():
            loaded = ctypes.CDLL(library)
            for name, restype, argtypes in prototypes:
                function = getattr(loaded, name)
                function.restype, function.argtypes = restype, argtypes
                functions[name] = function
            if library == "libX11.so.6":
                # Before any other call: the typing thread has a connection of its own.
                functions["XInitThreads"]()
                loaded.XSetErrorHandler.argtypes = [type(_ignore_errors)]
                loaded.XSetErrorHandler(_ignore_errors)
        _x = collections.namedtuple("Xlib", functions)(**functions)
    return _x


class _Connection:
    """One connection to an X server: its root window, and the windows it has seen mapped."""

    def __init__(self, name, timeout=30):
        x = _load()
        # An X server without -noreset resets itself whenever its last client leaves (the
        # previous test's program, say) and refuses connections for that moment: wait it out.
        deadline = time.monotonic() + timeout
        self.d = x.XOpenDisplay(name.encode())
        while not self.d and time.monotonic() < deadline:
            time.sleep(0.05)
            self.d = x.XOpenDisplay(name.encode())
        if not self.d:
            raise RuntimeError(f"cannot open the X display {name}")
        self.name = name
        self.root = x.XDefaultRootWindow(self.d)
        self.mapped = {}
        self.damage_event = None
        x.XSelectInput(self.d, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self.d, 0)

    def close(self):
        _x.XCloseDisplay(self.d)


_connections = {}


def connection():
    """The connection to the X server in DISPLAY, opened at the first call and kept open: while
    it is, the server never sees its last client leave, so it never resets between one program
    and the next."""
    name = os.environ.get("DISPLAY")
    if not name:
        raise RuntimeError("DISPLAY is not set")
    if name not in _connections:
        _connections[name] = _Connection(name)
    return _connections[name]


def disconnect(name):
    """Closes the kept connection to the display name, if there is one; before that X server is
    killed, since Xlib ends the process when a connection it still uses breaks."""
    held = _connections.pop(name, None)
    if held is not None:
        held.close()


Update = collections.namedtuple("Update", "seen timestamp x y width height")


def _drain(c):
    """Reads every event that has come: the windows mapped, each noted with the moment it was
    read, and the DAMAGE events as Updates (seen: the moment here; timestamp: the server's
    milliseconds; the rectangle that changed)."""
    x = _x
    event, mapped, updates = _XEvent(), [], []
    while x.XPending(c.d):
        x.XNextEvent(c.d, ctypes.byref(event))
        now = time.monotonic()
        if event.type == MAP_NOTIFY:
            c.mapped[event.xmap.window] = now
            mapped.append(event.xmap.window)
        elif c.damage_event is not None and event.type == c.damage_event:
            area = event.xdamage.area
            updates.append(Update(now, event.xdamage.timestamp, area.x, area.y, area.width,
                                  area.height))
    return mapped, updates


def _wait_for_events(c, seconds):
    select.select([_x.XConnectionNumber(c.d)], [], [], seconds)


def _atom(c, name):
    return _x.XInternAtom(c.d, name.encode(), 0)


def _cardinals(c, window, name):
    """A property of 32-bit items (a CARDINAL or WINDOW list) as numbers; None when unset."""
    kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if _x.XGetWindowProperty(c.d, window, _atom(c, name), 0, 1024, 0, 0, ctypes.byref(kind),
                             ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                             ctypes.byref(data)) != 0 or not data:
        return None
    try:
        # Xlib hands over 32-bit items as C longs.
        return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value]) \
            if size.value == 32 else None
    finally:
        _x.XFree(data)


def _text(c, window, name):
    """A text property (8-bit items) as its bytes; None when unset."""
    kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if _x.XGetWindowProperty(c.d, window, _atom(c, name), 0, 1024, 0, 0, ctypes.byref(kind),
                             ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                             ctypes.byref(data)) != 0 or not data:
        return None
    try:
        return ctypes.string_at(data, count.value) if size.value == 8 else None
    finally:
        _x.XFree(data)


def _name(c, window):
    """The window's title as a window manager shows it: _NET_WM_NAME, always UTF-8, where the
    window has one (Wine writes WM_NAME in the locale's encoding, which may not hold a title's
    every character), else WM_NAME."""
    kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if _x.XGetWindowProperty(c.d, window, _atom(c, "_NET_WM_NAME"), 0, 1024, 0,
                             _atom(c, "UTF8_STRING"), ctypes.byref(kind), ctypes.byref(size),
                             ctypes.byref(count), ctypes.byref(after),
                             ctypes.byref(data)) == 0 and data:
        try:
            if size.value == 8:
                return ctypes.string_at(data, count.value).decode(errors="replace")
        finally:
            _x.XFree(data)
    name = ctypes.c_void_p()
    if not _x.XFetchName(c.d, window, ctypes.byref(name)) or not name:
        return None
    try:
        return ctypes.string_at(name).decode(errors="replace")
    finally:
        _x.XFree(name)


def _children(c, window):
    root, parent, children, count = _W(), _W(), ctypes.POINTER(_W)(), ctypes.c_uint()
    if not _x.XQueryTree(c.d, window, ctypes.byref(root), ctypes.byref(parent),
                         ctypes.byref(children), ctypes.byref(count)):
        return []
    try:
        return children[:count.value]
    finally:
        if children:
            _x.XFree(children)


def _attributes(c, window):
    attributes = _XWindowAttributes()
    if not _x.XGetWindowAttributes(c.d, window, ctypes.byref(attributes)):
        return None
    return attributes


def _is_window(c, window, title, pid):
    """Whether the window is titled title (in WM_NAME, or in _NET_WM_NAME for titles beyond
    ASCII, which WM_NAME may hold in another encoding) and belongs to pid, when given."""
    if _name(c, window) != title:
        utf8 = _text(c, window, "_NET_WM_NAME")
        if utf8 is None or utf8.decode(errors="replace") != title:
            return False
    return pid is None or _cardinals(c, window, "_NET_WM_PID") == [pid]


# ---------------------------------------------------------------------------------------------
# Windows


def search_windows(title, pid=None):
    """Ids of the windows whose name is exactly title (and that belong to pid, when given),
    mapped or not, anywhere below the root."""
    c = connection()
    found, todo = [], [c.root]
    while todo:
        for child in _children(c, todo.pop()):
            todo.append(child)
            if _is_window(c, child, title, pid):
                found.append(child)
    return found


def find_window(title, pid=None, timeout=30):
    """The id of the viewable window titled title (of pid, when given) once there is one; None if
    none shows up in time. It listens for windows being mapped and answers the moment its window
    is, noting that moment for map_time. Without pid it asks the server one thing once the map
    is in (the window's name): a program draws its first picture right then, and a request
    waits behind it. A window manager maps a frame around the window instead, and the frame's
    windows are looked at then; every half second all windows are, in case one was missed."""
    c = connection()
    deadline = time.monotonic() + timeout
    looked = None
    while True:
        mapped, _ = _drain(c)
        for window in mapped:
            found = _sought(c, window, title, pid)
            if found is not None:
                return found
        now = time.monotonic()
        if looked is None or now - looked >= 0.5:
            looked = now
            for window in search_windows(title, pid):
                if map_state(window) == "IsViewable":
                    _drain(c)  # its MapNotify, if it came while the windows were looked at
                    return window
        if now > deadline:
            return None
        _wait_for_events(c, 0.05)


def _sought(c, mapped, title, pid):
    """The window sought, when it is the one just mapped or, once viewable, one of its own (in a
    window manager's frame); else None."""
    if _is_window(c, mapped, title, pid):
        return mapped
    todo = _children(c, mapped)
    while todo:
        window = todo.pop()
        if _is_window(c, window, title, pid) and map_state(window) == "IsViewable":
            return window
        todo += _children(c, window)
    return None


def map_time(wid):
    """The moment (time.monotonic) the window's MapNotify was read, None where it came before
    the connection listened or to a window manager's frame instead."""
    return connection().mapped.get(wid)


def map_state(wid):
    """"IsViewable", "IsUnviewable", "IsUnMapped", or None when the window is gone."""
    attributes = _attributes(connection(), wid)
    if attributes is None:
        return None
    return {IS_UNMAPPED: "IsUnMapped", IS_UNVIEWABLE: "IsUnviewable",
            IS_VIEWABLE: "IsViewable"}[attributes.map_state]


def wait_for_map_state(wid, states, timeout=20):
    return wait_until(lambda: map_state(wid) in states, timeout, 0.05)


Geometry = collections.namedtuple("Geometry", "x y width height")


def geometry(wid):
    """The window's top left corner on the screen (its border's, as xwininfo's "Absolute
    upper-left") and its size; None when it is gone."""
    c = connection()
    attributes = _attributes(c, wid)
    x, y, child = ctypes.c_int(), ctypes.c_int(), _W()
    if attributes is None or not _x.XTranslateCoordinates(
            c.d, wid, c.root, -attributes.border_width, -attributes.border_width,
            ctypes.byref(x), ctypes.byref(y), ctypes.byref(child)):
        return None
    return Geometry(x.value, y.value, attributes.width, attributes.height)


def screen_size():
    c = connection()
    screen = _x.XDefaultScreen(c.d)
    return _x.XDisplayWidth(c.d, screen), _x.XDisplayHeight(c.d, screen)


def size_hints(wid):
    """The window's WM_NORMAL_HINTS minimum and maximum sizes as ((w, h), (w, h)), None where
    a size is not given."""
    c = connection()
    hints, supplied = _XSizeHints(), ctypes.c_long()
    if not _x.XGetWMNormalHints(c.d, wid, ctypes.byref(hints), ctypes.byref(supplied)):
        return None, None
    return ((hints.min_width, hints.min_height) if hints.flags & P_MIN_SIZE else None,
            (hints.max_width, hints.max_height) if hints.flags & P_MAX_SIZE else None)


def title(wid):
    """The window's title as a window manager shows it: _NET_WM_NAME, in UTF-8, which holds any
    character, where the window has it, else WM_NAME (which a program may write in another
    encoding for a title beyond ASCII); None when it has neither."""
    c = connection()
    utf8 = _text(c, wid, "_NET_WM_NAME")
    return utf8.decode(errors="replace") if utf8 is not None else _name(c, wid)


def window_manager_running():
    """Whether a window manager runs: the root names a check window, and that window exists (a
    window manager that was stopped may leave the name behind)."""
    c = connection()
    check = _cardinals(c, c.root, "_NET_SUPPORTING_WM_CHECK")
    return bool(check) and _attributes(c, check[0]) is not None


def _client_message(c, to, window, kind, data, mask):
    event = _XEvent()
    message = event.xclient
    message.type = CLIENT_MESSAGE
    message.window = window
    message.message_type = _atom(c, kind)
    message.format = 32
    for i, value in enumerate(data):
        message.data[i] = value
    _x.XSendEvent(c.d, to, 0, mask, ctypes.byref(event))
    _x.XSync(c.d, 0)


def _activate(c, wid):
    """Asks the window manager to activate the window, as a pager does."""
    _client_message(c, c.root, wid, "_NET_ACTIVE_WINDOW", [2, CURRENT_TIME, 0],
                    SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK)


def _focused(c):
    window, revert = _W(), ctypes.c_int()
    _x.XGetInputFocus(c.d, ctypes.byref(window), ctypes.byref(revert))
    return window.value


def focus(wid, timeout=10):
    """Gives the window the keyboard focus and waits until it has it: through the window manager
    when there is one, directly when there is none or it does not oblige."""
    c = connection()
    if window_manager_running():
        _activate(c, wid)
        if wait_until(lambda: _focused(c) == wid, timeout, 0.02):
            return
    _x.XSetInputFocus(c.d, wid, REVERT_TO_PARENT, CURRENT_TIME)
    if not wait_until(lambda: _focused(c) == wid, timeout, 0.02):
        raise RuntimeError(f"the window {wid:#x} does not take the keyboard focus")


def _keycodes(c, key):
    codes = []
    for name in key.split("+"):
        keysym = _x.XStringToKeysym(MODIFIERS.get(name, name).encode())
        code = _x.XKeysymToKeycode(c.d, keysym) if keysym else 0
        if not code:
            raise ValueError(f"no key {name!r} on the X server's keyboard")
        codes.append(code)
    return codes


def _key_events(c, codes, down):
    for code in codes if down else reversed(codes):
        _x.XTestFakeKeyEvent(c.d, code, 1 if down else 0, 0)
    _x.XFlush(c.d)


def press(keys, delay_ms=40, c=None):
    """Types keys into whichever window has the focus, as real key presses from the X server
    (XTest), delay_ms from one key to the next. A key is an X key name ("Up", "Escape", "space",
    "h", "KP_Enter"), or a chord of them joined by "+" ("ctrl+Up", "shift+h"): names of keys,
    not characters, so shift+h types H."""
    c = c or connection()
    for key in keys:
        codes = _keycodes(c, key)
        _key_events(c, codes, True)
        if delay_ms:
            time.sleep(delay_ms / 2000)
        _key_events(c, codes, False)
        if delay_ms:
            time.sleep(delay_ms / 2000)


def send_keys(wid, keys, delay_ms=40):
    """Gives the window the focus and types keys into it (see press)."""
    focus(wid)
    press(keys, delay_ms)


# X's buttons of a mouse wheel: a notch away from the user, and a notch towards.
WHEEL_AWAY, WHEEL_TOWARDS = 4, 5


def turn_wheel(wid, notches):
    """Turns the mouse wheel over the middle of the window, as real events from the X server
    (XTest): notches away from the user (up), or towards (down) when negative, each a press and
    release of its button. The pointer is moved there first and stays; the window needs no
    focus, as a wheel turns whatever lies under the pointer."""
    c = connection()
    x, y, width, height = geometry(wid)
    _x.XTestFakeMotionEvent(c.d, _x.XDefaultScreen(c.d), x + width // 2, y + height // 2, 0)
    button = WHEEL_AWAY if notches > 0 else WHEEL_TOWARDS
    for _ in range(abs(notches)):
        _x.XTestFakeButtonEvent(c.d, button, 1, 0)
        _x.XTestFakeButtonEvent(c.d, button, 0, 0)
    _x.XSync(c.d, 0)


def key_down(key):
    _key_events(connection(), _keycodes(connection(), key), True)


def key_up(key):
    _key_events(connection(), _keycodes(connection(), key), False)


class Typing:
    """Keys typed into a window on a thread and an X connection of its own, while the caller
    watches the program meanwhile; wait() for the end."""

    def __init__(self, wid, keys, delay_ms=0):
        focus(wid)
        self._display = connection().name
        self._error = None
        self._thread = threading.Thread(target=self._type, args=(list(keys), delay_ms),
                                        daemon=True)
        self._thread.start()

    def _type(self, keys, delay_ms):
        try:
            own = _Connection(self._display)
            try:
                press(keys, delay_ms, own)
            finally:
                own.close()
        except Exception as error:  # handed over to wait()
            self._error = error

    def wait(self, timeout=60):
        self._thread.join(timeout)
        if self._thread.is_alive():
            raise RuntimeError(f"typing did not end in {timeout} s")
        if self._error is not None:
            raise self._error


def minimize(wid):
    """Minimises the window and waits until it is no longer viewable. Without a window manager,
    which would iconify it by unmapping it, or with one that does not, it is unmapped directly."""
    c = connection()
    hidden = ("IsUnMapped", "IsUnviewable")
    if window_manager_running():
        _x.XIconifyWindow(c.d, wid, _x.XDefaultScreen(c.d))
        _x.XSync(c.d, 0)
        if wait_for_map_state(wid, hidden):
            return
    _x.XUnmapWindow(c.d, wid)
    _x.XSync(c.d, 0)
    if not wait_for_map_state(wid, hidden):
        raise RuntimeError(f"the window {wid:#x} stays viewable")


def restore(wid):
    """Maps a minimised window again and waits until it is viewable."""
    c = connection()
    _x.XMapWindow(c.d, wid)
    _x.XSync(c.d, 0)
    if window_manager_running():
        _activate(c, wid)
    return wait_for_map_state(wid, ("IsViewable",))


def kill_client(wid):
    """Cuts the X connection of the program that owns the window, as a lost display would."""
    c = connection()
    _x.XKillClient(c.d, wid)
    _x.XSync(c.d, 0)


def request_close(wid):
    """Sends the window the close request a window manager sends when its close box is clicked
    (WM_PROTOCOLS / WM_DELETE_WINDOW), with or without a window manager running. With an empty
    event mask the event goes to the client that created the window."""
    c = connection()
    _client_message(c, wid, wid, "WM_PROTOCOLS", [_atom(c, "WM_DELETE_WINDOW"), CURRENT_TIME],
                    0)


def watch(wid):
    """Starts reporting the window's changes as DAMAGE events, one for each rectangle drawn, to
    be read with updates(); returns the handle for unwatch()."""
    c = connection()
    if c.damage_event is None:
        event, error = ctypes.c_int(), ctypes.c_int()
        if not _x.XDamageQueryExtension(c.d, ctypes.byref(event), ctypes.byref(error)):
            raise RuntimeError("the X server has no DAMAGE extension")
        c.damage_event = event.value
    damage = _x.XDamageCreate(c.d, wid, DAMAGE_REPORT_RAW_RECTANGLES)
    _x.XSync(c.d, 0)
    return damage


def unwatch(damage):
    c = connection()
    _x.XDamageDestroy(c.d, damage)
    _x.XSync(c.d, 0)


def updates(quiet, timeout=60):
    """The watched windows' DAMAGE events (Updates) until none has come for quiet seconds;
    raises RuntimeError when they do not stop within timeout seconds."""
    c = connection()
    seen = []
    deadline = time.monotonic() + timeout
    rest_from = time.monotonic()
    while time.monotonic() < deadline:
        _, more = _drain(c)
        if more:
            seen += more
            rest_from = more[-1].seen
        if time.monotonic() - rest_from >= quiet:
            return seen
        _wait_for_events(c, 0.005)
    raise RuntimeError(f"the window did not come to rest in {timeout} s")


# ---------------------------------------------------------------------------------------------
# What a window was like when it was first shown


class _XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("override_redirect", ctypes.c_int)]


class _XConfigureEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("above", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class _XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


CREATE_NOTIFY, CONFIGURE_NOTIFY, PROPERTY_NOTIFY = 16, 22, 28
STRUCTURE_NOTIFY_MASK, PROPERTY_CHANGE_MASK = 1 << 17, 1 << 22

FirstShown = collections.namedtuple("FirstShown", "size sizes_since renamed_since")


class WindowHistory:
    """Watches every window made on the display from now on, on an X connection and a thread of
    its own, and keeps what the server reports of each, in the server's order: its sizes, its
    being mapped and its name changing. A window's look the moment it was first mapped cannot be
    read afterwards: its program may resize or rename it right after. A window made before the
    watch, or one mapped before the watch took hold of it (a program faster than this thread),
    is not told about (first_shown gives None); a test starts the program again then."""

    def __init__(self):
        self._c = _Connection(connection().name)
        self._names = {_atom(self._c, "WM_NAME"), _atom(self._c, "_NET_WM_NAME")}
        _x.XSync(self._c.d, 0)
        self._lock = threading.Lock()
        self._windows = {}  # id: None when mapped before the watch took hold, else its events
        self._stopping = False
        self._error = None
        self._questions = queue.Queue()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        c, event = self._c, _XEvent()
        try:
            while not self._stopping:
                _wait_for_events(c, 0.02)
                while _x.XPending(c.d):
                    _x.XNextEvent(c.d, ctypes.byref(event))
                    self._note(event)
                # A question waits for every event the server sent before it was asked: XSync
                # has read them all once its reply is in.
                while not self._questions.empty():
                    answered = self._questions.get()
                    _x.XSync(c.d, 0)
                    while _x.XPending(c.d):
                        _x.XNextEvent(c.d, ctypes.byref(event))
                        self._note(event)
                    answered.set()
        except Exception as error:  # handed over to the caller's next question
            self._error = error

    def _note(self, event):
        c = self._c
        if event.type == CREATE_NOTIFY:
            made = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XCreateWindowEvent)).contents
            if made.parent != c.root:
                return
            # Its own notifications from now on; what it is like at that moment is the attributes
            # read right after, since the server answers requests in order.
            _x.XSelectInput(c.d, made.window, STRUCTURE_NOTIFY_MASK | PROPERTY_CHANGE_MASK)
            attributes = _attributes(c, made.window)
            with self._lock:
                self._windows[made.window] = None if attributes is None or \
                    attributes.map_state != IS_UNMAPPED else \
                    [("size", (attributes.width, attributes.height))]
            return
        if event.type == MAP_NOTIFY and event.xmap.event == event.xmap.window:
            window, note = event.xmap.window, ("mapped",)
        elif event.type == CONFIGURE_NOTIFY:
            changed = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XConfigureEvent)).contents
            if changed.event != changed.window:
                return
            window, note = changed.window, ("size", (changed.width, changed.height))
        elif event.type == PROPERTY_NOTIFY:
            changed = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XPropertyEvent)).contents
            if changed.atom not in self._names:
                return
            window, note = changed.window, ("renamed",)
        else:
            return
        with self._lock:
            if self._windows.get(window) is not None:
                self._windows[window].append(note)

    def _caught_up(self):
        """Returns once every event the server sent before this call has been noted."""
        answered = threading.Event()
        self._questions.put(answered)
        if not answered.wait(30):
            raise self._error or RuntimeError("the window watch does not answer")

    def shown(self):
        """The ids of the windows made and mapped on the display since the watch began (a window
        manager may make windows of its own at any time, but shows none unasked)."""
        self._caught_up()
        with self._lock:
            return sorted(window for window, notes in self._windows.items()
                          if notes is None or ("mapped",) in notes)

    def first_shown(self, wid):
        """The window's size the moment it was first mapped, the sizes it has had since, and
        whether its name has changed since; None when the watch did not see that moment."""
        self._caught_up()
        with self._lock:
            notes = self._windows.get(wid)
            notes = list(notes) if notes is not None else None
        if notes is None or ("mapped",) not in notes:
            return None
        first = notes.index(("mapped",))
        size = [note[1] for note in notes[:first] if note[0] == "size"][-1]
        after = notes[first + 1:]
        return FirstShown(size, [note[1] for note in after if note[0] == "size"],
                          ("renamed",) in after)

    def stop(self):
        self._stopping = True
        self._thread.join(5)
        self._c.close()


# ---------------------------------------------------------------------------------------------
# An X server of our own


class Xvfb:
    """An X server of the caller's own (Xvfb, 24-bit, no TCP) on a free display number, which
    the server reports itself (-displayfd), its screen size given as "WIDTHxHEIGHT". It does not
    reset when its last client leaves (-noreset): a reset refuses connections for a moment, so a
    program started right after another one ended could find no display. A context manager; env
    is os.environ with its DISPLAY."""

    def __init__(self, size="1024x768", timeout=60):
        if not re.fullmatch(r"\d+x\d+", size):
            raise ValueError(f"not a screen size (WIDTHxHEIGHT): {size!r}")
        self._log = tempfile.TemporaryFile()
        read_end, write_end = os.pipe()
        try:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24",
                 "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._log)
        finally:
            os.close(write_end)
        number = b""
        try:
            deadline = time.monotonic() + timeout
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [],
                                            max(0, deadline - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    raise RuntimeError("Xvfb did not report a display: " + self.log().strip())
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.number = int(number)
        self.display = f":{self.number}"
        _server_pids[self.display] = self.server.pid
        self.env = dict(os.environ, DISPLAY=self.display)

    def log(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def kill(self):
        """Kills the server at once, as a crash would; this process's own connection to it is
        closed first."""
        disconnect(self.display)
        self.server.kill()

    def stop(self):
        disconnect(getattr(self, "display", None))
        stop_process(self.server)
        # A killed server leaves its lock file and socket behind.
        if self.server.returncode == -signal.SIGKILL and hasattr(self, "number"):
            for left in (f"/tmp/.X{self.number}-lock", f"/tmp/.X11-unix/X{self.number}"):
                try:
                    os.unlink(left)
                except FileNotFoundError:
                    pass

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def serve_xvfb(size):
    """For scripts/lib.sh: starts an Xvfb with a screen of size, prints its display (":N") as the
    one line of output, and keeps it until SIGTERM, SIGINT or SIGHUP, or until the shell that
    started it is gone."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda *_: sys.exit(0))
    try:
        server = Xvfb(size)
    except (RuntimeError, ValueError) as error:
        sys.exit(f"xshot.py: {error}")
    try:
        print(server.display, flush=True)
        server.server.wait()
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()


# ---------------------------------------------------------------------------------------------
# Tests of programs in windows


# Wheel notches (away from the user when positive) or Pause, from the normal speed, and what the
# window's title then adds to the program's name. A notch towards the user halves the speed, one
# away doubles it, from 1/1024 to 8 times; beyond either end the speed stays there. Back at the
# normal speed the title says nothing of it.
SPEED_STEPS = [(-6, " (1/64\u00d7)"), ("Pause", " (1/64\u00d7) (paused)"),
               (3, " (1/8\u00d7) (paused)"), ("Pause", " (1/8\u00d7)"), (3, ""),
               (5, " (8\u00d7)"), (-3, ""), (-12, " (1/1024\u00d7)"), (10, "")]


class ProgramCase(unittest.TestCase):
    """A test of real programs in windows: the display is held open for the whole test, and
    every program started with start_program() is stopped after it. The display is X's; a case
    on another display overrides setUp and the four methods that reach it (find_window,
    screenshot, send_keys, window_gone)."""

    # Generous: under ThreadSanitizer a window takes seconds to open.
    START_TIMEOUT = 30

    def setUp(self):
        require_display(self)
        connection()  # Tests start one program after another has ended.
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()

    def find_window(self, title, pid, timeout):
        return find_window(title, pid, timeout)

    def screenshot(self, wid):
        return screenshot(wid)

    def send_keys(self, wid, keys):
        send_keys(wid, keys)

    def window_gone(self, wid):
        return map_state(wid) is None

    def server_activity(self):
        return server_activity()

    def idle(self, program, wid, since=None, timeout=60):
        """idle_picture on this case's display: its screenshots and its server."""
        return idle_picture(program, wid, since, timeout, lambda: self.screenshot(wid),
                            self.server_activity)

    def start_program(self, argv, title, env=None):
        """Starts a program and finds its window; returns both."""
        program = Program(argv, env=env)
        self.programs.append(program)
        # Looked for a second at a time, so that a program that ends before its window shows
        # says so at once, with how it ended, instead of after the whole wait.
        deadline = time.monotonic() + self.START_TIMEOUT
        wid = None
        while wid is None and program.process.poll() is None and time.monotonic() < deadline:
            wid = self.find_window(title, program.pid, 1)
        self.assertIsNotNone(wid, f"no viewable window titled {title!r}; exit status "
                                  f"{program.process.poll()}; stderr: {program.stderr()}")
        return program, wid

    def settle(self, program, wid, since=None, timeout=60):
        """The picture once the program waits for a key and the window shows all it drew (see
        idle_picture). With since (main_thread_wakeups() before a key was sent), only after the
        key has woken it."""
        shot = self.idle(program, wid, since, timeout)
        self.assertTrue(program.running(), f"the program ended: {program.stderr()}")
        self.assertIsNotNone(shot, f"the program did not come to wait for a key in {timeout} s")
        return shot

    def act(self, program, wid, action, *arguments):
        """Does action (typing keys, a close request) and returns the picture it leads to."""
        since = program.main_thread_wakeups()
        action(wid, *arguments)
        return self.settle(program, wid, since)

    def keys(self, program, wid, *keys):
        return self.act(program, wid, self.send_keys, list(keys))

    def pause_a_growth(self, program, wid, title, shown, key, moves, grown):
        """Types key, which starts a growth after the picture shown, and Pause as soon as the
        picture changes. Checks that the title says so, that the program's thread comes to rest
        short of the grown picture and stays asleep, the picture still, while moves are typed,
        and that Pause again gives the title back. Returns the picture once the program next
        waits for a key."""
        since = program.main_thread_wakeups()
        self.send_keys(wid, [key])
        deadline = time.monotonic() + 60
        while self.screenshot(wid) == shown:
            self.assertLess(time.monotonic(), deadline, "the growth did not start")
        self.send_keys(wid, ["Pause"])
        self.assertIsNotNone(self.find_window(f"{title} (paused)", program.pid, 30),
                             "the title does not say paused")
        parked = program.parked()
        self.assertIsNotNone(parked, "the program's thread did not come to rest")
        # What it drew before it came to rest may still be on its way to the screen.
        paused = self.idle(program, wid)
        self.assertIsNotNone(paused, "the window did not come to rest while paused")
        self.assertNotEqual(paused, grown, "the growth was over before Pause")
        # Keys typed meanwhile wait: the thread stays asleep, unwoken, and the picture still.
        self.send_keys(wid, moves)
        self.assertEqual(self.screenshot(wid), paused, "the picture changed while paused")
        self.assertEqual(program.main_thread(), parked, "the program's thread woke while paused")
        self.send_keys(wid, ["Pause"])
        self.assertIsNotNone(self.find_window(title, program.pid, 30),
                             "the title is not given back")
        return self.settle(program, wid, since)

    def turn_wheel(self, wid, notches):
        turn_wheel(wid, notches)

    def title(self, wid):
        return title(wid)

    def assert_title(self, wid, wanted, timeout=30):
        """Waits until the window's title is wanted; fails, saying which it has, when it is not
        within timeout seconds."""
        if not wait_until(lambda: self.title(wid) == wanted, timeout, 0.02):
            self.fail(f"the title is {self.title(wid)!r}, not {wanted!r}")

    def wheel_while_waiting(self, program, wid, title, steps=SPEED_STEPS):
        """While the program waits for a key: turns the wheel by each step's notches (or presses
        Pause, where a step says "Pause") and checks that the title becomes title with what the
        step adds. Then checks that the program's thread was never woken, so no key reached it,
        and that the picture is the one before."""
        shot = self.settle(program, wid)
        waiting = program.main_thread_wakeups()
        for action, added in steps:
            if action == "Pause":
                self.send_keys(wid, ["Pause"])
            else:
                self.turn_wheel(wid, action)
            self.assert_title(wid, title + added)
        after = self.idle(program, wid)
        self.assertIsNotNone(after, "the program did not come back to rest")
        self.assertEqual(program.main_thread_wakeups(), waiting, "the wheel gave the program a key")
        self.assertEqual(after, shot, "the wheel changed the picture")

    def slow_growth(self, program, wid, title, key, calls_drawn, enough, grown):
        """Turns the wheel six notches towards the user (1/64 of the normal speed) while the
        program waits for key, which starts a growth, then types it. Once a picture shows enough
        drawing calls made (calls_drawn(picture), a count the picture proves at least), Pause
        stops the growth; the picture it rests at may show no more calls than a sixteenth of the
        normal speed allows from just before the key to the moment the title says paused. Six
        notches away while paused and Pause again bring back the normal speed and the title.
        Returns the picture once the program next waits for a key, which the caller compares with
        the growth at the normal speed.

        Only an upper bound on the calls in the time taken, which a slow or busy machine only
        makes easier to meet: the pace never lets a call through before its share of time, so
        at 1/64 not even a quarter of the calls allowed can come. The bound holds for the picture
        the program rests at, all it drew presented whole, and the time runs from before the key
        to after the pause took hold, so the pause's own delay and the window's lag only count
        in its favour. A sixteenth's first display frame goes at once, and the call under way
        when the pause comes is made: a frame's worth is allowed on top."""
        slow = f"{title} (1/64\u00d7)"
        self.turn_wheel(wid, -6)
        self.assert_title(wid, slow)
        since = program.main_thread_wakeups()
        start = time.monotonic()
        self.send_keys(wid, [key])
        deadline = start + 120
        while True:
            calls = calls_drawn(self.screenshot(wid))
            if calls is not None and calls >= enough:
                break
            self.assertLess(time.monotonic(), deadline, "the growth did not get far enough")
        self.send_keys(wid, ["Pause"])
        self.assert_title(wid, f"{slow} (paused)")
        paused_at = time.monotonic()
        self.assertIsNotNone(program.parked(), "the program's thread did not come to rest")
        paused = self.idle(program, wid)
        self.assertIsNotNone(paused, "the window did not come to rest while paused")
        self.assertNotEqual(paused, grown, "the growth was over before Pause")
        calls, took = calls_drawn(paused), paused_at - start
        allowed = (took + FRAME_TIME) * DRAWING_CALLS_PER_SECOND / 16
        self.assertIsNotNone(calls, "the paused picture is no growth's")
        self.assertLessEqual(calls, allowed, f"{calls} drawing calls in {took:.3f} s: faster than "
                                             f"a sixteenth of the normal speed")
        self.turn_wheel(wid, 6)
        self.assert_title(wid, f"{title} (paused)")
        self.send_keys(wid, ["Pause"])
        self.assert_title(wid, title)
        return self.settle(program, wid, since)

    def assert_ended(self, program, wid):
        """The program has ended with exit code 0, its window gone and nothing written."""
        self.assertEqual(program.wait(30), 0, program.stderr())
        self.assertTrue(self.window_gone(wid), "the window outlived the program")
        self.assertEqual(program.read_lines(1, timeout=1) + program.output, [],
                         "the program wrote to standard output")
        self.assertEqual(program.stderr(), "")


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


def _rgb(image):
    """An Image of an XImage of a TrueColor window."""
    width, height, stride = image.width, image.height, image.bytes_per_line
    pixels = ctypes.string_at(image.data, stride * height)
    masks = (image.red_mask, image.green_mask, image.blue_mask)
    out = bytearray(width * height * 3)
    if image.bits_per_pixel == 32 and image.byte_order == 0 and \
            masks == (0xFF0000, 0xFF00, 0xFF):
        # The usual 24-bit screen, in bulk.
        for y in range(height):
            row = pixels[y * stride:y * stride + width * 4]
            line = bytearray(width * 3)
            line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
            out[y * width * 3:(y + 1) * width * 3] = line
        return Image(width, height, out)
    if not all(masks) or image.bits_per_pixel % 8:
        raise ValueError(f"unsupported screen: {image.bits_per_pixel} bits a pixel, masks "
                         f"{[hex(m) for m in masks]}; the helpers read TrueColor screens")
    size = image.bits_per_pixel // 8
    endian = "little" if image.byte_order == 0 else "big"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    for y in range(height):
        for x in range(width):
            i = y * stride + x * size
            value = int.from_bytes(pixels[i:i + size], endian)
            out[(y * width + x) * 3:(y * width + x) * 3 + 3] = bytes(
                ((value & mask) >> shift) * 255 // (mask >> shift)
                for mask, shift in zip(masks, shifts))
    return Image(width, height, out)


def screenshot(wid):
    """What the window shows now, read from the X server (XGetImage); RuntimeError when it cannot
    be read (gone, not viewable, or partly off the screen)."""
    c = connection()
    attributes = _attributes(c, wid)
    image = attributes and _x.XGetImage(c.d, wid, 0, 0, attributes.width, attributes.height,
                                        ALL_PLANES, Z_PIXMAP)
    if not image:
        raise RuntimeError(f"the window {wid:#x} cannot be read")
    try:
        return _rgb(image.contents)
    finally:
        _x.XDestroyImage(image)


def read_ppm(path):
    """An Image from a binary PPM file (P6, maximum value 255)."""
    with open(path, "rb") as f:
        return decode_ppm(f.read(), path)


def decode_ppm(data, name="the picture"):
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        raise ValueError(f"{name} is not an 8-bit binary PPM")
    width, height = int(m.group(1)), int(m.group(2))
    return Image(width, height, data[m.end():m.end() + width * height * 3])


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def write_png(image, path):
    """Writes an Image as an 8-bit RGB PNG."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    stride = image.width * 3
    raw = b"".join(b"\x00" + image.rgb[y * stride:(y + 1) * stride]
                   for y in range(image.height))
    with open(path, "wb") as f:
        f.write(PNG_SIGNATURE)
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def _unfilter(raw, width, height, size):
    """The pixel rows of PNG image data, each row's filter (none, sub, up, average, Paeth)
    undone; size is the bytes of a pixel."""
    stride = width * size
    out, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) *
                                                         (stride + 1)])
        if kind > 4:
            raise ValueError(f"row {y} has an unknown filter {kind}")
        for i in range(stride if kind else 0):
            left = row[i - size] if i >= size else 0
            up, corner = previous[i], previous[i - size] if i >= size else 0
            if kind == 1:
                guess = left
            elif kind == 2:
                guess = up
            elif kind == 3:
                guess = (left + up) // 2
            else:
                p = left + up - corner
                guess = min((abs(p - left), 0, left), (abs(p - up), 1, up),
                            (abs(p - corner), 2, corner))[2]
            row[i] = (row[i] + guess) & 0xFF
        out += row
        previous = row
    return bytes(out)


def read_png(path):
    with open(path, "rb") as f:
        return decode_png(f.read())


def decode_png(data):
    """The picture of an 8-bit RGB or RGBA PNG without interlacing and its alpha, one byte a
    pixel (None for RGB), every chunk's CRC checked; ValueError for anything else."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("no PNG signature")
    at, idat, header, kinds = 8, b"", None, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"bad CRC in chunk {kind!r}")
        kinds.append(kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND":
        raise ValueError(f"chunks out of order: {kinds}")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError(f"not 8-bit RGB or RGBA without interlacing: {header}")
    size = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    if len(raw) != (width * size + 1) * height:
        raise ValueError("image data of the wrong length")
    pixels = _unfilter(raw, width, height, size)
    if size == 3:
        return Image(width, height, pixels), None
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = pixels[0::4], pixels[1::4], pixels[2::4]
    return Image(width, height, rgb), pixels[3::4]


def wait_for_picture(wid, expected, timeout=30):
    """Takes screenshots until the window shows expected; returns (True, shot) when it does,
    (False, last shot) when the time runs out."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            shot = screenshot(wid)
        except RuntimeError:
            # A window manager that restores or raises a window may unmap and map it again on
            # its way, and the server reads no window that is not viewable: not yet shown, as far
            # as this wait goes.
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)
            continue
        if shot == expected:
            return True, shot
        if time.monotonic() > deadline:
            return False, shot
        time.sleep(0.1)


_server_pids = {}


def _server_pid():
    """The process id of the X server in DISPLAY (the one listening on its socket), None where
    it cannot be found (a server of another user, or on another machine)."""
    name = os.environ.get("DISPLAY", "")
    if name not in _server_pids:
        _server_pids[name] = None
        m = re.fullmatch(r"[^:]*:(\d+)(\.\d+)?", name)
        paths = {f"/tmp/.X11-unix/X{m.group(1)}", f"@/tmp/.X11-unix/X{m.group(1)}"} if m else set()
        listening = set()
        with open("/proc/net/unix") as f:
            next(f)
            for fields in (line.split() for line in f):
                # Flags 00010000: a listening socket.
                if len(fields) >= 8 and fields[7] in paths and fields[3] == "00010000":
                    listening.add(f"socket:[{fields[6]}]")
        for pid in (p for p in os.listdir("/proc") if p.isdigit() and listening):
            try:
                if any(os.readlink(f"/proc/{pid}/fd/{fd}") in listening
                       for fd in os.listdir(f"/proc/{pid}/fd")):
                    _server_pids[name] = int(pid)
                    break
            except OSError:
                continue
    return _server_pids[name]


def process_activity(pid):
    """A process's state letter and how often its main thread has blocked so far; None once it
    has ended."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state, status_number(pid, "voluntary_ctxt_switches")
    except (FileNotFoundError, ProcessLookupError):
        return None


def server_activity():
    """The X server's process_activity; None where the server's process is not known here. A
    server that stays blocked and unwoken has nothing left to do for any client."""
    pid = _server_pid()
    return None if pid is None else process_activity(pid)


def idle_picture(program, wid, since=None, timeout=60, shoot=None, server=server_activity):
    """The picture once the program waits for a key and its window shows all it drew; None when
    that does not come in time or the program ends. Waiting means: the main thread, the window
    thread and the display server all blocked, and none of them woken, for IDLE_AT_LEAST
    seconds, and then two screenshots taken one after the other came out the same, with the
    program's threads still unwoken. The server's part matters on a busy machine: threads
    blocked on a server that has not yet got to their requests look just as idle as threads
    waiting for a key. With since (main_thread_wakeups() before a key was sent), only once the
    key has woken the main thread. shoot() takes the screenshots and server() gives the display
    server's process_activity (None where unknown) where the window is not an X window."""
    shoot = shoot or (lambda: screenshot(wid))
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        before, quiet = program.activity(), server()
        if before is None:
            if not program.running():
                return None
        elif all(state == "S" for state, _ in before.values()) and \
                (since is None or before[program.pid][1] != since) and \
                (quiet is None or quiet[0] == "S"):
            time.sleep(IDLE_AT_LEAST)
            if program.activity() == before and server() == quiet:
                try:
                    first, second = shoot(), shoot()
                except RuntimeError:
                    if not program.running():
                        return None
                    raise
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


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3) or sys.argv[1] != "xvfb":
        sys.exit("usage: xshot.py xvfb [WIDTHxHEIGHT]")
    serve_xvfb(sys.argv[2] if len(sys.argv) == 3 else "1024x768")
