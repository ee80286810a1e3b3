#!/usr/bin/env python3
"""Kill storms on the bulletins: many doors save at once while each is sent
SIGKILL, SIGTERM or SIGHUP at a random moment of its visit (most while it
saves, the rest anywhere), one storm a signal; then a last whole visit, and
both bulletins are read by a parser of their own here that counts, rather
than stops at, what is wrong.

Usage: bench/kill_storm.py [BUILD_DIR] [--seconds N] [--doors N]
                           [--signals KILL,TERM,HUP] [--probe]
BUILD_DIR defaults to $SGPT_BUILD_DIR, then build/; --seconds (default 60)
is each storm's length. Without --probe the caller's terminal is given by
the settings, so no visit waits for answers to the terminal probe.

Prints, per storm: visits, doors signalled before they ended, listings the
caller was told were saved ("Returning to"), torn entries, listings in one
file only, listings found twice, told listings missing. Exits 1 when any of
the last four is not 0 (or the two files differ in order), never on a time."""

import argparse
import collections
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "testing", "process"))
from door_visit import expected_entry  # noqa: E402
from fixtures import CONFIG, door_sys  # noqa: E402
from test_bulletins import listing, visit_keys  # noqa: E402

THANKS = b"Thanks for using"
RETURNING = b"Returning to "
# A share of the kills aimed at no moment in particular of the visit.
ANYWHERE = 0.3


def make_directory(directory):
    os.mkdir(os.path.join(directory, "BULL"))
    with open(os.path.join(directory, "SGPT.CFG"), "wb") as file:
        file.write(CONFIG)
    with open(os.path.join(directory, "DOOR.SYS"), "wb") as file:
        file.write(door_sys(port="COM1:"))


class Visit:
    """One door on a pipe, the caller's keys typed ahead; its output is read
    by a thread of its own so that a signal can come at any moment."""

    def __init__(self, program, directory, board, env):
        self.board = board
        read_end, self.write_end = os.pipe()
        self.door = subprocess.Popen([program, "SGPT.CFG"], cwd=directory, stdin=read_end,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     env=env)
        os.close(read_end)
        os.write(self.write_end, visit_keys(board))
        self.output = b""
        self.thanked = threading.Event()
        self.reader = threading.Thread(target=self._read)
        self.reader.start()

    def _read(self):
        while True:
            chunk = os.read(self.door.stdout.fileno(), 65536)
            if not chunk:
                break
            self.output += chunk
            if THANKS in self.output:
                self.thanked.set()
        self.thanked.set()

    def signal(self, number):
        """Sends the signal if the door has not ended; whether it was sent."""
        if self.door.poll() is not None:
            return False
        self.door.send_signal(number)
        return True

    def finish(self):
        self.door.wait(timeout=120)
        self.reader.join()
        os.close(self.write_end)
        self.door.stdout.close()
        return self.door.returncode

    def told_saved(self):
        return RETURNING in self.output


def parse_bulletin(data, by_entry):
    """The listings a bulletin holds in order, and the number of torn pieces:
    the file is cut into lines at CR LF; an entry is two empty lines and the
    nine lines of a known listing's entry, byte for byte; anything else up
    to the next two empty lines that begin a known entry is one torn piece."""
    lines = re.findall(rb".*?\r\n", data, re.S)
    rest = data[len(b"".join(lines)):]
    names, torn, i = [], 0, 0
    in_torn = False
    while i < len(lines):
        entry = b"".join(lines[i:i + 11])
        if len(lines) - i >= 11 and entry in by_entry:
            names.append(by_entry[entry])
            i += 11
            in_torn = False
            continue
        if not in_torn:
            torn += 1
            in_torn = True
        i += 1
    if rest and not in_torn:
        torn += 1
    return names, torn


def storm(program, seconds, doors, signal_number, probe):
    env = dict(os.environ, SGPT_COM1="-")
    if not probe:
        env.update(SGPT_CALLER_TERM="ansi", SGPT_CALLER_CHARSET="cp437")
    with tempfile.TemporaryDirectory() as directory:
        make_directory(directory)
        boards = [listing(0)]
        # One whole visit first: how long a door takes from its thank-you
        # screen to its end, and from its start to its end.
        started = time.monotonic()
        visit = Visit(program, directory, boards[0], env)
        visit.thanked.wait()
        thanked = time.monotonic()
        assert visit.finish() == 0, "the first visit failed"
        tail, whole = time.monotonic() - thanked, time.monotonic() - started
        told = {boards[0].name}
        figures = collections.Counter()
        lock = threading.Lock()
        deadline = time.monotonic() + seconds

        def worker(index):
            rng = random.Random(f"{signal_number}-{index}")
            number = index
            while time.monotonic() < deadline:
                number += doors
                board = listing(1000 + number)
                with lock:
                    boards.append(board)
                visit = Visit(program, directory, board, env)
                if rng.random() < ANYWHERE:
                    time.sleep(rng.uniform(0, whole))
                else:
                    visit.thanked.wait()
                    time.sleep(rng.uniform(0, 1.5) * tail)
                sent = visit.signal(signal_number)
                visit.finish()
                with lock:
                    figures["visits"] += 1
                    figures["signalled"] += sent
                    if visit.told_saved():
                        told.add(board.name)

        workers = [threading.Thread(target=worker, args=(i,)) for i in range(doors)]
        for thread in workers:
            thread.start()
        for thread in workers:
            thread.join()
        # The last door recovers whatever a killed one left pending.
        last = listing(99999)
        boards.append(last)
        visit = Visit(program, directory, last, env)
        last_status = visit.finish()
        if visit.told_saved():
            told.add(last.name)

        results = {}
        for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
            by_entry = {expected_entry(board, ansi): board.name for board in boards}
            path = os.path.join(directory, "BULL", name)
            with open(path, "rb") as file:
                results[name] = parse_bulletin(file.read(), by_entry)
        with open(os.path.join(directory, "BULL", "BULL1.SCR.lock"), "rb") as file:
            record = len(file.read())
    (ansi, torn_ansi), (plain, torn_plain) = results["BULL1.SCR"], results["BULL1.BBS"]
    unpaired = len(set(ansi) ^ set(plain))
    duplicated = sum(c - 1 for c in collections.Counter(ansi).values()) + \
        sum(c - 1 for c in collections.Counter(plain).values())
    missing = len(told - set(ansi)) + len(told - set(plain))
    return dict(visits=figures["visits"] + 2, signalled=figures["signalled"],
                told=len(told), saved=len(ansi), torn=torn_ansi + torn_plain,
                unpaired=unpaired, duplicated=duplicated, missing=missing,
                same_order=ansi == plain, last_status=last_status, record=record,
                tail_ms=tail * 1000)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?",
                        default=os.environ.get("SGPT_BUILD_DIR",
                                               os.path.join(SOURCE_DIR, "build")))
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--doors", type=int, default=12)
    parser.add_argument("--signals", default="KILL,TERM,HUP")
    parser.add_argument("--probe", action="store_true")
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.build), "sgpt")
    broken = False
    print(f"{'signal':8}{'visits':>8}{'signalled':>10}{'told':>7}{'saved':>7}{'torn':>6}"
          f"{'unpaired':>9}{'dupl.':>7}{'missing':>8}  order  last  record")
    for name in args.signals.split(","):
        r = storm(program, args.seconds, args.doors, getattr(signal, "SIG" + name),
                  args.probe)
        print(f"SIG{name:5}{r['visits']:>8}{r['signalled']:>10}{r['told']:>7}{r['saved']:>7}"
              f"{r['torn']:>6}{r['unpaired']:>9}{r['duplicated']:>7}{r['missing']:>8}  "
              f"{'same' if r['same_order'] else 'DIFF':5}  {r['last_status']:>4}  "
              f"{r['record']:>6}", flush=True)
        broken |= bool(r["torn"] or r["unpaired"] or r["duplicated"] or r["missing"]
                       or not r["same_order"] or r["last_status"] or r["record"])
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
