#!/usr/bin/env python3
"""The Wine runner (cmake/wine-run.sh) on a prefix of the test's own: runners started together on
a new prefix all finish, the prefix is set up once, every program's exit status comes back, and
no Wine process that outlives a runner keeps its output or the lock open. Each wait is for the
runner's output to end, which is what CTest waits for too.

WINE_RUNNER is the runner, EXIT_STATUS the Windows program that ends with the status it is
given."""

import fcntl
import os
import shutil
import subprocess
import tempfile
import unittest

RUNNER = os.environ.get("WINE_RUNNER", "")
PROGRAM = os.environ.get("EXIT_STATUS", "")
# Long enough that the server surely outlives every check below; the test ends it itself.
LINGER = "600"


class WineRunner(unittest.TestCase):
    def setUp(self):
        if not RUNNER or not PROGRAM:
            self.skipTest("WINE_RUNNER and EXIT_STATUS name the runner and its test program")
        self.folder = tempfile.mkdtemp(prefix="wine-run-test-")
        self.prefix = os.path.join(self.folder, "prefix")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINE_SERVER_LINGER=LINGER)

    def tearDown(self):
        self.stop_server()
        shutil.rmtree(self.folder, ignore_errors=True)

    def stop_server(self):
        for flag in ("-k", "-w"):
            subprocess.run(["wineserver", flag], env=self.env, capture_output=True, timeout=60)

    def start(self, status):
        return subprocess.Popen([RUNNER, self.prefix, PROGRAM, str(status)], env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def finish(self, runner):
        """The runner's exit status once its output has ended (nothing holds it open). Setting
        a prefix up takes seconds; a runner still going after minutes waits on something that
        will not come."""
        try:
            runner.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            runner.kill()
            runner.communicate()
            self.fail("the runner did not end, or its output stayed open: it waited on the "
                      "lock, or a Wine process kept its output")
        return runner.returncode

    def assert_server_running(self):
        # With a server up for the prefix this starts none and says so with status 2.
        probe = subprocess.run(["wineserver", "-p1"], env=self.env, capture_output=True,
                               timeout=60)
        self.assertEqual(probe.returncode, 2, "the Wine server had ended, so whatever it held "
                                              "open was let go by then")

    def assert_lock_free(self):
        with open(self.prefix + ".lock", "a") as lock:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                self.fail("a Wine process kept the runners' lock")

    def test_runners_together_set_a_new_prefix_up_once_and_leave_nothing_open(self):
        runners = [self.start(status) for status in (0, 5, 0)]
        self.assertEqual([self.finish(r) for r in runners], [0, 5, 0])
        self.assert_server_running()
        self.assert_lock_free()
        with open(os.path.join(self.prefix, ".set-up")) as marker:
            self.assertEqual(len(marker.read().splitlines()), 1, "set up more than once")
        # On the prefix now set up, the first program on a new server starts Wine's services.
        self.stop_server()
        self.assertEqual(self.finish(self.start(7)), 7)
        self.assert_server_running()
        self.assert_lock_free()


if __name__ == "__main__":
    unittest.main()
