"""Process tests of build/sgpt as WWIV 5 on Linux runs a door from its chains,
with the drop files exactly as it writes them (LF line ends, DOOR32.SYS comm
type 0 with the caller's socket on line 2 and the minutes left in seconds on
line 9, DOOR.SYS port "COM1" without its colon) and the descriptors it leaks
(its listening socket, and the caller's socket in every way)."""

import os
import select
import socket
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_program import PtyProgram  # noqa: E402
from board_caller import make_directory, visit_stream  # noqa: E402
from callers import Caller, socket_caller, stdio_caller  # noqa: E402
from door_visit import row  # noqa: E402
from telnet_board import BOARD, TelnetCaller, bbs_connection  # noqa: E402
from line_stream import Stream  # noqa: E402

from fixtures import SGPT as PROGRAM  # noqa: E402

IAC, WILL, DO = 255, 251, 253
ECHO, SGA = 1, 3
F10 = "\x1b[21~"
# 253 minutes left: WWIV writes 60 times that on DOOR32.SYS line 9, and the
# door gives one minute less than it is granted.
SECONDS_LEFT, MINUTES_LEFT = 15180, 253


def wwiv_door32_sys(handle):
    """DOOR32.SYS as WWIV writes it on Unix: comm type 0 whatever the caller's
    connection, its socket's descriptor as the handle, seconds on line 9."""
    lines = ["0", str(handle), "38400", "WWIV 5.9.0.3765", "1", "Jane Caller", "JANE",
             "255", str(SECONDS_LEFT), "1", "1"]
    return ("\n".join(lines) + "\n").encode()


def wwiv_door_sys():
    """DOOR.SYS as WWIV writes it: COM1 without the colon, the seconds on
    line 18 and the minutes on line 19."""
    lines = ["COM1", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Jane Caller",
             "Eastvale, ST", "555-0100", "Jane Caller", "X", "255", "12", "01/02/27",
             str(SECONDS_LEFT), str(MINUTES_LEFT), "GR", "25", "N", "1,2,3", "0",
             "12/31/99", "1", "Y", "0", "0", "0", "0", "01/01/80", "/wwiv/data",
             "/wwiv/gfiles", "Sam Spade", "JANE", "00:01", "Y", "N", "N", "7", "0",
             "01/02/27", "07:30:00", "00:01", "99", "0", "0", "0", "", "3", "0"]
    assert len(lines) == 52
    return ("\n".join(lines) + "\n").encode()


def telnet_caller(sock):
    """The caller's telnet client, as test_board's Caller: the door's data
    with the telnet commands taken out (the client answers them)."""
    client = TelnetCaller(sock)

    def receive(timeout):
        if not select.select([sock], [], [], timeout)[0]:
            return b""
        raw = sock.recv(65536)
        if not raw:
            return None
        size = len(client.data)
        client._feed(raw)
        return client.data[size:]

    return Caller(receive, sock.sendall), client


class WwivTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.dir = self.tmp.name
        # The node's temporary directory, where WWIV writes its drop files.
        self.node = os.path.join(self.dir, "e", "1", "temp")
        # WWIV's own listening socket, which the door inherits too.
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(self.listener.close)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.bbs, self.sock = bbs_connection()
        self.addCleanup(self.bbs.close)
        self.addCleanup(self.sock.close)
        self.stream = Stream(True, BOARD.decode("latin-1"))

    def write_drop_files(self):
        make_directory(self.dir, os.path.join(self.node, "door32.sys"),
                       wwiv_door32_sys(self.bbs.fileno()), b"DOOR32.SYS")
        make_directory(self.dir, os.path.join(self.node, "door.sys"), wwiv_door_sys())

    def start(self, args, env=None):
        environment = {"SGPT_COM0": None, "SGPT_COM1": None, "SGPT_TELNET": None}
        environment.update(env or {})
        door = PtyProgram(PROGRAM, args + ["SGPT.CFG"], self.dir, timeout=30,
                          env=environment,
                          pass_fds=[self.listener.fileno(), self.bbs.fileno()])
        self.addCleanup(lambda: door.child.close(force=True))
        return door

    def status_bar_shows(self, door, figure):
        door.wait_until("the status bar", lambda s: s.row_text(24).startswith(" Jane Caller"))
        self.assertEqual(door.screen.row_text(24)[75:], figure)

    def test_the_socket_way_serves_the_telnet_caller_on_the_socket_of_line_2(self):
        self.write_drop_files()
        for name, args, figure in (
                # DOOR32 (Socket) exec mode, %E: the minutes are WWIV's seconds,
                # too wide for the bar's field.
                ("door32.sys", ["--drop-file", os.path.join(self.node, "door32.sys")],
                 ">9999"),
                # The same socket named on the command line (%H) beside the
                # DOOR.SYS (%R), whose line 19 holds the minutes.
                ("door.sys and fd", ["--drop-file", os.path.join(self.node, "door.sys"),
                                     "--line", "fd:%d" % self.bbs.fileno()],
                 " %d " % (MINUTES_LEFT - 1))):
            with self.subTest(name):
                door = self.start(args)
                caller, client = telnet_caller(self.sock)
                caller.wait_for(self.stream.title())
                self.status_bar_shows(door, figure)
                caller.visit_and_return(self.stream)
                self.assertEqual(door.finish(), 0)
                self.assertEqual(caller.received, visit_stream(self.stream))
                self.assertIn((WILL, ECHO), client.answers)
                self.assertIn((DO, SGA), client.answers)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "DPERR.LOG")))
                # WWIV's copy of the socket is still open for the rest of the call.
                self.bbs.sendall(b"back at the BBS")
                caller.wait_for(b"back at the BBS")

    def test_with_telnet_off_the_socket_carries_plain_bytes(self):
        self.write_drop_files()
        # In the environment, or on the command line over the environment's.
        for options, env in (([], {"SGPT_TELNET": "0"}),
                             (["--telnet", "0"], {"SGPT_TELNET": "1"})):
            with self.subTest(options=options):
                door = self.start(options + ["--drop-file",
                                             os.path.join(self.node, "door32.sys")], env)
                caller = socket_caller(self.sock)
                caller.visit_and_return(self.stream)
                self.assertEqual(door.finish(), 0)
                # No negotiation, and the board's byte 255 single.
                self.assertEqual(caller.received, visit_stream(self.stream))

    def test_the_stdio_way_serves_the_caller_on_the_pseudo_terminal(self):
        self.write_drop_files()
        door = self.start(["--drop-file", os.path.join(self.node, "door.sys"), "--line", "-"],
                          {"TERM": None})

        caller = stdio_caller(door.child)
        caller.visit_and_return(self.stream)
        self.assertEqual(door.finish(), 0)
        self.assertEqual(caller.received, visit_stream(self.stream))

    def test_the_port_way_connects_to_the_port_on_the_command_line(self):
        self.write_drop_files()
        board = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(board.close)
        board.bind(("127.0.0.1", 0))
        board.listen(1)
        # Listen Socket Port exec mode: %Z is the port; line 2 still names the
        # caller's socket, which the door leaves to WWIV.
        door = self.start(["--drop-file", os.path.join(self.node, "door32.sys"),
                           "--line", "tcp:127.0.0.1:%d" % board.getsockname()[1]])
        board.settimeout(20)
        connection, _ = board.accept()
        with connection:
            caller = socket_caller(connection)
            caller.visit_and_return(self.stream)
            self.assertEqual(door.finish(), 0)
            self.assertEqual(caller.received, visit_stream(self.stream))
        self.sock.setblocking(False)
        with self.assertRaises(BlockingIOError):
            self.sock.recv(100)

    def test_a_console_session_with_comm_type_0_stays_one(self):
        # A local logon: comm type 0 with the console's own descriptor, a
        # terminal and no socket.
        make_directory(self.dir, "door32.sys", wwiv_door32_sys(0), b"DOOR32.SYS")
        door = self.start([])
        door.wait_until("the title screen", lambda s: s.row_text(22) == row(
            "    Press [ENTER] to continue..."))
        self.assertIn("(Local)", door.screen.row_text(24))
        door.child.send(F10)
        self.assertEqual(door.finish(), 5)
        self.sock.setblocking(False)
        with self.assertRaises(BlockingIOError):
            self.sock.recv(100)


if __name__ == "__main__":
    unittest.main()
