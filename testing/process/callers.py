"""The caller's end of the door's line, whatever the line is: one Caller
class over a way to receive and a way to send, and its ends of a
pseudo-terminal, of the door's standard I/O, of a socket pair and of a
connected socket."""

import os
import select
import socket
import threading
import time

from pty_program import child_reader


class Caller:
    """What the caller has received, and what it sends. `receive(timeout)`
    gives the bytes that came within `timeout` (b"" when none did), or None
    once the line has ended."""

    def __init__(self, receive, send, hang_up=None, close=None):
        self.receive = receive
        self.send = send
        self.received = b""
        self._hang_up = hang_up
        self._close = close
        self._lock = threading.Lock()
        self._reader = None

    def pump(self, timeout):
        """Takes what comes within `timeout`; False once the line has ended."""
        chunk = self.receive(timeout)
        if chunk is None:
            return False
        with self._lock:
            self.received += chunk
        return True

    def wait_until(self, what, condition, timeout=20):
        """Reads until `condition(received)` holds; fails with the last bytes
        when the line ends first or the time is up."""
        deadline = time.monotonic() + timeout
        while True:
            with self._lock:
                if condition(self.received):
                    return
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"the caller never received {what}; "
                                     f"last bytes {self.received[-200:]!r}")
            if self._reader is not None:
                time.sleep(min(remaining, 0.05))
            elif not self.pump(min(remaining, 0.2)):
                raise AssertionError(f"the line ended before {what}; "
                                     f"last bytes {self.received[-200:]!r}")

    def wait_for(self, data, timeout=20):
        """Reads until what was received ends with `data`: a test that then
        compares the whole stream knows that nothing came after it."""
        self.wait_until(repr(data[-60:]), lambda received: received.endswith(data), timeout)

    def wait_for_part(self, what, data, timeout=30):
        """Reads until `data` has come, wherever it stands in what was
        received (a caller read in the background may have more behind it)."""
        self.wait_until(what, lambda received: data in received, timeout)

    def read_in_background(self):
        """From now on a thread takes whatever comes, so that the door never
        waits on a caller the test is not reading (while it plays the SysOp,
        say); waits then only look."""
        def read():
            while self.pump(0.2):
                pass
        self._reader = threading.Thread(target=read, daemon=True)
        self._reader.start()

    def take(self):
        """What was received so far, forgotten."""
        with self._lock:
            data, self.received = self.received, b""
        return data

    def visit_and_return(self, stream):
        """Goes through title, intro and menu and returns to the board."""
        self.wait_for(stream.title())
        self.send(b"\r")
        self.wait_for(stream.intro())
        self.send(b"\r")
        self.wait_for(stream.menu())
        self.send(b"3\r")
        self.wait_for(stream.quit())
        self.send(b"Y\r")
        self.wait_for(stream.closing())

    def hang_up(self):
        self._hang_up()

    def close(self):
        if self._close is not None:
            self._close()


def pty_caller():
    """The caller's end of a pseudo-terminal pair; the door opens the other
    end by its path (`caller.path`). The test keeps the door's end open too:
    a master whose other end no one holds reads as hung up."""
    master, slave = os.openpty()
    ends = {"master": master}

    def receive(timeout):
        fd = ends["master"]
        if fd is None:
            return None
        if not select.select([fd], [], [], timeout)[0]:
            return b""
        try:
            return os.read(fd, 65536)
        except OSError:  # EIO: the door's end has closed
            return None

    def hang_up():
        os.close(ends["master"])
        ends["master"] = None

    def close():
        os.close(slave)
        if ends["master"] is not None:
            hang_up()

    caller = Caller(receive, lambda data: os.write(ends["master"], data), hang_up, close)
    caller.path = os.ttyname(slave)
    return caller


def stdio_caller(child):
    """The caller on the door's standard input and output: the door's own
    pseudo-terminal (a pexpect child)."""
    return Caller(child_reader(child), child.send)


def socket_caller(sock):
    """The caller at the far end of a connected stream socket."""
    def receive(timeout):
        if not select.select([sock], [], [], timeout)[0]:
            return b""
        return sock.recv(65536) or None

    return Caller(receive, sock.sendall, sock.close)


def socket_pair_caller():
    """The caller on the door's standard input and output as one end of a
    socket pair, as a telnet server that hands a door its connection does;
    the door's end is `caller.doors`."""
    ours, doors = socket.socketpair()
    caller = socket_caller(ours)
    caller.doors = doors
    return caller
