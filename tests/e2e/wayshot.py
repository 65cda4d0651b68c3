"""The Wayland side of the window tests, as xshot.py is the X side: a headless sway session of the
tests' own (no XWayland, no input devices, software rendering), its windows as sway lists them,
screenshots through grim and keys through wtype. Pictures are xshot.Image; processes are
xshot.Program.

It judges nothing a picture shows; the tests that import it do.
"""

import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

import xshot

# sway refuses to run as root; root starts it as this user, and reaches its sockets all the same.
UNPRIVILEGED_USER = "nobody"
# wtype's pause before its keys: SDL reads a virtual keyboard's modifiers only once its keymap has
# come, and a key sent sooner can reach it first.
KEY_DELAY_MS = 300

SWAY_CONFIG = """xwayland disable
output HEADLESS-1 resolution {width}x{height} scale {scale}
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
"""


def tool(argv, env, timeout=30, check=True):
    """A tool's standard output; a tool that fails raises RuntimeError with its standard error."""
    done = subprocess.run(argv, env=env, capture_output=True, timeout=timeout)
    if check and done.returncode != 0:
        raise RuntimeError(f"{argv[0]} failed ({done.returncode}): "
                           f"{done.stderr.decode('utf-8', 'replace').strip()}")
    return done.stdout


class Sway:
    """A headless sway session: one output of size (WIDTHxHEIGHT, in pixels) at scale, in a
    runtime folder of its own. env() is the environment for programs on it: its folder and
    socket, and no X display. stop() ends it and removes the folder; kill() only ends it, as a
    compositor that crashes does."""

    def __init__(self, size="1024x768", scale=1, timeout=30):
        width, height = size.split("x")
        self.folder = tempfile.mkdtemp(prefix="sway-")
        self.process = None
        try:
            with open(os.path.join(self.folder, "config"), "w") as f:
                f.write(SWAY_CONFIG.format(width=width, height=height, scale=scale))
            # The session ends with the test that started it, however that ends.
            argv = ["setpriv", "--pdeathsig", "TERM"]
            if os.geteuid() == 0:
                user = pwd.getpwnam(UNPRIVILEGED_USER)
                os.chown(self.folder, user.pw_uid, user.pw_gid)
                argv += [f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]
            argv += ["sway", "-c", os.path.join(self.folder, "config")]
            os.chmod(self.folder, 0o700)
            self._log = open(os.path.join(self.folder, "sway.log"), "w+")
            self.process = subprocess.Popen(
                argv, stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                     "XDG_RUNTIME_DIR": self.folder, "WLR_BACKENDS": "headless",
                     "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"})
            if not xshot.wait_until(lambda: self.process.poll() is not None or self._ready(),
                                    timeout, 0.05) or self.process.poll() is not None:
                raise RuntimeError(f"sway did not start: {self.log()}")
        except BaseException:
            self.stop()
            raise

    def _ready(self):
        names = os.listdir(self.folder)
        sockets = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        if not sockets or not ipc:
            return False
        self.display = sockets[0]
        self.ipc = os.path.join(self.folder, ipc[0])
        done = subprocess.run(["swaymsg", "-s", self.ipc, "-t", "get_outputs"],
                              capture_output=True, timeout=30)
        return done.returncode == 0 and json.loads(done.stdout)

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env.pop("DISPLAY", None)
        env.update(XDG_RUNTIME_DIR=self.folder, WAYLAND_DISPLAY=self.display, SWAYSOCK=self.ipc)
        return env

    def log(self):
        self._log.seek(0)
        return self._log.read()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def kill(self, sig=signal.SIGTERM):
        """Ends the compositor at once (SIGTERM: sway's own end, which closes every client's
        connection) and reaps it."""
        self.process.send_signal(sig)
        self.process.wait(30)

    def stop(self):
        if self.process is not None:
            xshot.stop_process(self.process, 10)
            self._log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# Windows, pictures and keys, on the session whose environment (Sway.env()) is given


class View:
    """A window as sway lists it: its title, process, where its picture lies on the output (in
    the compositor's units) and whether it is in full screen."""

    def __init__(self, node):
        self.id = node["id"]
        self.title = node.get("name") or ""
        self.pid = node.get("pid")
        box, inner = node["rect"], node["window_rect"]
        self.rect = (box["x"] + inner["x"], box["y"] + inner["y"], inner["width"],
                     inner["height"])
        self.full_screen = node.get("fullscreen_mode", 0) != 0
        self.focused = node.get("focused", False)


def outputs(env):
    return json.loads(tool(["swaymsg", "-t", "get_outputs"], env))


def views(env):
    """Every window on the session."""
    found = []

    def walk(node):
        if node.get("pid") is not None and node.get("type") in ("con", "floating_con"):
            found.append(View(node))
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(json.loads(tool(["swaymsg", "-t", "get_tree"], env)))
    return found


def find_view(env, title, pid=None, timeout=30):
    """The window titled title (of process pid, when given) once it is shown and has the focus,
    so that keys reach it; None when that does not come in time."""
    deadline = time.monotonic() + timeout
    while True:
        for view in views(env):
            if view.title == title and (pid is None or view.pid == pid) and view.focused and \
                    view.rect[2] > 0 and view.rect[3] > 0:
                return view
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def view_by_id(env, view_id):
    """The window with sway's id view_id as it is now; None when it is gone."""
    return next((v for v in views(env) if v.id == view_id), None)


def screenshot(env, rect=None):
    """The output's picture in its own pixels, or the part of it under rect (x, y, width,
    height in the compositor's units): at scale 2 a window 800 wide gives 1600 pixels."""
    argv = ["grim", "-t", "ppm"]
    if rect is not None:
        argv += ["-g", f"{rect[0]},{rect[1]} {rect[2]}x{rect[3]}"]
    data = tool(argv + ["-"], env)
    return xshot.decode_ppm(data)


def type_key(env, key, modifiers=()):
    """One key press and release (an X keysym name: Right, Escape, F11, Pause, x, H) with
    modifiers held around it (ctrl, shift, alt), through a virtual keyboard of its own. wtype
    looks a key's name up regardless of case, so a single character is typed as that character,
    which keeps its case."""
    argv = ["wtype", "-s", str(KEY_DELAY_MS)]
    for modifier in modifiers:
        argv += ["-M", modifier]
    argv += ["--", key] if len(key) == 1 and not modifiers else ["-k", key]
    for modifier in reversed(modifiers):
        argv += ["-m", modifier]
    tool(argv, env)


def request_close(env, view_id):
    """The compositor asks the window to close, as its close binding does."""
    tool(["swaymsg", f"[con_id={view_id}]", "kill"], env)
