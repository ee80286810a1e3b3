"""Process test of `sgptlist --probe` against boards listening on loopback:
one that negotiates telnet, one that stays silent, one that closes at once,
an SSH one, a port where nothing listens. The boards record every byte the
prober sends them: there must be none."""

import json
import os
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_door import CONFIG, Listing, expected_entry  # noqa: E402

from fixtures import SGPTLIST as PROGRAM  # noqa: E402

GREETINGS = {"telnet": b"\xff\xfb\x01\xff\xfb\x03Welcome\r\n", "silent": None,
             "close": b"", "ssh": b"SSH-2.0-Loopback_1.0\r\n"}


class Boards:
    """Listeners on 127.0.0.1 served by one thread."""

    def __init__(self, kinds):
        self.selector = selectors.DefaultSelector()
        self.ports = []
        self.received = 0
        self.held = []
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


def listing(name, phone):
    return Listing(name, "", "Eastvale, ST", "24 hours", phone, "", "Sam Spade", "", "",
                   "Mystic", 2400, 19200)


class ListProbeTest(unittest.TestCase):
    def test_probe_reports_each_board_and_sends_nothing(self):
        boards = Boards(["telnet", "silent", "close", "ssh"])
        self.addCleanup(boards.close)
        nothing = socket.socket()
        nothing.bind(("127.0.0.1", 0))
        closed_port = nothing.getsockname()[1]
        nothing.close()
        telnet, silent, close, ssh = boards.ports
        listings = [listing("Telnet", "127.0.0.1:%d" % telnet),
                    listing("Silent", "telnet://127.0.0.1:%d" % silent),
                    listing("Closer", "127.0.0.1:%d" % close),
                    listing("Secure", "ssh://127.0.0.1:%d" % ssh),
                    listing("Gone", "127.0.0.1:%d" % closed_port),
                    listing("Dial-up", "555-0100")]
        with tempfile.TemporaryDirectory() as board:
            os.makedirs(os.path.join(board, "BULL"))
            with open(os.path.join(board, "SGPT.CFG"), "wb") as file:
                file.write(CONFIG)
            for name, ansi in (("BULL/BULL1.SCR", True), ("BULL/BULL1.BBS", False)):
                with open(os.path.join(board, name), "wb") as file:
                    file.write(b"".join(expected_entry(l, ansi) for l in listings))
            result = subprocess.run([PROGRAM, "--json", "--probe-timeout", "1"], cwd=board,
                                    capture_output=True, stdin=subprocess.DEVNULL, timeout=30)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        probes = [entry["probe"] for entry in json.loads(result.stdout)]
        self.assertEqual([p and p["state"] for p in probes],
                         ["answering", "silent", "closed", "answering", "refusing", None])
        self.assertTrue(probes[0]["telnetNegotiated"])
        self.assertEqual(probes[1]["detail"], "connected, said nothing")
        self.assertEqual(probes[3]["detail"], "SSH-2.0-Loopback_1.0")
        self.assertEqual(boards.received, 0)


if __name__ == "__main__":
    unittest.main()
