"""Process tests of build/sgpt as a native Linux door: a BBS that hands the
door its caller's telnet connection through a DOOR32.SYS, and a BBS that
writes COM0: for a caller on the door's standard input and output."""

import dataclasses
import os
import select
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from telnet_board import (bbs_connection, BOARD, DO, DONT, door32_sys, ECHO, IAC,  # noqa: E402
                          make_directory, NAWS, SB, SE, SGA, TelnetCaller, TTYPE, WILL)
from pty_program import PtyProgram  # noqa: E402
from door_visit import Listing, expected_entry  # noqa: E402
from line_stream import Stream  # noqa: E402

from fixtures import PROBE, SGPT as PROGRAM  # noqa: E402

CRLF = b"\r\n"


def title_screen():
    """The title screen as a colour caller receives it from the door's first
    byte, up to the prompt (the terminal probe apart)."""
    stream = Stream(True, BOARD.decode("latin-1"))
    return stream.clear() + stream.title()


LISTING = Listing("Night Owl", "", "Eastvale, ST", "24 hours", "555-0100", "", "Sam Sysop",
                  "Files and doors", "Since 1989", "Wildcat", 2400, 19200)


class TelnetDoorTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.bbs, sock = bbs_connection()
        self.caller = TelnetCaller(sock)
        make_directory(self.dir, "door32.sys", door32_sys(self.bbs.fileno()), b"DOOR32.SYS")
        # The client's opening negotiations, still on their way when the
        # BBS starts the door.
        self.caller.send(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, NAWS,
                                IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, IAC, WILL, TTYPE]))
        self.door = PtyProgram(PROGRAM, ["SGPT.CFG"], self.dir, timeout=30,
                               env={"SGPT_COM1": None}, pass_fds=[self.bbs.fileno()])

    def tearDown(self):
        self.caller.sock.close()
        self.bbs.close()
        self.tmp.cleanup()

    def walk_to_form(self):
        at = self.caller.read_until(b"] to continue...")
        self.assertEqual(self.caller.data[:at], PROBE + title_screen())
        self.caller.type_line("")
        at = self.caller.read_until(b"] to continue...", at)
        # The door answered the client's opening requests and asked, once,
        # for what it had not heard of: character mode and the terminal type.
        self.assertEqual(sorted(self.caller.answers),
                         sorted([(WILL, ECHO), (WILL, SGA), (DONT, NAWS), (DO, TTYPE),
                                 (DO, SGA)]))
        self.assertEqual(self.caller.subnegotiations, [bytes([TTYPE, 1])])
        self.caller.type_line("")
        at = self.caller.read_until(b"Enter your selection ==> ", at)
        # Enter as CR LF works as well as CR NUL.
        self.caller.send(b"1\r\n")
        return at

    def test_caller_saves_a_listing_over_telnet(self):
        at = self.walk_to_form()
        listing = LISTING
        at = self.caller.ask("BBS Name:  ", listing.name, at)
        at = self.caller.ask("Multi-Line BBS? (Y/N):  ", "N", at)
        at = self.caller.ask("Where is the BBS located (City, ST)?:  ", listing.location, at)
        at = self.caller.ask("What are the hours of operation?:  ", listing.hours, at)
        at = self.caller.ask("Enter the BBS Area Code & telephone number:  ",
                             listing.phone1, at)
        at = self.caller.ask("What is the SysOp's Name?:  ", listing.sysop, at)
        at = self.caller.ask("(Line 1 of 2 - NO WORD WRAP!):  ", listing.comment1, at)
        at = self.caller.ask("(Line 2 of 2 - NO WORD WRAP!):  ", listing.comment2, at)
        at = self.caller.ask("BBS Software you are running:  ", listing.software, at)
        at = self.caller.ask("Lowest baud rate you support:  ", str(listing.lowest), at)
        at = self.caller.ask("Highest baud rate you support:  ", str(listing.highest), at)
        at = self.caller.ask("Is this information correct (Y/N)? ", "Y", at)
        at = self.caller.ask("] to continue...", "", at)  # the preview
        at = self.caller.ask("] to continue...", "", at)  # thanks: the save
        at = self.caller.read_until(b"Returning to", at)
        at = self.caller.ask("] to continue...", "", at)
        self.assertEqual(self.door.finish(), 0)

        for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
            with open(os.path.join(self.dir, "BULL", name), "rb") as file:
                self.assertEqual(file.read(), expected_entry(listing, ansi), name)
        # The BBS's copy of the connection is still open for the rest of the call.
        self.bbs.sendall(b"back at the BBS")
        self.caller.read_until(b"back at the BBS", at)
        self.assertTrue(self.caller.data.endswith(b"back at the BBS"))

    def test_caller_who_closes_mid_form_is_carrier_loss(self):
        at = self.walk_to_form()
        at = self.caller.ask("BBS Name:  ", "Night Owl", at)
        self.caller.read_until(b"Multi-Line BBS? (Y/N):  ", at)
        self.caller.sock.close()
        self.door.wait_until("the carrier-lost message", lambda s: any(
            "Carrier Dropped - Returning to" in s.row_text(r) for r in range(1, 26)))
        self.assertEqual(self.door.finish(), 2)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "BULL", "BULL1.SCR")))


def vt_utf8(data):
    """The door's bytes as a VT caller on UTF-8 receives them."""
    return data.replace(b"\f", b"\f\x1b[H\x1b[2J").decode("cp437").encode()


class TerminalTypeTest(unittest.TestCase):
    """A client that is asked nothing before the door: the door asks for
    character mode and the terminal type itself, and serves what it hears."""

    def start(self, directory, **client):
        bbs, sock = bbs_connection()
        self.addCleanup(bbs.close)
        self.addCleanup(sock.close)
        caller = TelnetCaller(sock, **client)
        make_directory(directory, "door32.sys", door32_sys(bbs.fileno()), b"DOOR32.SYS")
        door = PtyProgram(PROGRAM, ["SGPT.CFG"], directory, timeout=30,
                          env={"SGPT_COM1": None}, pass_fds=[bbs.fileno()])
        return door, caller

    def test_clients_that_answer_ansi_or_refuse_get_the_stream_unchanged(self):
        for name, client in (("ANSI", {"terminal_type": "ANSI"}),
                             ("refusing", {"refuse_terminal_type": True})):
            with self.subTest(name), tempfile.TemporaryDirectory() as directory:
                door, caller = self.start(directory, **client)
                at = caller.read_until(b"] to continue...")
                self.assertEqual(caller.data[:at], PROBE + title_screen())
                self.assertEqual(sorted(caller.answers),
                                 sorted([(WILL, ECHO), (WILL, SGA), (DO, SGA), (DO, TTYPE)]))
                caller.sock.close()
                self.assertEqual(door.finish(), 2)

    def test_an_xterm_client_sees_cleared_screens_in_utf8_and_types_utf8(self):
        with tempfile.TemporaryDirectory() as directory:
            door, caller = self.start(directory, terminal_type="XTERM-256COLOR")
            at = caller.read_until(b"] to continue...")
            self.assertEqual(caller.data[:at], PROBE + vt_utf8(title_screen()))
            caller.type_line("")
            at = caller.ask("] to continue...", "", at)
            at = caller.read_until(b"Enter your selection ==> ", at)
            caller.send(b"1\r\0")
            # Caf\u00e9 in UTF-8, with the arrow keys pressed along the way.
            at = caller.read_until(b"BBS Name:  ", at)
            caller.send("Caf\u00e9\x1b[D\x1b[C Owl".encode() + b"\r\0")
            listing = dataclasses.replace(LISTING, name="Caf\x82 Owl")
            at = caller.ask("Multi-Line BBS? (Y/N):  ", "N", at)
            for prompt, answer in [
                    ("Where is the BBS located (City, ST)?:  ", listing.location),
                    ("What are the hours of operation?:  ", listing.hours),
                    ("Enter the BBS Area Code & telephone number:  ", listing.phone1),
                    ("What is the SysOp's Name?:  ", listing.sysop),
                    ("(Line 1 of 2 - NO WORD WRAP!):  ", listing.comment1),
                    ("(Line 2 of 2 - NO WORD WRAP!):  ", listing.comment2),
                    ("BBS Software you are running:  ", listing.software),
                    ("Lowest baud rate you support:  ", str(listing.lowest)),
                    ("Highest baud rate you support:  ", str(listing.highest)),
                    ("Is this information correct (Y/N)? ", "Y"),
                    ("] to continue...", ""), ("] to continue...", "")]:
                at = caller.ask(prompt, answer, at)
            at = caller.ask("] to continue...", "", at)
            self.assertEqual(door.finish(), 0)
            # The echo and the review show the name as typed, without the keys.
            self.assertIn("Caf\u00e9 Owl".encode(), caller.data)
            self.assertNotIn(b"[D", caller.data)
            for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
                with open(os.path.join(directory, "BULL", name), "rb") as file:
                    self.assertEqual(file.read(), expected_entry(listing, ansi), name)


class UnusableHandleTest(unittest.TestCase):
    def test_a_handle_that_is_no_open_socket_is_a_comm_port_error(self):
        with tempfile.TemporaryDirectory() as directory, open(os.devnull, "r+b") as null:
            # A descriptor the door inherits that is no socket, and one it has not.
            for handle in (null.fileno(), 987):
                make_directory(directory, "DOOR32.SYS", door32_sys(handle), b"DOOR32.SYS")
                door = PtyProgram(PROGRAM, ["SGPT.CFG"], directory, timeout=30,
                                  env={"SGPT_COM1": None}, pass_fds=[null.fileno()])
                self.assertEqual(door.finish(), 1, handle)
                with open(os.path.join(directory, "DPERR.LOG"), "rb") as log:
                    self.assertIn(b"Signpost ERROR 57 at line 0", log.read())
                for name in ("DPERR.LOG", "DOOR32.SYS", "SGPT.CFG"):
                    os.remove(os.path.join(directory, name))
                os.rmdir(os.path.join(directory, "BULL"))


class Com0StandardIoTest(unittest.TestCase):
    def test_com0_caller_on_standard_io_gets_the_title_screen(self):
        with tempfile.TemporaryDirectory() as directory:
            lines = ["COM0:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Jane Caller",
                     "Eastvale, ST", "555-0100", "555-0101", "SECRET", "50", "12",
                     "12-01-92", "3600", "60", "GR", "24"] + [""] * 31
            make_directory(directory, "DOOR.SYS", ("\n".join(lines) + "\n").encode(),
                           b"DOOR.SYS")
            env = dict(os.environ, SGPT_COM0="-")
            env.pop("SGPT_COM1", None)
            env.pop("TERM", None)  # nothing tells the caller's terminal: ANSI-BBS
            with subprocess.Popen([PROGRAM, "SGPT.CFG"], cwd=directory, env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL) as door:
                try:
                    received = b""
                    expected = PROBE + title_screen()
                    deadline = time.monotonic() + 30
                    while len(received) < len(expected) and time.monotonic() < deadline:
                        ready, _, _ = select.select([door.stdout], [], [], 1)
                        if ready:
                            chunk = os.read(door.stdout.fileno(), 65536)
                            if not chunk:
                                break
                            received += chunk
                    self.assertEqual(received, expected)
                    door.stdin.close()  # the caller hangs up
                    self.assertEqual(door.wait(timeout=30), 2)
                finally:
                    if door.poll() is None:
                        door.kill()


if __name__ == "__main__":
    unittest.main()
