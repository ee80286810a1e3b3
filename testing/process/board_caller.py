"""The caller of a board's door over whatever connection, the stream of a
visit that returns to the board at once, and the directory a board's door
starts in."""

import os
import select
import time

from fixtures import PROBE
from line_stream import CRLF
from telnet_board import config


def make_directory(directory, drop_name, drop_bytes, config_drop=b"DOOR.SYS"):
    os.makedirs(os.path.join(directory, "BULL"), exist_ok=True)
    with open(os.path.join(directory, "SGPT.CFG"), "wb") as file:
        file.write(config(config_drop))
    path = os.path.join(directory, drop_name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(drop_bytes)


def visit_stream(stream):
    """What a caller who goes through title, intro and menu and returns to
    the BBS receives, from the door's first byte to its last: the terminal
    probe first, as no setting names the caller's terminal."""
    return (PROBE + stream.clear() + stream.title() + CRLF + stream.intro() + CRLF +
            stream.menu() + b"3" + CRLF + stream.quit() + b"Y" + CRLF + stream.closing())


class Caller:
    """The caller's end of whatever connection: what it received, and its
    answers to the visit's prompts."""

    def __init__(self, receive, send):
        self.receive = receive
        self.send = send
        self.received = b""

    def wait_for(self, data, timeout=20):
        deadline = time.monotonic() + timeout
        while not self.received.endswith(data):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"never received {data[-60:]!r}; "
                                     f"last bytes {self.received[-200:]!r}")
            chunk = self.receive(min(remaining, 0.2))
            if chunk is None:
                raise AssertionError(f"the connection ended before {data[-60:]!r}")
            self.received += chunk

    def visit_and_return(self, stream):
        self.wait_for(stream.title())
        self.send(b"\r")
        self.wait_for(stream.intro())
        self.send(b"\r")
        self.wait_for(stream.menu())
        self.send(b"3\r")
        self.wait_for(stream.quit())
        self.send(b"Y\r")
        self.wait_for(stream.closing())


def socket_caller(sock):
    def receive(timeout):
        if not select.select([sock], [], [], timeout)[0]:
            return b""
        data = sock.recv(65536)
        return data or None
    return Caller(receive, sock.sendall)
