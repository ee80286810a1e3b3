"""Process tests of build/sgpt as a native Linux door: a BBS that hands the
door its caller's telnet connection through a DOOR32.SYS, and a BBS that
writes COM0: for a caller on the door's standard input and output."""

import dataclasses
import os
import select
import socket
import subprocess
import sys
import tempfile
import time
import unittest


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_program import PtyProgram  # noqa: E402
from test_door import Listing, expected_entry  # noqa: E402
from test_line import Stream  # noqa: E402

from fixtures import PROBE, SGPT as PROGRAM  # noqa: E402
# Alt-255 between the words, as SysOps typed it for a blank no one could
# trim: the caller must receive it as the telnet data byte 255, doubled.
BOARD = b"The Lamplight\xffBBS"

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, TTYPE, NAWS = 1, 3, 24, 31
CRLF = b"\r\n"


def title_screen():
    """The title screen as a colour caller receives it from the door's first
    byte, up to the prompt (the terminal probe apart)."""
    stream = Stream(True, BOARD.decode("latin-1"))
    return stream.clear() + stream.title()


def config(drop_file):
    return (b"2\r\n" + BOARD + b"\r\nSam\r\nSpade\r\n" + drop_file + b"\r\nNO\r\n"
            b"BULL\\BULL1.SCR\r\nBULL\\BULL1.BBS\r\n\r\n")


def make_directory(directory, drop_name, drop_bytes, config_drop):
    os.mkdir(os.path.join(directory, "BULL"))
    with open(os.path.join(directory, "SGPT.CFG"), "wb") as file:
        file.write(config(config_drop))
    with open(os.path.join(directory, drop_name), "wb") as file:
        file.write(drop_bytes)


def door32_sys(handle):
    """DOOR32.SYS of a telnet node, as a Linux board writes it: LF line ends."""
    lines = ["2", str(handle), "38400", "Lantern BBS 1.12", "42", "Jane Caller", "jane",
             "50", "60", "1", "3"]
    return ("\n".join(lines) + "\n").encode()


class TelnetCaller:
    """The caller's telnet client: decodes the door's telnet stream into data,
    the door's negotiations and subnegotiations. Asked for its terminal type
    it gives `terminal_type` (None: it passes the question over), or refuses
    when `refuse_terminal_type`."""

    def __init__(self, sock, timeout=30, terminal_type=None, refuse_terminal_type=False):
        self.sock = sock
        self.timeout = timeout
        self.terminal_type = terminal_type
        self.refuse_terminal_type = refuse_terminal_type
        self.data = b""
        self.answers = []  # (verb, option) the door sent
        self.subnegotiations = []  # what the door sent between IAC SB and IAC SE
        self._pending = b""

    def _negotiated(self, verb, option):
        self.answers.append((verb, option))
        if option != TTYPE or verb != DO:
            return
        if self.refuse_terminal_type:
            self.send(bytes([IAC, WONT, TTYPE]))
        elif self.terminal_type is not None:
            self.send(bytes([IAC, WILL, TTYPE]))

    def _subnegotiated(self, body):
        self.subnegotiations.append(body)
        if body == bytes([TTYPE, 1]) and self.terminal_type is not None:
            self.send(bytes([IAC, SB, TTYPE, 0]) + self.terminal_type.encode() +
                      bytes([IAC, SE]))

    def send(self, raw):
        self.sock.sendall(raw)

    def type_line(self, text):
        """The answer and Enter, as telnet clients send Enter: CR NUL."""
        self.send(text.encode("latin-1") + b"\r\0")

    def _feed(self, raw):
        buf = self._pending + raw
        self._pending = b""
        i = 0
        while i < len(buf):
            byte = buf[i]
            if byte != IAC:
                self.data += bytes([byte])
                i += 1
                continue
            if i + 1 >= len(buf):
                break
            verb = buf[i + 1]
            if verb == IAC:
                self.data += b"\xff"
                i += 2
            elif verb in (WILL, WONT, DO, DONT):
                if i + 2 >= len(buf):
                    break
                self._negotiated(verb, buf[i + 2])
                i += 3
            elif verb == SB:
                end = buf.find(bytes([IAC, SE]), i + 2)
                if end < 0:
                    break
                self._subnegotiated(buf[i + 2:end])
                i = end + 2
            else:
                raise AssertionError(f"the door sent telnet command {verb}")
        self._pending = buf[i:]

    def read_until(self, what, start=0):
        """Reads until `what` appears in the data from `start` on; the index
        after it. Fails when the connection ends or the time is up."""
        deadline = time.monotonic() + self.timeout
        while what not in self.data[start:]:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"no {what!r} in {self.data[start:][-400:]!r}")
            ready, _, _ = select.select([self.sock], [], [], remaining)
            if ready:
                raw = self.sock.recv(65536)
                if not raw:
                    raise AssertionError(f"connection ended before {what!r}")
                self._feed(raw)
        return self.data.index(what, start) + len(what)

    def ask(self, prompt, answer, start):
        at = self.read_until(prompt.encode("latin-1"), start)
        self.type_line(answer)
        return at


def bbs_connection():
    """A telnet connection on the loopback address: the BBS's end, which it
    hands to the door, and the caller's."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as server:
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        caller = socket.create_connection(server.getsockname())
        bbs, _ = server.accept()
    return bbs, caller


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
