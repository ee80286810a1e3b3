"""A program of ours at an 80 x 25 xterm pseudo-terminal, with a model of
what it shows, for the process tests."""

import fcntl
import os
import struct
import termios
import time

import pexpect
import ptyprocess

from terminal_screen import TerminalScreen


def child_reader(child):
    """A read(seconds) of a pexpect child's output: the bytes that came, b""
    when none came in time, None once its terminal has ended."""
    def read(timeout):
        try:
            return child.read_nonblocking(65536, timeout)
        except pexpect.TIMEOUT:
            return b""
        except pexpect.EOF:
            return None
    return read


def feed_screen_until(screen, read, name, what, condition, timeout):
    """Feeds `screen` with what `read(seconds)` gives (b"" for nothing yet,
    None once the program's terminal has ended), a slice of at most 0.2 s at
    a time, until `condition(screen)` holds; fails with the screen when the
    program `name` ends first or `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while not condition(screen):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise AssertionError(f"no {what} on the screen:\n{screen.dump()}")
        data = read(min(remaining, 0.2))
        if data is None:
            raise AssertionError(f"{name} ended before {what}:\n{screen.dump()}")
        screen.feed(data)


class PtyProgram:
    def __init__(self, program, args, directory, timeout, env=None, pass_fds=(), rows=25):
        """`env` adds to the environment (a value None removes the name);
        `pass_fds` are descriptors the program inherits, as a BBS hands a
        door its caller's connection; `rows` is the terminal's height."""
        environment = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.name = os.path.basename(program)
        self.timeout = timeout
        self.child = _Spawn(program, args, cwd=directory, env=environment,
                            dimensions=(rows, 80), pass_fds=tuple(pass_fds))
        self.screen = TerminalScreen(rows, 80)

    def wait_until(self, what, condition):
        """Feeds the screen model until `condition(screen)` holds; fails the
        test with the screen when the program ends or the time is up."""
        feed_screen_until(self.screen, child_reader(self.child), self.name, what, condition,
                          self.timeout)

    def feed_written(self):
        """Feeds the screen what the program has written so far, without
        waiting for more."""
        try:
            while True:
                self.screen.feed(self.child.read_nonblocking(65536, 0))
        except pexpect.TIMEOUT:
            pass
        except pexpect.EOF:
            raise AssertionError(f"{self.name} ended:\n{self.screen.dump()}")

    def wait_until_read(self, what):
        """Waits until the program has read every byte sent to its terminal,
        so that what is sent next comes as a key of its own, not typed
        ahead."""
        terminal = os.open(os.readlink(f"/proc/{self.child.pid}/fd/0"),
                           os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            deadline = time.monotonic() + self.timeout
            while struct.unpack("i", fcntl.ioctl(terminal, termios.FIONREAD, b"\0" * 4))[0]:
                if time.monotonic() > deadline:
                    raise AssertionError(f"{self.name} never read {what}")
                time.sleep(0.01)
        finally:
            os.close(terminal)

    def finish(self):
        """Waits for the program to end; its exit status."""
        self.child.expect(pexpect.EOF, timeout=self.timeout)
        self.child.close()
        return self.child.exitstatus


class _Spawn(pexpect.spawn):
    """pexpect.spawn that keeps the given descriptors open in the child."""

    def __init__(self, *args, pass_fds=(), **kwargs):
        self._pass_fds = pass_fds
        super().__init__(*args, **kwargs)

    def _spawnpty(self, args, **kwargs):
        # Python opens descriptors close-on-exec; the child is to keep these.
        for fd in self._pass_fds:
            os.set_inheritable(fd, True)
        return ptyprocess.PtyProcess.spawn(args, pass_fds=self._pass_fds, **kwargs)
