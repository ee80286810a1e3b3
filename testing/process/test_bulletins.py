"""Process tests of the bulletins as shared data: doors killed at random
moments while many save at once leave whole entries, each listing in both
files or in neither; a door waiting for a lock another program holds still
ends at once on the host's hang-up."""

import collections
import fcntl
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_door import (CONFIG, Listing, door_sys, expected_entry,  # noqa: E402
                       read_file, split_entries)

from fixtures import SGPT as PROGRAM  # noqa: E402
# How long the doors are killed for, in seconds.
STORM_SECONDS = float(os.environ.get("SGPT_STORM_SECONDS", "3"))
STORM_DOORS = 12


def make_directory(directory):
    """A door directory whose DOOR.SYS puts the caller on COM1:, which
    SGPT_COM1=- makes the door's standard input and output."""
    os.mkdir(os.path.join(directory, "BULL"))
    with open(os.path.join(directory, "SGPT.CFG"), "wb") as file:
        file.write(CONFIG)
    with open(os.path.join(directory, "DOOR.SYS"), "wb") as file:
        file.write(door_sys(port="COM1:"))


def listing(number):
    return Listing(name=f"Board {number}", nodes="", location=f"Town {number}, ST",
                   hours="24 hours", phone1=f"555-{number:04}", phone2="",
                   sysop=f"Sysop {number}", comment1=f"First comment of {number}. " * 3,
                   comment2="Callers welcome", software="Wildcat", lowest=2400,
                   highest=19200)


def visit_keys(board):
    """Everything a caller types to save `board` and leave, typed ahead."""
    answers = [board.name, "N", board.location, board.hours, board.phone1, board.sysop,
               board.comment1, board.comment2, board.software, str(board.lowest),
               str(board.highest)]
    return ("\r\r1\r" + "".join(a + "\r" for a in answers) + "Y\r\r\r\r").encode("latin-1")


def start_door(directory, board):
    """The door with the caller's keys waiting on its standard input; the
    pipe stays open, as a caller's line does."""
    read_end, write_end = os.pipe()
    door = subprocess.Popen([PROGRAM, "SGPT.CFG"], cwd=directory, stdin=read_end,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            env=dict(os.environ, SGPT_COM1="-"))
    os.close(read_end)
    os.write(write_end, visit_keys(board))
    return door, write_end


def read_to_thanks(door):
    """Reads what the door sends up to its thank-you screen, after which it
    saves; returns what it read from that screen on."""
    seen = b""
    thanks = b"Thanks for using"
    while thanks not in seen:
        chunk = os.read(door.stdout.fileno(), 65536)
        if not chunk:
            raise AssertionError("the door ended before its thank-you screen")
        seen += chunk
    return seen[seen.index(thanks):]


def finish(door, write_end, timeout=60):
    """Reads the door's output to its end; its exit status."""
    try:
        door.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        door.kill()
        door.communicate()
        raise
    finally:
        os.close(write_end)
    return door.returncode


def listings_in(directory, name, ansi, boards):
    """The boards whose whole entries the file holds, in order, and what it
    holds that is no whole entry of one of them."""
    by_entry = {expected_entry(board, ansi): board.name for board in boards}
    data = read_file(directory, "BULL", name)
    try:
        entries = split_entries(data)
    except AssertionError as failure:
        return [], [str(failure)]
    return ([by_entry[e] for e in entries if e in by_entry],
            [e for e in entries if e not in by_entry])


class KillStormTest(unittest.TestCase):
    def test_doors_killed_while_saving_leave_whole_paired_entries(self):
        with tempfile.TemporaryDirectory() as directory:
            make_directory(directory)
            boards = [listing(0)]
            # One whole visit first: how long a door takes from its thank-you
            # screen to its end, to aim the kills at the save between them.
            door, write_end = start_door(directory, boards[0])
            read_to_thanks(door)
            started = time.monotonic()
            self.assertEqual(finish(door, write_end), 0)
            tail = time.monotonic() - started
            saved = {boards[0].name}
            kills = 0
            lock = threading.Lock()
            deadline = time.monotonic() + STORM_SECONDS

            def storm(worker):
                nonlocal kills
                rng = random.Random(worker)
                number = worker
                while time.monotonic() < deadline:
                    number += STORM_DOORS
                    board = listing(1000 + number)
                    with lock:
                        boards.append(board)
                    door, write_end = start_door(directory, board)
                    read_to_thanks(door)
                    time.sleep(rng.uniform(0, 1.5) * tail)
                    door.kill()
                    status = finish(door, write_end)
                    with lock:
                        if status == 0:
                            saved.add(board.name)  # told "Returning to"
                        else:
                            kills += 1

            workers = [threading.Thread(target=storm, args=(i,)) for i in range(STORM_DOORS)]
            for worker in workers:
                worker.start()
            for worker in workers:
                worker.join()
            last = listing(99999)
            boards.append(last)
            self.assertEqual(finish(*start_door(directory, last)), 0)
            saved.add(last.name)

            ansi, torn_ansi = listings_in(directory, "BULL1.SCR", True, boards)
            plain, torn_plain = listings_in(directory, "BULL1.BBS", False, boards)
            only_ansi = set(ansi) - set(plain)
            only_plain = set(plain) - set(ansi)
            print(f"\n{kills} doors killed, {len(ansi)} listings saved, "
                  f"{len(saved)} of them told so; torn entries: {len(torn_ansi)} ANSI, "
                  f"{len(torn_plain)} plain; listings in one file only: "
                  f"{len(only_ansi)} ANSI, {len(only_plain)} plain", file=sys.stderr)
            self.assertGreater(kills, 0)
            self.assertEqual((torn_ansi, torn_plain), ([], []))
            self.assertEqual((only_ansi, only_plain), (set(), set()))
            self.assertEqual([n for n, c in collections.Counter(ansi).items() if c > 1], [])
            self.assertEqual(saved - set(ansi), set())
            # One lock for the pair: the two files even hold them in one order.
            self.assertEqual(ansi, plain)
            self.assertEqual(read_file(directory, "BULL", "BULL1.SCR.lock"), b"")


class HeldLockTest(unittest.TestCase):
    def test_a_hang_up_ends_a_door_waiting_for_a_held_lock_and_nothing_is_saved(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name), \
                    tempfile.TemporaryDirectory() as directory:
                make_directory(directory)
                lock_file = os.path.join(directory, "BULL", "BULL1.SCR.lock")
                # Another program (a hung door, a tool) holds the lock.
                holder = subprocess.Popen(
                    [sys.executable, "-c",
                     "import fcntl, sys, time\n"
                     "f = open(sys.argv[1], 'a')\n"
                     "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                     "print('held', flush=True)\n"
                     "time.sleep(120)\n", lock_file],
                    stdout=subprocess.PIPE)
                try:
                    self.assertEqual(holder.stdout.readline(), b"held\n")
                    door, write_end = start_door(directory, listing(1))
                    # The thank-you screen, then the screen the save clears.
                    seen = read_to_thanks(door)
                    while b"\f" not in seen:
                        chunk = os.read(door.stdout.fileno(), 65536)
                        self.assertTrue(chunk, "the door ended before its save")
                        seen += chunk
                    door.send_signal(number)
                    # The lock is still held: only the signal can end the door
                    # before the wait's limit, which would have logged error 75.
                    self.assertEqual(finish(door, write_end, timeout=20), 2)
                    self.assertFalse(os.path.exists(os.path.join(directory, "DPERR.LOG")))
                    self.assertFalse(os.path.exists(os.path.join(directory, "BULL",
                                                                 "BULL1.SCR")))
                    self.assertFalse(os.path.exists(os.path.join(directory, "BULL",
                                                                 "BULL1.BBS")))
                    self.assertEqual(read_file(directory, "BULL", "BULL1.SCR.lock"), b"")
                    self.assertIsNone(holder.poll())
                finally:
                    holder.kill()
                    holder.wait()


if __name__ == "__main__":
    unittest.main()
