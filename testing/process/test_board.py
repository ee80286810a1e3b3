"""Process tests of build/sgpt under the door entries of today's Linux boards:
a board that listens on the loopback for its door to connect (the port on the
command line or in SGPT_COM1), one that runs its doors on standard I/O and
writes DOOR32.SYS handle -1, and nodes whose drop files lie in directories
of their own while they share one SGPT.CFG (--drop-file)."""

import os
import socket
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_caller import make_directory, visit_stream  # noqa: E402
from callers import pty_caller, socket_caller, stdio_caller  # noqa: E402
from pty_program import PtyProgram  # noqa: E402
from door_visit import row  # noqa: E402
from telnet_board import BOARD, door32_sys  # noqa: E402
from line_stream import Stream, door_sys  # noqa: E402

from fixtures import SGPT as PROGRAM  # noqa: E402
F10 = "\x1b[21~"


class ConnectTest(unittest.TestCase):
    """The board listens on the loopback; the door connects there."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.dir = self.tmp.name
        make_directory(self.dir, "DOOR.SYS", door_sys("GR"))
        self.board = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(self.board.close)
        self.board.bind(("127.0.0.1", 0))
        self.line = "tcp:127.0.0.1:%d" % self.board.getsockname()[1]

    def start(self, args, env):
        door = PtyProgram(PROGRAM, args, self.dir, timeout=30, env=env)
        self.addCleanup(lambda: door.child.close(force=True))
        return door

    def test_the_callers_stream_is_the_com1_stream_with_byte_255_single(self):
        self.board.listen(3)
        # The port on the command line, as a board substitutes it, or in the
        # environment; the command line decides over SGPT_COM1.
        for args, env in ((["--line", self.line, "SGPT.CFG"], {"SGPT_COM1": "/dev/null"}),
                          (["SGPT.CFG"], {"SGPT_COM1": self.line}),
                          (["--com1", self.line, "SGPT.CFG"], {"SGPT_COM1": "/dev/null"})):
            with self.subTest(args=args):
                door = self.start(args, env)
                self.board.settimeout(20)
                connection, _ = self.board.accept()
                with connection:
                    caller = socket_caller(connection)
                    stream = Stream(True, BOARD.decode("latin-1"))
                    caller.visit_and_return(stream)
                    self.assertEqual(door.finish(), 0)
                    # The board's name holds a 255: one on the wire, as on COM1.
                    self.assertEqual(caller.received, visit_stream(stream))
                    self.assertEqual(caller.received.count(b"\xff"), 1)

    def test_the_board_closing_the_connection_is_carrier_loss(self):
        self.board.listen(1)
        door = self.start(["--line", self.line, "SGPT.CFG"], {})
        self.board.settimeout(20)
        connection, _ = self.board.accept()
        socket_caller(connection).wait_for(Stream(True, BOARD.decode("latin-1")).title())
        connection.close()
        self.assertEqual(door.finish(), 2)

    def test_a_refused_connection_is_a_comm_port_error(self):
        # Bound and never listening: the connection is refused.
        door = self.start(["--line", self.line, "SGPT.CFG"], {})
        self.assertEqual(door.finish(), 1)
        with open(os.path.join(self.dir, "DPERR.LOG"), "rb") as log:
            self.assertRegex(log.read(), rb"^Signpost ERROR 57 at line 0 on .*\r\n$")


class StandardIoHandleTest(unittest.TestCase):
    def test_handle_minus_one_serves_the_caller_on_standard_io_with_no_console(self):
        with tempfile.TemporaryDirectory() as directory:
            make_directory(directory, "door32.sys", door32_sys(-1), b"DOOR32.SYS")
            # The door's own pseudo-terminal is the caller's terminal, an
            # ANSI-BBS one as TERM says.
            door = PtyProgram(PROGRAM, ["SGPT.CFG"], directory, timeout=30,
                              env={"SGPT_COM1": None, "TERM": "ansi"})
            try:
                caller = stdio_caller(door.child)
                stream = Stream(True, BOARD.decode("latin-1"))
                caller.visit_and_return(stream)
                self.assertEqual(door.finish(), 0)
                # From the first byte on, only the caller's stream: no
                # console, not even the terminal set-up of one.
                self.assertEqual(caller.received, visit_stream(stream))
            finally:
                door.child.close(force=True)


class SharedConfigurationTest(unittest.TestCase):
    def test_two_nodes_with_their_own_drop_files_share_one_sgpt_cfg(self):
        with tempfile.TemporaryDirectory() as directory:
            make_directory(directory, "DOOR.SYS", door_sys("GR"))
            callers, doors = [], []
            for node, name in ((1, "Ann Nodeone"), (2, "Bob Nodetwo")):
                drop = os.path.join(directory, "node%d" % node, "door.sys")
                os.makedirs(os.path.dirname(drop))
                with open(drop, "wb") as file:
                    file.write(door_sys("GR").replace(b"Jane Caller", name.encode()))
                caller = pty_caller()
                self.addCleanup(caller.close)
                door = PtyProgram(PROGRAM, ["--drop-file", drop, "--line", caller.path,
                                            "SGPT.CFG"], directory, timeout=30)
                self.addCleanup(lambda d=door: d.child.close(force=True))
                callers.append(caller)
                doors.append((door, name))
            for door, name in doors:
                door.wait_until("the status bar", lambda s, n=name: s.row_text(24).startswith(
                    " " + n))
                door.wait_until("the title screen", lambda s: s.row_text(22) == row(
                    "    Press [ENTER] to continue..."))
                door.child.send(F10)
            for door, _ in doors:
                self.assertEqual(door.finish(), 5)
            self.assertFalse(os.path.exists(os.path.join(directory, "DPERR.LOG")))


if __name__ == "__main__":
    unittest.main()
