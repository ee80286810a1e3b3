"""Boards listening on 127.0.0.1, served by one thread, for the probe's
process test and its benchmark. Each board is of a kind: "telnet" greets a
caller with an option negotiation, "ssh" with its version line, "silent"
says nothing, "close" closes the connection at once. Every byte a caller
sends is counted in `received`."""

import selectors
import socket
import threading

GREETINGS = {"telnet": b"\xff\xfb\x01\xff\xfb\x03Welcome\r\n", "silent": None,
             "close": b"", "ssh": b"SSH-2.0-Loopback_1.0\r\n"}


class LoopbackBoards:
    def __init__(self, kinds):
        self.selector = selectors.DefaultSelector()
        self.ports = []
        self.received = 0
        for kind in kinds:
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(16)
            listener.setblocking(False)
            self.selector.register(listener, selectors.EVENT_READ, kind)
            self.ports.append(listener.getsockname()[1])
        self.stopped = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.stopped:
            for key, _ in self.selector.select(0.05):
                if key.data == "caller":
                    try:
                        data = key.fileobj.recv(256)
                    except OSError:
                        data = b""
                    self.received += len(data)
                    if not data:
                        self.selector.unregister(key.fileobj)
                        key.fileobj.close()
                    continue
                caller, _ = key.fileobj.accept()
                greeting = GREETINGS[key.data]
                if greeting == b"":
                    caller.close()
                    continue
                if greeting:
                    caller.sendall(greeting)
                caller.setblocking(False)
                self.selector.register(caller, selectors.EVENT_READ, "caller")

    def close(self):
        self.stopped = True
        self.thread.join()
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()


def closed_port():
    """A loopback port on which nothing listens."""
    nothing = socket.socket()
    nothing.bind(("127.0.0.1", 0))
    port = nothing.getsockname()[1]
    nothing.close()
    return port
