"""Process tests of the bulletins as shared data: doors killed at random
moments while many save at once leave whole entries, each listing in both
files or in neither; a door waiting for a lock another program holds still
ends at once on the host's hang-up or a lost carrier."""

import collections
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
from door_visit import (expected_entry, make_stdio_directory, numbered_listing,  # noqa: E402
                        read_file, split_entries, typed_ahead_keys)

from fixtures import SGPT as PROGRAM, SGPTLIST  # noqa: E402
# How long the doors are killed for, in seconds.
STORM_SECONDS = float(os.environ.get("SGPT_STORM_SECONDS", "3"))
STORM_DOORS = 12


# The caller's line: standard input and output, a terminal named, so that
# the door does not spend a second asking a pipe where its cursor is and a
# storm runs as many doors as it can.
CALLER = {"SGPT_COM1": "-", "SGPT_CALLER_TERM": "ansi", "SGPT_CALLER_CHARSET": "cp437"}


def start_door(directory, board):
    """The door with the caller's keys waiting on its standard input; the
    pipe stays open, as a caller's line does."""
    read_end, write_end = os.pipe()
    door = subprocess.Popen([PROGRAM, "SGPT.CFG"], cwd=directory, stdin=read_end,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            env=dict(os.environ, **CALLER))
    os.close(read_end)
    os.write(write_end, typed_ahead_keys(board))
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
            make_stdio_directory(directory)
            boards = [numbered_listing(0)]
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
                    board = numbered_listing(1000 + number)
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
            last = numbered_listing(99999)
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
    def test_a_hang_up_or_lost_carrier_ends_a_door_waiting_for_a_held_lock_unsaved(self):
        for ending in ("SIGTERM", "SIGHUP", "carrier"):
            with self.subTest(ending=ending), \
                    tempfile.TemporaryDirectory() as directory:
                make_stdio_directory(directory)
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
                    door, write_end = start_door(directory, numbered_listing(1))
                    # The thank-you screen, then the screen the save clears.
                    seen = read_to_thanks(door)
                    while b"\f" not in seen:
                        chunk = os.read(door.stdout.fileno(), 65536)
                        self.assertTrue(chunk, "the door ended before its save")
                        seen += chunk
                    # The lock is still held: only the hang-up can end the
                    # door before the wait's limit, which would have logged
                    # error 75.
                    if ending == "carrier":
                        # The caller's line closes both ways, as a dropped
                        # telnet connection does.
                        os.close(write_end)
                        door.stdout.close()
                        try:
                            door.wait(timeout=20)
                        except subprocess.TimeoutExpired:
                            door.kill()
                            door.wait()
                            raise
                        status = door.returncode
                    else:
                        door.send_signal(getattr(signal, ending))
                        status = finish(door, write_end, timeout=20)
                    self.assertEqual(status, 2)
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


# A user other than the one the doors run as, for the tests of files that
# another user leaves or owns.
OTHER_USER = 65534


def as_other_user(command):
    """`command` run as OTHER_USER, without root's groups."""
    return ["setpriv", f"--reuid={OTHER_USER}", f"--regid={OTHER_USER}",
            "--clear-groups"] + command


def intent_record(kind, files):
    """A record as a door writes it in the lock file: kind 1 an append,
    2 a rewrite; `files` are (host path, old size, bytes)."""
    def number(value):
        return value.to_bytes(8, "little")

    def text(data):
        return number(len(data)) + data

    body = number(kind) + number(len(files))
    for path, old_size, data in files:
        body += text(path.encode()) + number(old_size) + text(data)
    record = b"SGPTINT1" + number(len(body)) + body
    checksum = 14695981039346656037
    for byte in record:
        checksum = ((checksum ^ byte) * 1099511628211) % (1 << 64)
    return record + number(checksum)


def save_listing(directory, board, other_user=False):
    """One visit that saves `board`, the caller's line open to its end: its
    exit status and its stderr."""
    command = [PROGRAM, "SGPT.CFG"]
    environment = dict(os.environ, **CALLER)
    if other_user:
        command = as_other_user(command)
        environment["SGPT_WATCH_DIR"] = os.path.join(directory, "watch")
    read_end, write_end = os.pipe()
    door = subprocess.Popen(command, cwd=directory, stdin=read_end,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            env=environment)
    os.close(read_end)
    try:
        os.write(write_end, typed_ahead_keys(board))
        _, stderr = door.communicate(timeout=60)
    finally:
        os.close(write_end)
    return door.returncode, stderr.decode("latin-1")


@unittest.skipUnless(os.geteuid() == 0, "another user's files need root to set up")
class AnotherUsersFilesTest(unittest.TestCase):
    def test_a_lock_file_another_user_planted_is_left_alone_and_the_listing_saved(self):
        for kind in ("append", "rewrite"):
            with self.subTest(record=kind), tempfile.TemporaryDirectory() as directory:
                os.chmod(directory, 0o755)
                make_stdio_directory(directory)
                bull = os.path.join(os.path.realpath(directory), "BULL")
                # Anyone may make files here, as in a board's shared directory.
                os.chmod(bull, 0o1777)
                for name in ("BULL1.SCR", "BULL1.BBS"):
                    with open(os.path.join(bull, name), "wb") as file:
                        file.write(b"SysOp's header\r\n")
                ansi = os.path.join(bull, "BULL1.SCR")
                if kind == "append":
                    record = intent_record(1, [(ansi, 16, b"\x1b]0;owned\x07\x1b[2J")])
                else:
                    record = intent_record(2, [(ansi, 0, (ansi + ".sgpt-new").encode())])
                # The other user plants a record and the file it names.
                plant = ("import sys\n"
                         "open(sys.argv[1] + '.sgpt-new', 'wb').write(b'Her bulletin')\n"
                         "with open(sys.argv[1] + '.lock', 'wb') as f:\n"
                         "    f.write(sys.stdin.buffer.read())\n")
                subprocess.run(as_other_user([sys.executable, "-c", plant, ansi]),
                               input=record, check=True)
                status, stderr = save_listing(directory, numbered_listing(1))
                self.assertEqual(status, 0, stderr)
                header = b"SysOp's header\r\n"
                self.assertEqual(read_file(bull, "BULL1.SCR"),
                                 header + expected_entry(numbered_listing(1), True))
                self.assertEqual(read_file(bull, "BULL1.BBS"),
                                 header + expected_entry(numbered_listing(1), False))
                self.assertEqual(os.stat(ansi).st_uid, 0)
                self.assertEqual(read_file(bull, "BULL1.SCR.lock"), record)
                self.assertEqual(read_file(bull, "BULL1.SCR.sgpt-new"), b"Her bulletin")
                note = (f"BULL\\BULL1.SCR.lock belongs to user {OTHER_USER}, neither "
                        "this program's user nor the bulletins' owner; its record is "
                        "left alone")
                self.assertIn("sgpt: " + note, stderr)
                self.assertIn(note, read_file(directory, "DPERR.LOG").decode())
                self.assertRegex(read_file(directory, "DPERR.LOG").decode(),
                                 r"^Signpost NOTE on \d\d-\d\d-\d{4} at "
                                 r"\d\d:\d\d:\d\d: [^\r\n]*\r\n$")

    def test_bulletins_writable_in_a_directory_that_is_not_are_appended_to(self):
        with tempfile.TemporaryDirectory() as directory:
            make_stdio_directory(directory)
            os.chown(directory, OTHER_USER, OTHER_USER)
            os.chmod(directory, 0o755)
            bull = os.path.join(directory, "BULL")
            # The bulletins are the door's user's; their directory is not.
            os.chmod(bull, 0o755)
            for name in ("BULL1.SCR", "BULL1.BBS"):
                with open(os.path.join(bull, name), "wb") as file:
                    file.write(b"SysOp's header\r\n")
                os.chown(os.path.join(bull, name), OTHER_USER, OTHER_USER)
            for number in (1, 2):
                status, stderr = save_listing(directory, numbered_listing(number), other_user=True)
                self.assertEqual(status, 0, stderr)
                # The lock's word, and the caller's terminal.
                self.assertEqual(stderr.count("sgpt: "), 2, stderr)
                self.assertIn("sgpt: BULL\\BULL1.SCR.lock cannot be made: the directory "
                              "is not writable by this program's user", stderr)
                self.assertIn("a save is safe from a kill only once the directory is "
                              "writable", stderr)
            header = b"SysOp's header\r\n"
            boards = expected_entry(numbered_listing(1), True), expected_entry(numbered_listing(2), True)
            self.assertEqual(read_file(bull, "BULL1.SCR"), header + b"".join(boards))
            self.assertEqual(read_file(bull, "BULL1.BBS"),
                             header + expected_entry(numbered_listing(1), False) +
                             expected_entry(numbered_listing(2), False))
            self.assertEqual(sorted(os.listdir(bull)), ["BULL1.BBS", "BULL1.SCR"])
            self.assertIn("NOTE", read_file(directory, "DPERR.LOG").decode())

    def test_a_removal_that_would_give_a_bulletin_to_another_owner_is_refused(self):
        with tempfile.TemporaryDirectory() as directory:
            make_stdio_directory(directory)
            os.chmod(directory, 0o755)
            bull = os.path.join(directory, "BULL")
            # The other user may write the bulletins (their group) and the
            # directory, but a new version it makes cannot be given to
            # their owner.
            os.chown(bull, OTHER_USER, OTHER_USER)
            files = {}
            for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
                files[name] = (expected_entry(numbered_listing(1), ansi) +
                               expected_entry(numbered_listing(2), ansi))
                with open(os.path.join(bull, name), "wb") as file:
                    file.write(files[name])
                os.chown(os.path.join(bull, name), 0, OTHER_USER)
                os.chmod(os.path.join(bull, name), 0o664)
            removal = subprocess.run(
                as_other_user([SGPTLIST, "--remove", "1", "--yes"]), cwd=directory,
                capture_output=True, env=dict(os.environ), timeout=60)
            self.assertEqual(removal.returncode, 1, removal.stderr)
            self.assertEqual(removal.stderr.decode(),
                             "sgptlist: BULL\\BULL1.SCR: Permission denied\n")
            for name, data in files.items():
                self.assertEqual(read_file(bull, name), data)
                self.assertEqual(os.stat(os.path.join(bull, name)).st_uid, 0)
            self.assertEqual(sorted(os.listdir(bull)),
                             ["BULL1.BBS", "BULL1.SCR", "BULL1.SCR.lock"])
            self.assertEqual(read_file(bull, "BULL1.SCR.lock"), b"")


if __name__ == "__main__":
    unittest.main()
