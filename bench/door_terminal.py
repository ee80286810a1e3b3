"""What the benchmarks share: finding the programs, a figure's median and range,
and sgpt LOCAL at an 80 x 25 xterm pseudo-terminal, with a model of its screen
for the steps that are not timed."""

import os
import statistics
import sys
import time

import pexpect

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "testing", "process"))
from terminal_screen import TerminalScreen  # noqa: E402

ENVIRONMENT = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
PRESS_ENTER = "Press [ENTER] to continue..."
MENU_PROMPT = "Enter your selection ==> "


def program_path(argv, name="sgpt"):
    """The program in the build directory named on the command line, or by
    SGPT_BUILD_DIR, or build/ of the source tree."""
    build = argv[1] if len(argv) > 1 else os.environ.get("SGPT_BUILD_DIR", "")
    if not build:
        build = os.path.join(SOURCE_DIR, "build")
    path = os.path.abspath(os.path.join(build, name))
    if not os.access(path, os.X_OK):
        sys.exit(f"{path}: no such program; build it first (make build)")
    return path


def spawn(command, args, directory):
    child = pexpect.spawn(command, args, cwd=directory, env=ENVIRONMENT,
                          dimensions=(25, 80))
    # pexpect waits 50 ms before each send unless told otherwise; answers
    # must go out the moment a prompt is seen.
    child.delaybeforesend = None
    return child


class LocalDoor:
    """sgpt LOCAL started in `directory`."""

    def __init__(self, program, directory):
        self.child = spawn(program, ["LOCAL"], directory)
        self.screen = TerminalScreen(25, 80)
        # The bytes that drew each screen the door waited at, for the steps
        # taken with wait_for_row.
        self.waits = []

    @property
    def pid(self):
        return self.child.pid

    def feed(self, data):
        self.screen.feed(data)

    def wait_for_row(self, row, column, text, timeout=30):
        self.wait_for(text, lambda s: s.text_at(row, column, len(text)) == text, timeout)

    def wait_for(self, text, condition, timeout=30):
        received = bytearray()
        deadline = time.monotonic() + timeout
        while not condition(self.screen):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                sys.exit(f"sgpt did not show {text!r}:\n{self.screen.dump()}")
            try:
                data = self.child.read_nonblocking(65536, min(remaining, 0.2))
            except pexpect.TIMEOUT:
                continue
            except pexpect.EOF:
                sys.exit(f"sgpt ended before {text!r}:\n{self.screen.dump()}")
            received += data
            self.feed(data)
        # The text can be there before the rest of its screen update.
        while True:
            try:
                data = self.child.read_nonblocking(65536, 0.05)
            except (pexpect.TIMEOUT, pexpect.EOF):
                break
            received += data
            self.feed(data)
        self.waits.append(bytes(received))

    def go_to_menu(self):
        """Title screen and intro, each left with Enter; returns at the menu."""
        self.wait_for_row(22, 5, PRESS_ENTER)
        self.child.send("\r")
        self.wait_for_row(8, 1, " " * 36 + "SIGNPOST")
        self.wait_for_row(22, 1, PRESS_ENTER)
        self.child.send("\r")
        self.wait_for_row(15, 27, MENU_PROMPT)

    def frame_end(self):
        """The bytes with which curses ends every screen update on this
        terminal (cursor placement done, attributes reset), learnt from the
        screens seen so far: their common ending, from its first escape."""
        frames = [w for w in self.waits if w]
        suffix = frames[0]
        for frame in frames[1:]:
            length = 0
            while (length < min(len(suffix), len(frame)) and
                   suffix[-1 - length] == frame[-1 - length]):
                length += 1
            suffix = suffix[len(suffix) - length:]
        start = suffix.find(b"\x1b")
        if start < 0 or len(suffix) - start < 3:
            sys.exit("cannot tell where sgpt's screen updates end")
        return suffix[start:]

    def quit(self):
        """Menu choice 3 and Y; returns the exit status."""
        self.child.send("3\r")
        self.wait_for_row(12, 20, "Do you really want to quit <Y/N>? ")
        self.child.send("Y\r")
        self.child.expect(pexpect.EOF, timeout=30)
        self.child.close()
        return self.child.exitstatus

    def drain(self, quiet=0.3):
        """Reads what the door still writes until it is quiet for `quiet` s."""
        while True:
            try:
                self.feed(self.child.read_nonblocking(65536, quiet))
            except pexpect.TIMEOUT:
                return


def spread(values, show):
    """The median of `values` and their range, each written by `show`."""
    values = sorted(values)
    return f"{show(statistics.median(values))} ({show(values[0])}–{show(values[-1])})"
