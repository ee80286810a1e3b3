"""A program of ours at an 80 x 25 xterm pseudo-terminal, with a model of
what it shows, for the process tests."""

import os
import time

import pexpect

from terminal_screen import TerminalScreen


class PtyProgram:
    def __init__(self, program, args, directory, timeout):
        env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        self.name = os.path.basename(program)
        self.timeout = timeout
        self.child = pexpect.spawn(program, args, cwd=directory, env=env,
                                   dimensions=(25, 80))
        self.screen = TerminalScreen(25, 80)

    def wait_until(self, what, condition):
        """Feeds the screen model until `condition(screen)` holds; fails the
        test with the screen when the program ends or the time is up."""
        deadline = time.monotonic() + self.timeout
        while not condition(self.screen):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"no {what} on the screen:\n{self.screen.dump()}")
            try:
                self.screen.feed(self.child.read_nonblocking(65536, min(remaining, 0.2)))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                raise AssertionError(
                    f"{self.name} ended before {what}:\n{self.screen.dump()}")

    def finish(self):
        """Waits for the program to end; its exit status."""
        self.child.expect(pexpect.EOF, timeout=self.timeout)
        self.child.close()
        return self.child.exitstatus
