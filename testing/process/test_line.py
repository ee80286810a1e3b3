"""Process tests of build/sgpt with a remote caller: COM1 mapped by SGPT_COM1
to a pseudo-terminal whose other end the test plays as the caller, and to
the door's own standard input and output ("-"). The caller receives the
title, intro and menu byte for byte and returns to the BBS; a caller who
hangs up (the pseudo-terminal closed, a socket on standard I/O closed), and
a host that sends SIGHUP, end the visit with status 2."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callers import Caller, pty_caller, socket_pair_caller, stdio_caller  # noqa: E402
from line_stream import CRLF, door_sys, ESC, Stream  # noqa: E402
from pty_program import PtyProgram  # noqa: E402
from fixtures import BOARD, CONFIG, PROBE, SGPT  # noqa: E402

PROGRAM = SGPT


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
            caller = stdio_caller(door.child)
        else:
            caller = pty_caller()
            self.addCleanup(caller.close)
            door = PtyProgram(PROGRAM, ["SGPT.CFG"], directory.name, timeout=30,
                              env={f"SGPT_COM{port}": caller.path, **(env or {})})
        self.addCleanup(lambda: door.child.close(force=True))
        return door, caller

    wait_for = staticmethod(Caller.wait_for)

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

    def test_a_serial_caller_whose_terminal_answers_is_served_as_it_measured(self):
        """The caller's terminal answers the door's question as a UTF-8 VT
        terminal does: every screen then comes cleared and in UTF-8, and the
        SysOp is told on stderr what the door made of it."""
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        for name, data in (("SGPT.CFG", CONFIG), ("DOOR.SYS", door_sys("GR"))):
            with open(os.path.join(directory.name, name), "wb") as file:
                file.write(data)
        caller = pty_caller()
        self.addCleanup(caller.close)
        env = {k: v for k, v in os.environ.items() if not k.startswith("SGPT_")}
        door = subprocess.Popen([PROGRAM, "SGPT.CFG"], cwd=directory.name,
                                env=dict(env, SGPT_COM1=caller.path),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        self.addCleanup(door.kill)
        self.wait_for(caller, PROBE)
        caller.send(b"\x1b[5;1R\x1b[5;2R\x1b[6;2R")

        def vt_utf8(data):
            return data.replace(b"\f", b"\f\x1b[H\x1b[2J").decode("cp437").encode()

        stream = Stream(True)
        self.walk_to_menu(caller, stream, vt_utf8)
        caller.send(b"3\r")
        self.wait_for(caller, vt_utf8(b"3" + CRLF + stream.quit()))
        caller.send(b"Y\r")
        self.wait_for(caller, vt_utf8(stream.closing()))
        _, stderr = door.communicate(timeout=20)
        self.assertEqual(door.returncode, 0)
        self.assertEqual(caller.received, PROBE + vt_utf8(
            stream.clear() + stream.title() + CRLF + stream.intro() + CRLF + stream.menu() +
            b"3" + CRLF + stream.quit() + b"Y" + CRLF + stream.closing()))
        self.assertEqual(stderr, b"sgpt: the caller's terminal: VT, UTF-8, measured\n")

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
        caller = socket_pair_caller()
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
