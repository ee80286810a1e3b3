"""Process tests of build/sgpt with a SysOp's terminal that stops reading (a
frozen ssh session, a stopped tmux client): the console's pseudo-terminal is
never read again and its buffer is full. The caller on COM1 is served on
after the console has been let go, SIGTERM ends the visit at once, the
terminal gets its modes back and the stderr line says the console was
dropped."""

import os
import signal
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callers import Caller, pty_caller  # noqa: E402
from pty_program import PtyProgram  # noqa: E402
from line_stream import CRLF, Stream, door_sys  # noqa: E402
from fixtures import CONFIG  # noqa: E402

from fixtures import SGPT as PROGRAM  # noqa: E402
# How long the door waits on a console that takes nothing.
STALL_LIMIT = 10
DROPPED = b"the console stopped taking output and was dropped"
# What the door made of its caller, who answered no probe.
TERMINAL_LINE = b"sgpt: the caller's terminal: ANSI-BBS, code page 437, by default\n"


class StalledConsoleTest(unittest.TestCase):
    wait_for = staticmethod(Caller.wait_for)

    def start_with_stderr(self):
        """The door with the caller on COM1 and its stderr in a file."""
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        directory = scratch.name
        for name, data in (("SGPT.CFG", CONFIG), ("DOOR.SYS", door_sys("GR"))):
            with open(os.path.join(directory, name), "wb") as file:
                file.write(data)
        os.mkdir(os.path.join(directory, "BULL"))
        caller = pty_caller()
        self.addCleanup(caller.close)
        door = PtyProgram("/bin/sh", ["-c", 'exec "$0" SGPT.CFG 2>stderr.txt', PROGRAM],
                          directory, timeout=30, env={"SGPT_COM1": caller.path})
        self.addCleanup(lambda: door.child.close(force=True))
        self.stderr_path = os.path.join(directory, "stderr.txt")
        return door, caller

    def stall(self, door):
        """Stops reading the console and fills its terminal's buffer, as a
        terminal that takes nothing more leaves it."""
        slave = os.open(os.readlink(f"/proc/{door.child.pid}/fd/1"),
                        os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        # The kernel moves bytes on to the reading side a moment after they
        # are written, which makes room again: full is when it stays full.
        quiet = 0
        while quiet < 5:
            try:
                os.write(slave, b"x" * 4096)
                quiet = 0
            except BlockingIOError:
                quiet += 1
                time.sleep(0.05)
        os.close(slave)

    def start_stalled(self):
        """The door at its title screen, its console stalled there."""
        door, caller = self.start_with_stderr()
        self.wait_for(caller, Stream(True).title())
        door.wait_until("the title", lambda s: "Press [ENTER]" in s.row_text(22))
        self.stall(door)
        return door, caller

    def end_at_once(self, door, number):
        """Sends the signal; fails unless the door ends with the terminal's
        modes given back, well before the stall limit, which a door held by
        the console's write would wait out."""
        sent = time.monotonic()
        door.child.kill(number)
        while door.child.isalive():
            if time.monotonic() - sent > STALL_LIMIT / 2:
                door.child.kill(signal.SIGKILL)
                self.fail(f"the door did not end on {number.name}")
            time.sleep(0.02)
        modes = termios.tcgetattr(door.child.child_fd)
        self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON,
                        "the terminal's modes were not given back")

    def assert_ends_at_once_on_sigterm(self, door):
        """SIGTERM ends the door as a lost carrier, the console's drop on
        stderr."""
        self.end_at_once(door, signal.SIGTERM)
        self.assertEqual(door.child.exitstatus, 2)
        with open(self.stderr_path, "rb") as file:
            self.assertEqual(file.read(), b"sgpt: carrier lost; " + DROPPED + b"\n" +
                             TERMINAL_LINE)

    def test_the_caller_is_served_on_once_the_console_is_dropped(self):
        door, caller = self.start_stalled()
        stream = Stream(True)
        # The door waits on the console for the stall limit once, wherever
        # the console's buffer ran out, then goes on without it.
        caller.send(b"\r")
        self.wait_for(caller, stream.intro(), timeout=STALL_LIMIT + 15)
        caller.send(b"\r")
        self.wait_for(caller, stream.menu(), timeout=STALL_LIMIT + 15)
        caller.send(b"3\r")
        self.wait_for(caller, b"3" + CRLF + stream.quit())
        self.assert_ends_at_once_on_sigterm(door)

    def test_sigterm_while_the_console_takes_nothing_ends_at_once(self):
        door, caller = self.start_stalled()
        caller.send(b"\r")
        # The door is held by the console's write when the host hangs up.
        time.sleep(0.5)
        self.assert_ends_at_once_on_sigterm(door)


    def test_a_signal_that_ends_the_door_is_not_held_by_the_console(self):
        # The rescue that gives the terminal back writes without waiting.
        door, caller = self.start_stalled()
        caller.send(b"\r")
        time.sleep(0.5)
        self.end_at_once(door, signal.SIGQUIT)
        self.assertEqual(door.child.signalstatus, signal.SIGQUIT)


if __name__ == "__main__":
    unittest.main()
