"""Process tests of how build/sgpt waits: a console session whose terminal
goes away (with SIGHUP ignored, as under nohup) ends at once as a lost
carrier instead of spinning, wherever it was waiting; and a door left
waiting at the menu sleeps."""

import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_program import feed_screen_until  # noqa: E402
from terminal_screen import TerminalScreen  # noqa: E402

BUILD = os.environ.get("SGPT_BUILD_DIR", "build")
PROGRAM = os.path.abspath(os.path.join(BUILD, "sgpt"))
SOURCE = os.environ.get("SGPT_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(
                            os.path.abspath(__file__)))))
MENU_PROMPT = "Enter your selection ==> "
MORE_PROMPT = "More: (Enter) or (C)ontinue, or (N)onstop?"
TIMEOUT = 30


class DoorIgnoringHangUp:
    """sgpt LOCAL at a pseudo-terminal of its own, started with SIGHUP
    ignored, read through a screen model."""

    def __init__(self, directory):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            os.chdir(directory)
            env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8", LINES="25",
                       COLUMNS="80")
            os.execve(PROGRAM, [PROGRAM, "LOCAL"], env)
        self.screen = TerminalScreen(25, 80)
        self.status = None

    def send(self, data):
        os.write(self.master, data)

    def wait_for(self, what, condition):
        def read(timeout):
            if not select.select([self.master], [], [], timeout)[0]:
                return b""
            try:
                return os.read(self.master, 65536)
            except OSError:
                return None
        feed_screen_until(self.screen, read, "sgpt", what, condition, TIMEOUT)

    def at_row(self, row, column, text):
        return lambda screen: screen.text_at(row, column, len(text)) == text

    def to_menu(self):
        self.wait_for("title", self.at_row(22, 5, "Press [ENTER]"))
        self.send(b"\r")
        self.wait_for("intro", self.at_row(22, 1, "Press [ENTER]"))
        self.send(b"\r")
        self.wait_for("menu", self.at_row(15, 27, MENU_PROMPT))

    def hang_up(self):
        """Closes the terminal; the exit status and CPU seconds the door used
        from then on, or None when it did not end within 15 seconds (far
        less than any wait of the door's own, and room for a loaded machine)."""
        before = cpu_seconds(self.pid)
        os.close(self.master)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            used = cpu_seconds(self.pid)
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
                total = usage.ru_utime + usage.ru_stime
                return self.status, max(used, total) - before
            time.sleep(0.01)
        return None, cpu_seconds(self.pid) - before

    def kill(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as file:
            fields = file.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class WaitTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()
        shutil.copytree(os.path.join(SOURCE, "demo"), self.directory, dirs_exist_ok=True)
        with open(os.path.join(self.directory, "SGPT.TXT"), "wb") as file:
            file.write(b"".join(b"line %d\r\n" % n for n in range(1, 200)))

    def tearDown(self):
        shutil.rmtree(self.directory)

    def test_a_terminal_that_goes_away_ends_the_session_at_once(self):
        places = {
            "menu": lambda door: None,
            "More prompt": lambda door: (
                door.send(b"2\r"),
                door.wait_for("More prompt", lambda s: any(
                    s.row_text(r).startswith(MORE_PROMPT) for r in range(1, 24)))),
        }
        for place, go in places.items():
            with self.subTest(place=place):
                door = DoorIgnoringHangUp(self.directory)
                try:
                    door.to_menu()
                    go(door)
                    status, cpu = door.hang_up()
                finally:
                    door.kill()
                self.assertIsNotNone(status, f"sgpt went on after its terminal closed "
                                             f"at the {place}, {cpu:.2f} s CPU in 15 s")
                self.assertEqual(status, 2)
                self.assertLess(cpu, 0.5)

    def test_a_door_waiting_at_the_menu_sleeps(self):
        door = DoorIgnoringHangUp(self.directory)
        try:
            door.to_menu()
            before = cpu_seconds(door.pid)
            time.sleep(3)
            used = cpu_seconds(door.pid) - before
            # A door polling in a loop would use most of the three seconds.
            self.assertLess(used, 0.3)
            self.assertEqual(door.screen.text_at(15, 27, len(MENU_PROMPT)), MENU_PROMPT)
        finally:
            door.kill()


if __name__ == "__main__":
    unittest.main()
