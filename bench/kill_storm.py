#!/usr/bin/env python3
"""Kill storms on the bulletins: many doors save at once while each is sent
SIGKILL, SIGTERM or SIGHUP at a random moment of its visit (most while it
saves, the rest anywhere), one storm a signal; then a last whole visit, and
both bulletins are read by a parser of their own here that counts, rather
than stops at, what is wrong.

Usage: bench/kill_storm.py [BUILD_DIR] [--seconds N] [--doors N]
                           [--signals KILL,TERM,HUP] [--single N] [--probe]
BUILD_DIR defaults to $SGPT_BUILD_DIR, then build/; --seconds (default 60)
is each storm's length; --single (default 1,500, 0 for none) the number of
doors then signalled alone, in turn, each read by `sgptlist --json` before
the next door recovers what it left. Without --probe the caller's terminal is given by
the settings, so no visit waits for answers to the terminal probe.

Prints, per storm: visits, doors signalled before they ended, listings the
caller was told were saved ("Returning to"), torn entries, listings in one
file only, listings found twice, told listings missing. Exits 1 when any of
the last four is not 0 (or the two files differ in order), never on a time."""

import argparse
import collections
import json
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
from door_visit import (expected_entry, make_stdio_directory, numbered_listing,  # noqa: E402
                        typed_ahead_keys)

THANKS = b"Thanks for using"
RETURNING = b"Returning to "
# A share of the kills aimed at no moment in particular of the visit.
ANYWHERE = 0.3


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
        os.write(self.write_end, typed_ahead_keys(board))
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


def door_env(probe):
    env = dict(os.environ, SGPT_COM1="-")
    if not probe:
        env.update(SGPT_CALLER_TERM="ansi", SGPT_CALLER_CHARSET="cp437")
    return env


def first_visit(program, directory, board, env):
    """One whole visit: how long a door takes from its thank-you screen to
    its end, and from its start to its end."""
    started = time.monotonic()
    visit = Visit(program, directory, board, env)
    visit.thanked.wait()
    thanked = time.monotonic()
    assert visit.finish() == 0, "the first visit failed"
    return time.monotonic() - thanked, time.monotonic() - started


def read_bulletins(directory, ansi_entries, plain_entries):
    """Both bulletins parsed: (ANSI names, torn), (plain names, torn)."""
    results = []
    for name, by_entry in (("BULL1.SCR", ansi_entries), ("BULL1.BBS", plain_entries)):
        with open(os.path.join(directory, "BULL", name), "rb") as file:
            results.append(parse_bulletin(file.read(), by_entry))
    return results


def shortfalls(ansi, plain, told):
    """Listings in one file only, listings found twice, told listings
    missing (each counted once a file)."""
    unpaired = set(ansi) ^ set(plain)
    twice = [n for names in (ansi, plain) for n, c in collections.Counter(names).items()
             if c > 1]
    duplicated = sum(c - 1 for c in collections.Counter(ansi).values()) + \
        sum(c - 1 for c in collections.Counter(plain).values())
    missing = (told - set(ansi)) | (told - set(plain))
    for what, names in (("in one file only", unpaired), ("found twice", twice),
                        ("told, missing", missing)):
        if names:
            print(f"{what}: {', '.join(sorted(set(names))[:10])}", file=sys.stderr)
    return len(unpaired), duplicated, len(told - set(ansi)) + len(told - set(plain))


def storm(program, seconds, doors, signal_number, probe):
    env = door_env(probe)
    with tempfile.TemporaryDirectory() as directory:
        make_stdio_directory(directory)
        boards = [numbered_listing(0)]
        tail, whole = first_visit(program, directory, boards[0], env)
        told = {boards[0].name}
        figures = collections.Counter()
        lock = threading.Lock()
        deadline = time.monotonic() + seconds

        def worker(index):
            rng = random.Random(f"{signal_number}-{index}")
            number = index
            while time.monotonic() < deadline:
                number += doors
                board = numbered_listing(1000 + number)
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
        # Numbered below every storm door's (1000 on), however long it ran.
        last = numbered_listing(999)
        boards.append(last)
        visit = Visit(program, directory, last, env)
        last_status = visit.finish()
        if visit.told_saved():
            told.add(last.name)

        (ansi, torn_ansi), (plain, torn_plain) = read_bulletins(
            directory, {expected_entry(b, True): b.name for b in boards},
            {expected_entry(b, False): b.name for b in boards})
        record = record_size(directory)
    unpaired, duplicated, missing = shortfalls(ansi, plain, told)
    return dict(visits=figures["visits"] + 2, signalled=figures["signalled"],
                told=len(told), saved=len(ansi), torn=torn_ansi + torn_plain,
                unpaired=unpaired, duplicated=duplicated, missing=missing,
                same_order=ansi == plain, last_status=last_status, record=record,
                tail_ms=tail * 1000)


def record_size(directory):
    with open(os.path.join(directory, "BULL", "BULL1.SCR.lock"), "rb") as file:
        return len(file.read())


def single_kills(program, sgptlist, rounds, probe):
    """One door at a time sent SIGKILL, SIGTERM or SIGHUP in turn while it
    saves; before any other program takes the lock, `sgptlist --json` must
    show every listing whole and in both files, and the next door's whole
    visit must leave the bulletins holding just those and its own."""
    env = door_env(probe)
    signals = (signal.SIGKILL, signal.SIGTERM, signal.SIGHUP)
    figures = collections.Counter()
    rng = random.Random("single")
    with tempfile.TemporaryDirectory() as directory:
        boards = [numbered_listing(0)]
        ansi_entries = {expected_entry(boards[0], True): boards[0].name}
        plain_entries = {expected_entry(boards[0], False): boards[0].name}
        make_stdio_directory(directory)
        latest, _ = first_visit(program, directory, boards[0], env)
        told = {boards[0].name}
        for index in range(rounds):
            killed, whole = numbered_listing(200000 + 2 * index), numbered_listing(200001 + 2 * index)
            for board in (killed, whole):
                ansi_entries[expected_entry(board, True)] = board.name
                plain_entries[expected_entry(board, False)] = board.name
            visit = Visit(program, directory, killed, env)
            visit.thanked.wait()
            time.sleep(rng.uniform(0, latest))
            sent = visit.signal(signals[index % len(signals)])
            figures["signalled"] += sent
            # The moments are drawn up to a latest one kept where about
            # three doors in four are still saving when the signal comes.
            latest *= 1.03 if sent else 0.91
            visit.finish()
            if visit.told_saved():
                told.add(killed.name)
            figures["pending"] += record_size(directory) > 0
            shown = json.loads(subprocess.run([sgptlist, "--json", "SGPT.CFG"], cwd=directory,
                                              stdout=subprocess.PIPE, check=True).stdout)
            figures["shown unwhole"] += sum(
                1 for entry in shown
                if entry["torn"] or sorted(entry["files"]) != ["ansi", "plain"])
            visit = Visit(program, directory, whole, env)
            if visit.finish() == 0 and visit.told_saved():
                told.add(whole.name)
            (ansi, torn_ansi), (plain, torn_plain) = read_bulletins(
                directory, ansi_entries, plain_entries)
            expected = [entry["boardName"] for entry in shown] + [whole.name]
            figures["shown otherwise"] += (ansi != expected) + (plain != expected)
        unpaired, duplicated, missing = shortfalls(ansi, plain, told)
        figures.update(torn=torn_ansi + torn_plain, unpaired=unpaired,
                       duplicated=duplicated, missing=missing, record=record_size(directory),
                       told=len(told), saved=len(ansi))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?",
                        default=os.environ.get("SGPT_BUILD_DIR",
                                               os.path.join(SOURCE_DIR, "build")))
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--doors", type=int, default=12)
    parser.add_argument("--signals", default="KILL,TERM,HUP")
    parser.add_argument("--probe", action="store_true")
    parser.add_argument("--single", type=int, default=1500)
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
    if args.single:
        r = single_kills(program, os.path.join(os.path.abspath(args.build), "sgptlist"),
                         args.single, args.probe)
        print(f"\n{args.single} doors alone, signalled in turn while saving, each read by "
              f"sgptlist before the next door: {r['signalled']} signalled, {r['pending']} "
              f"left a record; listings shown torn or in one file: {r['shown unwhole']}, "
              f"bulletins after the next door other than shown: {r['shown otherwise']}; "
              f"then {r['saved']} listings, {r['told']} told: {r['torn']} torn, "
              f"{r['unpaired']} unpaired, {r['duplicated']} duplicated, {r['missing']} "
              f"missing, record {r['record']} bytes", flush=True)
        broken |= bool(r["shown unwhole"] or r["shown otherwise"] or r["torn"] or
                       r["unpaired"] or r["duplicated"] or r["missing"] or r["record"])
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
