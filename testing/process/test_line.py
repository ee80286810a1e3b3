"""Process tests of build/sgpt with a remote caller: COM1 mapped by SGPT_COM1
to a pseudo-terminal whose other end the test plays as the caller, and to
the door's own standard input and output ("-"). The caller receives the
title, intro and menu byte for byte and returns to the BBS; a caller who
hangs up (the pseudo-terminal closed, a socket on standard I/O closed), and
a host that sends SIGHUP, end the visit with status 2."""

import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_program import PtyProgram  # noqa: E402
from fixtures import BOARD, CONFIG, PROBE, SGPT  # noqa: E402,F401
import fixtures  # noqa: E402

PROGRAM = SGPT
CRLF = b"\r\n"
ESC = b"\x1b"


def door_sys(graphics, port=1):
    """A DOOR.SYS of a caller at 2400 on COM1 (or `port`)."""
    return fixtures.door_sys(port=f"COM{port}:", rate="2400", dte_rate="19200",
                             graphics=graphics)


def centred(text):
    """The centring rule of the door's screens: an odd half goes to the even
    neighbour; 79 characters or more are written as they are."""
    return text if len(text) >= 79 else " " * round((80 - len(text)) / 2) + text


class Stream:
    """The bytes a caller receives, spelled as the screens are described."""

    def __init__(self, colour, board=BOARD):
        self.colour = colour
        self.board = board

    def sgr(self, code):
        return ESC + b"[" + code + b"m" if self.colour else b""

    def place(self, row, column):
        return self.place_fixed(row, column) if self.colour else b""

    @staticmethod
    def place_fixed(row, column):
        return ESC + b"[%d;%dH" % (row, column)

    def red(self):
        return self.sgr(b"0;31;40")

    def white(self):
        return self.sgr(b"0;37;40")

    def light_blue(self):
        return self.sgr(b"1;34;40")

    def light_green(self):
        return self.sgr(b"1;32;40")

    def light_red(self):
        return self.sgr(b"1;31;40")

    def yellow(self):
        return self.sgr(b"1;33;40")

    def bright_white(self):
        return self.sgr(b"1;37;40")

    def clear(self):
        """Form feed as a line, then the status bar's line of yellow blanks."""
        return b"\f" + CRLF + self.yellow() + b" " * 79 + CRLF

    def press_enter(self):
        return (self.bright_white() + b"Press [" + self.light_green() + b"ENTER" +
                self.bright_white() + b"] to continue...")

    def title(self):
        block, lower, upper = b"\xdb", b"\xdc", b"\xdf"
        emblem = [(3, 33, block + b" " * 13 + block), (4, 33, block + b" " * 13 + block),
                  (5, 34, block + b" " * 11 + block), (6, 35, block + b" " * 9 + block),
                  (7, 36, block + b" " * 7 + block),
                  (8, 37, block + lower + lower + b" " + lower + lower + block),
                  (9, 39, block + b" " + block), (10, 39, block + b" " + block),
                  (11, 39, block + b" " + block), (12, 37, lower + upper + b"   " + upper + lower),
                  (13, 35, lower + upper + b" " * 7 + upper + lower), (14, 34, upper * 13)]
        s = self.bright_white() + self.clear()
        for row, column, text in emblem:
            s += self.place(row, column) + self.light_blue() + text + CRLF
        s += b" " + CRLF
        s += self.light_green() + centred(
            "Proud to be a partner with Lanternmoor Wish Foundation of Eastvale!").encode() + CRLF
        s += self.light_red() + centred(
            "Making special wishes come true for special kids at a special time!").encode() + CRLF
        s += b" " + CRLF
        s += self.white() + centred(
            "Quorvel Systems International and " + self.board + " Presents...").encode(
                "latin-1") + CRLF
        return s + self.place(22, 5) + self.press_enter()

    def intro(self):
        return (self.clear() + self.place_fixed(8, 1) + self.light_green() +
                centred("SIGNPOST").encode() + CRLF + CRLF + self.light_blue() +
                centred("Version 2.0").encode() + CRLF + CRLF + self.red() +
                centred("A door game for Wildcat Version 3.x & Other BBS'").encode() + CRLF +
                CRLF + self.light_green() + centred("Quorvel Systems International").encode() +
                CRLF + self.place_fixed(22, 1) + self.press_enter())

    def menu(self):
        indent = b" " * 25
        s = (self.clear() + self.place_fixed(8, 26) + self.light_blue() + b"\xc9" +
             b"\xcd" * 28 + b"\xbb" + CRLF)
        for item in (b" 1.  Enter A BBS Listing   ", b" 2.  Read Instructions     ",
                     b" 3.  Return to BBS         "):
            s += (self.light_blue() + indent + b"\xba" + self.bright_white() + item +
                  self.light_blue() + b" \xba" + CRLF)
        s += indent + b"\xc8" + b"\xcd" * 28 + b"\xbc" + CRLF + CRLF + CRLF
        return (s + self.bright_white() + b" " * 26 + b"Enter your selection ==> " +
                self.light_green())

    def quit(self):
        return (self.clear() + self.place_fixed(12, 20) + self.light_blue() +
                b"Do you really want to quit " + self.bright_white() + b"<Y/N>? " +
                self.light_green())

    def closing(self):
        return (CRLF + self.bright_white() + b"\xae " + self.light_blue() +
                b"Closing Door and Returning to " + self.light_red() + b"BBS" +
                self.light_blue() + b" ...." + self.bright_white() + b" \xaf" + CRLF)


class PtyCaller:
    """The caller's end of a pseudo-terminal pair; the door opens the other
    end by its path."""

    def __init__(self):
        # The test keeps the door's end open too: a master whose other end
        # no one holds reads as hung up.
        self.fd, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.received = b""

    def pump(self, timeout):
        if select.select([self.fd], [], [], timeout)[0]:
            try:
                self.received += os.read(self.fd, 65536)
            except OSError:  # EIO: the door's end has closed
                return False
        return True

    def send(self, data):
        os.write(self.fd, data)

    def hang_up(self):
        os.close(self.fd)
        self.fd = None

    def close(self):
        os.close(self.slave)
        if self.fd is not None:
            os.close(self.fd)


class StdioCaller:
    """The caller on the door's standard input and output: the door's own
    pseudo-terminal."""

    def __init__(self, child):
        self.child = child
        self.received = b""

    def pump(self, timeout):
        try:
            self.received += self.child.read_nonblocking(65536, timeout)
        except pexpect.TIMEOUT:
            pass
        except pexpect.EOF:
            return False
        return True

    def send(self, data):
        self.child.send(data)


class SocketCaller:
    """The caller on the door's standard input and output as one end of a
    socket pair, as a telnet server that hands a door its connection does."""

    def __init__(self):
        self.ours, self.doors = socket.socketpair()
        self.received = b""

    def pump(self, timeout):
        if select.select([self.ours], [], [], timeout)[0]:
            data = self.ours.recv(65536)
            if not data:
                return False
            self.received += data
        return True

    def send(self, data):
        self.ours.sendall(data)

    def hang_up(self):
        self.ours.close()


class LineTest(unittest.TestCase):
    def start(self, graphics="GR", stdio=False, env=None, port=1):
        """The door in a fresh directory with the caller on COM1 (or on
        `port`); a caller on standard I/O has an ANSI-BBS terminal, as TERM
        tells the door."""
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        os.mkdir(os.path.join(directory.name, "BULL"))
        for name, data in (("SGPT.CFG", CONFIG), ("DOOR.SYS", door_sys(graphics, port))):
            with open(os.path.join(directory.name, name), "wb") as file:
                file.write(data)
        if stdio:
            door = PtyProgram(PROGRAM, ["SGPT.CFG"], directory.name, timeout=30,
                              env={"SGPT_COM1": "-", "TERM": "ansi", **(env or {})})
            caller = StdioCaller(door.child)
        else:
            caller = PtyCaller()
            self.addCleanup(caller.close)
            door = PtyProgram(PROGRAM, ["SGPT.CFG"], directory.name, timeout=30,
                              env={f"SGPT_COM{port}": caller.path, **(env or {})})
        self.addCleanup(lambda: door.child.close(force=True))
        return door, caller

    def wait_for(self, caller, data, timeout=20):
        deadline = time.monotonic() + timeout
        while not caller.received.endswith(data):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not caller.pump(min(remaining, 0.2)):
                self.fail(f"the caller never received {data[-60:]!r}; "
                          f"last bytes {caller.received[-200:]!r}")

    def walk_to_menu(self, caller, stream, terminal=lambda b: b):
        self.wait_for(caller, terminal(stream.title()))
        caller.send(b"\r")
        self.wait_for(caller, terminal(stream.intro()))
        caller.send(b"\r")
        self.wait_for(caller, terminal(stream.menu()))

    def visit_and_return(self, graphics, stdio, env=None, terminal=lambda b: b):
        """The visit and what the caller must receive: the ANSI-BBS stream on
        code page 437 as `terminal` translates it for the caller's terminal,
        after the terminal probe unless the settings named the terminal."""
        door, caller = self.start(graphics, stdio, env)
        stream = Stream(graphics == "GR")
        self.walk_to_menu(caller, stream, terminal)
        caller.send(b"3\r")
        self.wait_for(caller, terminal(b"3" + CRLF + stream.quit()))
        caller.send(b"Y\r")
        expected = (stream.clear() + stream.title() + CRLF + stream.intro() + CRLF +
                    stream.menu() + b"3" + CRLF + stream.quit() + b"Y" + CRLF +
                    stream.closing())
        self.wait_for(caller, terminal(stream.closing()))
        self.assertEqual(door.finish(), 0)
        given = env and {"SGPT_CALLER_TERM", "SGPT_CALLER_CHARSET"} <= set(env)
        probe = PROBE if graphics == "GR" and not given else b""
        return caller.received, probe + terminal(expected)

    def test_caller_on_a_pseudo_terminal_visits_and_returns(self):
        received, expected = self.visit_and_return("GR", stdio=False)
        self.assertEqual(received, expected)

    def test_caller_on_standard_io_visits_and_returns(self):
        received, expected = self.visit_and_return("GR", stdio=True)
        self.assertEqual(received, expected)

    def test_the_callers_terminal_from_term_and_from_the_hosts_settings(self):
        def vt(data):
            return data.replace(b"\f", b"\f\x1b[H\x1b[2J")

        def vt_utf8(data):
            return vt(data).decode("cp437").encode()

        cases = [
            ("TERM of a terminal host", True, {"TERM": "xterm-256color"}, vt),
            ("the settings on a serial line", False,
             {"SGPT_CALLER_TERM": "xterm", "SGPT_CALLER_CHARSET": "utf-8"}, vt_utf8),
            ("the settings over TERM", True,
             {"TERM": "xterm", "SGPT_CALLER_TERM": "syncterm"}, lambda b: b),
        ]
        for name, stdio, env, terminal in cases:
            with self.subTest(name):
                received, expected = self.visit_and_return("GR", stdio, env, terminal)
                self.assertEqual(received, expected)

    def test_monochrome_caller_receives_only_the_fixed_cursor_positions(self):
        received, expected = self.visit_and_return("NG", stdio=False)
        self.assertEqual(received, expected)
        escapes = set()
        at = received.find(ESC)
        while at >= 0:
            end = received.index(b"H", at)
            escapes.add(received[at:end + 1])
            at = received.find(ESC, end)
        self.assertEqual(escapes, {Stream.place_fixed(8, 1), Stream.place_fixed(22, 1),
                                   Stream.place_fixed(8, 26), Stream.place_fixed(12, 20)})

    def test_caller_hanging_up_ends_with_the_carrier_lost_screen(self):
        for port in (1, 2):
            with self.subTest(port=f"COM{port}"):
                door, caller = self.start(port=port)
                self.walk_to_menu(caller, Stream(True))
                caller.hang_up()
                message = "Carrier Dropped - Returning to " + BOARD
                column = (51 - len(BOARD)) // 2
                # Row 5 while the door runs; the stderr line after it may
                # scroll the terminal by one, so any row will do here.
                line = (" " * (column - 1) + message).ljust(80)
                door.wait_until("the carrier-lost message",
                                lambda s: any(s.row_text(r) == line for r in range(1, 26)))
                self.assertEqual(door.finish(), 2)

    def test_caller_on_a_socket_hanging_up_mid_form_ends_as_a_lost_carrier(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        os.mkdir(os.path.join(directory.name, "BULL"))
        for name, data in (("SGPT.CFG", CONFIG), ("DOOR.SYS", door_sys("GR"))):
            with open(os.path.join(directory.name, name), "wb") as file:
                file.write(data)
        caller = SocketCaller()
        door = subprocess.Popen([PROGRAM, "SGPT.CFG"], cwd=directory.name,
                                env=dict(os.environ, SGPT_COM1="-", TERM="ansi"),
                                stdin=caller.doors,
                                stdout=caller.doors, stderr=subprocess.PIPE)
        caller.doors.close()
        self.addCleanup(door.kill)
        stream = Stream(True)
        self.walk_to_menu(caller, stream)
        caller.send(b"1\r")
        self.wait_for(caller, b"BBS Name:  " + stream.bright_white())
        caller.hang_up()
        _, stderr = door.communicate(timeout=20)
        self.assertEqual(door.returncode, 2)
        # TERM names the standard I/O caller's terminal; it answered no probe.
        self.assertEqual(stderr, b"sgpt: carrier lost\nsgpt: the caller's terminal: "
                                 b"ANSI-BBS, named; code page 437, by default\n")

    def test_sigterm_ends_a_console_session_as_a_lost_carrier(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        door = PtyProgram(PROGRAM, ["LOCAL"], directory.name, timeout=30)
        self.addCleanup(lambda: door.child.close(force=True))
        door.wait_until("the title", lambda s: "Press [ENTER]" in s.row_text(22))
        door.child.kill(signal.SIGTERM)
        output = b""
        while True:
            try:
                output += door.child.read_nonblocking(65536, 30)
            except pexpect.EOF:
                break
        door.screen.feed(output)
        door.child.close()
        self.assertEqual(door.child.exitstatus, 2)
        column = (51 - len("Your Computer")) // 2
        line = (" " * (column - 1) + "Carrier Dropped - Returning to Your Computer").ljust(80)
        self.assertTrue(any(door.screen.row_text(r) == line for r in range(1, 26)),
                        door.screen.dump())
        # The SysOp's terminal is back on its own screen.
        self.assertIn(b"\x1b[?1049l", output)

    def sighup_mid_form(self, stdio):
        door, caller = self.start(stdio=stdio)
        stream = Stream(True)
        self.walk_to_menu(caller, stream)
        caller.send(b"1\r")
        self.wait_for(caller, b"BBS Name:  " + stream.bright_white())
        caller.send(b"Night")
        self.wait_for(caller, b"Night")
        sent = time.monotonic()
        door.child.kill(signal.SIGHUP)
        self.assertEqual(door.finish(), 2)
        self.assertLess(time.monotonic() - sent, 1.0)

    def test_sighup_mid_form_ends_within_a_second(self):
        self.sighup_mid_form(stdio=False)

    def test_sighup_mid_form_with_the_caller_on_standard_io(self):
        self.sighup_mid_form(stdio=True)


if __name__ == "__main__":
    unittest.main()
