"""Process tests of build/sgpt on a caller's connection that the BBS shares
with the door (a socket, or a pseudo-terminal on standard I/O): it is left as
the BBS set it whatever ends the door, and a caller who stops reading does not
hold the node."""

import fcntl
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_program import PtyProgram  # noqa: E402
from telnet_board import door32_sys, make_directory  # noqa: E402
from fixtures import LIBFAKETIME  # noqa: E402

from fixtures import SGPT as PROGRAM  # noqa: E402
PRESS_ENTER = b"] to continue..."


def tcp_pair(caller_buffer=None):
    """A loopback connection as a BBS accepts it: the BBS's end and the
    caller's. `caller_buffer` makes the caller's receive buffer that small."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as server:
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        caller = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if caller_buffer:
            caller.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, caller_buffer)
        caller.connect(server.getsockname())
        bbs, _ = server.accept()
    return bbs, caller


class PtyPair:
    """A pseudo-terminal as a BBS hands it to a door on standard I/O: the
    BBS's end (the slave) and the caller's (the master)."""

    def __init__(self):
        self.caller, self.bbs = os.openpty()

    def fileno(self):
        return self.bbs

    def close(self):
        os.close(self.bbs)
        os.close(self.caller)


def shared_state(bbs):
    """What the BBS set on its end and must find again: the status flags of
    the open file description, and a socket's TCP_NODELAY."""
    flags = fcntl.fcntl(bbs.fileno(), fcntl.F_GETFL)
    if isinstance(bbs, PtyPair):
        return flags, None
    return flags, bbs.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY)


def read_until(fd, what, timeout=30):
    received = b""
    deadline = time.monotonic() + timeout
    while what not in received:
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            raise AssertionError(f"no {what!r} in {received[-200:]!r}")
        data = os.read(fd, 65536)
        if not data:
            raise AssertionError(f"connection ended before {what!r}")
        received += data
    return received


class SharedSocketTest(unittest.TestCase):
    def start(self, directory, bbs, how):
        """The door with the caller on `bbs`: named by a DOOR32.SYS, or on
        its standard input and output."""
        if how == "door32":
            make_directory(directory, "DOOR32.SYS", door32_sys(bbs.fileno()), b"DOOR32.SYS")
            return subprocess.Popen([PROGRAM, "SGPT.CFG"], cwd=directory,
                                    pass_fds=[bbs.fileno()], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    env={k: v for k, v in os.environ.items()
                                         if not k.startswith("SGPT_COM")})
        lines = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Jane Caller",
                 "Eastvale, ST", "555-0100", "555-0101", "SECRET", "50", "12",
                 "12-01-92", "3600", "60", "GR", "24"] + [""] * 31
        make_directory(directory, "DOOR.SYS", ("\n".join(lines) + "\n").encode(),
                       b"DOOR.SYS")
        return subprocess.Popen([PROGRAM, "SGPT.CFG"], cwd=directory, stdin=bbs,
                                stdout=bbs, stderr=subprocess.DEVNULL,
                                env=dict(os.environ, SGPT_COM1="-"))

    def test_the_bbs_connection_is_as_it_set_it_after_every_signal(self):
        for how in ("door32", "stdio", "stdio pty"):
            for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM,
                           signal.SIGKILL):
                with self.subTest(how=how, signal=number.name), \
                        tempfile.TemporaryDirectory() as directory:
                    if how == "stdio pty":
                        bbs = PtyPair()
                        caller = bbs.caller
                    else:
                        bbs, caller_socket = tcp_pair()
                        caller = caller_socket.fileno()
                    before = shared_state(bbs)
                    door = self.start(directory, bbs, how.split()[0])
                    try:
                        read_until(caller, PRESS_ENTER)
                        os.write(caller, b"\r\0")  # the door is at its next prompt
                        read_until(caller, PRESS_ENTER)
                        door.send_signal(number)
                        self.assertEqual(door.wait(timeout=30), -number)
                        self.assertEqual(shared_state(bbs), before)
                    finally:
                        if door.poll() is None:
                            door.kill()
                        bbs.close()
                        if how != "stdio pty":
                            caller_socket.close()

    @unittest.skipUnless(os.path.exists(LIBFAKETIME), "needs libfaketime (faketime)")
    def test_a_caller_who_stops_reading_is_let_go_after_five_minutes(self):
        with tempfile.TemporaryDirectory() as directory:
            bbs, caller = tcp_pair(caller_buffer=4096)
            bbs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
            make_directory(directory, "DOOR32.SYS", door32_sys(bbs.fileno()), b"DOOR32.SYS")
            with open(os.path.join(directory, "SGPT.TXT"), "wb") as text:
                text.write(b"".join(b"%04d the same line again and again\r\n" % n
                                    for n in range(5000)))
            # The clock runs a hundred times as fast: five minutes in three
            # seconds.
            door = PtyProgram(PROGRAM, ["SGPT.CFG"], directory, timeout=60,
                              env={"SGPT_COM1": None, "LD_PRELOAD": LIBFAKETIME,
                                   "FAKETIME": "+0 x100",
                                   "ASAN_OPTIONS": "verify_asan_link_order=0"},
                              pass_fds=[bbs.fileno()])
            try:
                read_until(caller.fileno(), PRESS_ENTER)
                # Title, intro, the instructions and Enter for every page,
                # typed ahead; then the caller reads nothing more.
                caller.sendall(b"\r\0\r\0" + b"2\r\0" + b"\r\0" * 300)
                door.wait_until("the inactivity message", lambda s: any(
                    "No input in 5 minutes!" in s.row_text(r)
                    for r in range(1, 24)))
                self.assertEqual(door.finish(), 4)
            finally:
                bbs.close()
                caller.close()


if __name__ == "__main__":
    unittest.main()
