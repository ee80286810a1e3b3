"""A BBS that hands the door its caller's telnet connection: the loopback
connection, the caller's telnet client, DOOR32.SYS and the door's
directory."""

import os
import select
import socket
import time


# Alt-255 between the words, as SysOps typed it for a blank no one could
# trim: the caller must receive it as the telnet data byte 255, doubled.
BOARD = b"The Lamplight\xffBBS"


IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


ECHO, SGA, TTYPE, NAWS = 1, 3, 24, 31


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
