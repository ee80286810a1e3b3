"""Process test of `sgptlist --probe` against boards listening on loopback:
one that negotiates telnet, one that stays silent, one that closes at once,
an SSH one, a port where nothing listens. The boards record every byte the
prober sends them: there must be none."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_visit import expected_entry, Listing  # noqa: E402
from fixtures import CONFIG, SGPTLIST as PROGRAM  # noqa: E402
from loopback_boards import LoopbackBoards, closed_port  # noqa: E402


def listing(name, phone):
    return Listing(name, "", "Eastvale, ST", "24 hours", phone, "", "Sam Spade", "", "",
                   "Mystic", 2400, 19200)


class ListProbeTest(unittest.TestCase):
    def test_probe_reports_each_board_and_sends_nothing(self):
        boards = LoopbackBoards(["telnet", "silent", "close", "ssh"])
        self.addCleanup(boards.close)
        telnet, silent, close, ssh = boards.ports
        listings = [listing("Telnet", "127.0.0.1:%d" % telnet),
                    listing("Silent", "telnet://127.0.0.1:%d" % silent),
                    listing("Closer", "127.0.0.1:%d" % close),
                    listing("Secure", "ssh://127.0.0.1:%d" % ssh),
                    listing("Gone", "127.0.0.1:%d" % closed_port()),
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
