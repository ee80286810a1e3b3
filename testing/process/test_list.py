"""Process tests of build/sgptlist on a board's real files: SGPT.CFG named
from another directory, the table on a terminal and through a pipe, JSON,
the check and the errors."""

import collections
import csv
import dataclasses
import io
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_visit import (Door, Listing, expected_entry,  # noqa: E402
                        make_door_directory, read_file, save_and_leave, split_entries,
                        walk_to_thanks)
from fixtures import CONFIG  # noqa: E402

from fixtures import SGPTLIST as PROGRAM  # noqa: E402
LISTINGS = [
    Listing("Night Owl", "", "Eastvale, ST", "24 hours", "555-0100", "", "Sam Spade",
            "Files and doors", "Caf\xe9 open late", "Wildcat", 2400, 19200),
    Listing("A board with a name longer than its field", "2", "Westvale, ST", "9-5",
            "555-0200", "555-0201", "Jo", "", "", "Searchlight", 1200, 14400),
]


def entries(ansi):
    return b"".join(expected_entry(listing, ansi) for listing in LISTINGS)


class ListTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name
        self.board = os.path.join(self.dir, "board")
        # The bulletins in lower case: DOS names match in any case.
        os.makedirs(os.path.join(self.board, "bull"))
        self.write("SGPT.CFG", CONFIG)
        self.write("bull/bull1.scr", b"\x1b[1;33mOur boards\x1b[0m\r\n" + entries(True))
        self.write("bull/bull1.bbs", entries(False).replace(b"\r\n", b"\n"))

    def write(self, name, data):
        with open(os.path.join(self.board, name), "wb") as file:
            file.write(data)

    def run_list(self, *args):
        return subprocess.run([PROGRAM, *args], cwd=self.dir, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=30)

    def test_table_through_a_pipe_from_another_directory(self):
        result = self.run_list("board/SGPT.CFG")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        lines = result.stdout.decode().splitlines()
        self.assertEqual(len(lines), 3, lines)
        self.assertEqual(lines[0].split()[:3], ["No.", "BBS", "Name"])
        self.assertTrue(lines[1].startswith("    1  Night Owl  "), lines[1])
        self.assertIn("2,400 to 19,200", lines[1])
        # Written whole, pushing the rest of the line to the right.
        self.assertIn("A board with a name longer than its field  Westvale", lines[2])

    def table_at(self, width):
        child = pexpect.spawn(PROGRAM, ["board/SGPT.CFG"], cwd=self.dir,
                              dimensions=(24, width), env=dict(os.environ, LC_ALL="C.UTF-8"))
        child.expect(pexpect.EOF, timeout=30)
        child.close()
        self.assertEqual(child.exitstatus, 0)
        lines = child.before.decode().splitlines()
        for line in lines:
            self.assertLessEqual(len(line), width, line)
        return lines

    def test_table_fitted_to_the_terminal(self):
        # At 80 columns each listing takes two lines; the name, the phone and
        # the rates are whole.
        lines = self.table_at(80)
        self.assertEqual(lines[2:4], [
            "    1  Night Owl                  555-0100        2,400 to 19,200",
            "       Eastvale, ST          Sam Spade             Wildcat"])
        # A name of 41 characters pushes the rest while the line has room:
        # one column short, it loses its last character.
        self.assertEqual(lines[4], "    2  A board with a name longer than its fie\u2026  "
                         "555-0200        1,200 to 14,400")
        lines = self.table_at(60)
        self.assertEqual(len(lines), 6, lines)
        self.assertIn("\u2026", lines[4])
        self.assertEqual(len(self.table_at(200)), 3)

    def test_json_has_every_field(self):
        result = self.run_list("--json", "board/SGPT.CFG")
        self.assertEqual(result.returncode, 0)
        listings = json.loads(result.stdout.decode())
        self.assertEqual([listing["number"] for listing in listings], [1, 2])
        first = listings[0]
        self.assertEqual(first["files"], ["ansi", "plain"])
        self.assertEqual(first["comment2"], "Caf\u0398 open late")  # 0xE9 in code page 437
        self.assertEqual((first["lowestBaud"], first["highestBaud"]), (2400, 19200))
        self.assertEqual(listings[1]["phoneNode2"], "555-0201")

    def test_exports(self):
        result = self.run_list("--export", "csv", "board/SGPT.CFG")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        rows = list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))
        self.assertEqual(rows[0][:3], ["number", "boardName", "location"])
        self.assertEqual(rows[1], ["1", "Night Owl", "Eastvale, ST", "24 hours", "555-0100", "",
                                   "Sam Spade", "Files and doors", "Caf\u0398 open late",
                                   "Wildcat", "2400", "19200", ""])
        self.assertEqual(len(rows), 3)
        self.write("bull/bull1.scr", expected_entry(dataclasses.replace(
            LISTINGS[0], phone1="telnet://owl.example.org:2323"), True) + entries(True))
        result = self.run_list("--export", "syncterm", "board/SGPT.CFG")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"[Night Owl]\n\tAddress=owl.example.org\n\tPort=2323\n"
                         b"\tConnectionType=Telnet\n\n")
        self.assertEqual(result.stderr, b"sgptlist: 1 listing in the dialing directory; "
                         b"2 listings left out: 2 give only telephone numbers\n")

    def test_import_another_boards_list(self):
        with open(os.path.join(self.dir, "syncterm.lst"), "wb") as file:
            file.write(b"[Night Owl]\n\tAddress=555-0100\n\tConnectionType=Modem\n\n"
                       b"[Dawn Patrol]\n\tAddress=dawn.example.org\n\tPort=2323\n")
        before = read_file(os.path.join(self.board, "bull/bull1.scr"))
        result = self.run_list("--import", "syncterm.lst", "--dry-run", "board/SGPT.CFG")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, b'Skipped "Night Owl" (555-0100): already listed as '
                         b'entry 1.\nWould add "Dawn Patrol" (dawn.example.org:2323).\n'
                         b"1 listing would be added, 1 skipped.\n")
        self.assertEqual(read_file(os.path.join(self.board, "bull/bull1.scr")), before)
        result = self.run_list("--import", "syncterm.lst", "board/SGPT.CFG")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        added = Listing("Dawn Patrol", "", "", "", "dawn.example.org:2323", "", "", "", "", "",
                        0, 0)
        for name, ansi in (("bull/bull1.scr", True), ("bull/bull1.bbs", False)):
            entry = expected_entry(added, ansi)
            self.assertTrue(read_file(os.path.join(self.board, name)).endswith(entry), name)

    def test_check(self):
        self.assertEqual(self.run_list("--check", "board/SGPT.CFG").returncode, 0)
        plain = entries(False)
        self.write("bull/bull1.bbs", plain[:len(plain) - 300])
        result = self.run_list("--check", "board/SGPT.CFG")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "entry 2 (A board with a name longer than its field): in BULL\\BULL1.SCR "
            "(lines 15 to 23), not in BULL\\BULL1.BBS",
            "entry 3 (A board with a name longer than its field): torn in BULL\\BULL1.BBS, "
            "lines 14 to 16",
            "3 listings, 2 problems"])

    def test_remove_asks_at_the_terminal(self):
        child = pexpect.spawn(PROGRAM, ["--remove", "1", "board/SGPT.CFG"], cwd=self.dir,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))
        child.expect_exact("  entry 1 (Night Owl), Eastvale, ST, SysOp Sam Spade\r\n"
                           "Remove this listing? [y/N] ", timeout=30)
        child.send("y\r")
        child.expect_exact("Removed entry 1 (Night Owl).\r\n", timeout=30)
        child.expect(pexpect.EOF, timeout=30)
        child.close()
        self.assertEqual(child.exitstatus, 0)
        with open(os.path.join(self.board, "bull", "bull1.scr"), "rb") as file:
            self.assertEqual(file.read(), b"\x1b[1;33mOur boards\x1b[0m\r\n" +
                             expected_entry(LISTINGS[1], True))
        # Without a terminal to ask at, nothing is removed but with --yes.
        result = self.run_list("--remove", "1", "board/SGPT.CFG")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"--yes removes without asking", result.stderr)
        listings = json.loads(self.run_list("--json", "board/SGPT.CFG").stdout)
        self.assertEqual(listings[0]["boardName"], LISTINGS[1].name)

    def test_errors(self):
        result = self.run_list("NO.CFG")
        self.assertEqual((result.returncode, result.stderr),
                         (1, b"sgptlist: NO.CFG: File not found\n"))
        os.remove(os.path.join(self.board, "bull", "bull1.scr"))
        result = self.run_list("board/SGPT.CFG")
        self.assertEqual((result.returncode, result.stderr),
                         (1, b"sgptlist: BULL\\BULL1.SCR: File not found\n"))
        result = self.run_list("--json", "--check")
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.startswith(
            b"sgptlist: --json, --html, --export, --import, --check and --remove go alone\nUsage: sgptlist "),
            result.stderr)


def board_listing(i, prefix):
    return Listing(f"{prefix} {i:02}", "", f"Town {i}, ST", "24 hours", f"555-{i:04}", "",
                   f"Sysop {i}", f"Comment of {i}", "", "Wildcat", 2400, 19200)


class RemovalWhileDoorsSaveTest(unittest.TestCase):
    def test_no_saved_entry_is_lost_or_torn(self):
        doors_count, old_count = 10, 10
        old = [board_listing(i, "Old") for i in range(old_count)]
        new = [board_listing(i, "New") for i in range(doors_count)]
        with tempfile.TemporaryDirectory() as directory:
            make_door_directory(directory)
            header = {"BULL1.SCR": b"Our boards\r\n", "BULL1.BBS": b"OUR BOARDS\r\n"}
            for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
                with open(os.path.join(directory, "BULL", name), "wb") as file:
                    file.write(header[name] +
                               b"".join(expected_entry(listing, ansi) for listing in old))
            doors = [Door(directory) for _ in range(doors_count)]
            # The doors wait at the thank-you screen, the remover with them;
            # then all go at once: every removal takes away listing 1, the
            # oldest, while the doors append theirs.
            ready = threading.Barrier(doors_count + 1, timeout=120)
            failures, statuses, removals = [], [None] * doors_count, []

            def visit(i):
                try:
                    walk_to_thanks(doors[i], new[i])
                    ready.wait()
                    statuses[i] = save_and_leave(doors[i])
                except BaseException as failure:  # reported below
                    ready.abort()
                    failures.append(f"door {i}: {failure}")

            threads = [threading.Thread(target=visit, args=(i,)) for i in range(doors_count)]
            for thread in threads:
                thread.start()
            ready.wait()
            for _ in range(old_count):
                removals.append(subprocess.run(
                    [PROGRAM, "--remove", "1", "--yes"], cwd=directory, capture_output=True,
                    stdin=subprocess.DEVNULL, timeout=60))
            for thread in threads:
                thread.join()
            for door in doors:
                if door.child.isalive():
                    door.child.terminate(force=True)
            self.assertEqual(failures, [])
            self.assertEqual(statuses, [0] * doors_count)
            self.assertEqual([(r.returncode, r.stderr) for r in removals],
                             [(0, b"")] * old_count)
            self.assertEqual(sorted(r.stdout.decode().split("(")[1].split(")")[0]
                                    for r in removals),
                             [listing.name for listing in old])
            for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
                with self.subTest(file=name):
                    data = read_file(directory, "BULL", name)
                    self.assertTrue(data.startswith(header[name]))
                    entries = split_entries(data[len(header[name]):])
                    self.assertEqual(collections.Counter(entries),
                                     collections.Counter(expected_entry(listing, ansi)
                                                         for listing in new))


if __name__ == "__main__":
    unittest.main()
