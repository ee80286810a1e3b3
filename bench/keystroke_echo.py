#!/usr/bin/env python3
"""Keystroke to echo for a remote caller: the time from a byte written at the
caller's end of a pseudo-terminal to its echo coming back, through the door
(SGPT_COM1 naming the pseudo-terminal, the caller at the title screen's
prompt) and, side by side, through cat in raw mode on the same kind of
pseudo-terminal. Runs are paired (door, then cat); each run times KEYS
keystrokes and gives its median, and the ratio of the pair's medians is the
figure, printed as min, median and max. The door runs headless, as behind a
BBS that keeps no SysOp terminal for it.

Usage: bench/keystroke_echo.py [BUILD_DIR]
Environment: SGPT_BENCH_PAIRS (default 11), SGPT_BENCH_KEYS (default 200).
Prints figures only."""

import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import tty

from door_terminal import SOURCE_DIR, program_path, spread

GOAL = 1.5
CONFIG = (b"2\r\nThe Lamplight BBS\r\nSam\r\nSpade\r\nDOOR.SYS\r\nNO\r\n"
          b"BULL\\BULL1.SCR\r\nBULL\\BULL1.BBS\r\n\r\n")


def door_sys():
    lines = ["COM1:", "2400", "8", "1", "19200", "Y", "Y", "Y", "Y", "Jane Caller",
             "Eastvale, ST", "555-0100", "555-0101", "SECRET", "50", "12", "12-01-92",
             "3600", "60", "GR", "24"] + ["0"] * 31
    return ("\n".join(lines) + "\n").encode()


class Caller:
    """The caller's end (master) of a fresh pseudo-terminal pair."""

    def __init__(self):
        self.fd, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.pending = b""

    def read_until(self, data, timeout=30):
        deadline = time.monotonic() + timeout
        while data not in self.pending:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.fd], [], [], remaining)[0]:
                sys.exit(f"no {data!r} from the other end; last {self.pending[-80:]!r}")
            self.pending += os.read(self.fd, 65536)
        self.pending = self.pending[self.pending.index(data) + len(data):]

    def echo_seconds(self, key, echo):
        start = time.perf_counter()
        os.write(self.fd, key)
        self.read_until(echo)
        return time.perf_counter() - start

    def close(self):
        os.close(self.fd)
        os.close(self.slave)


def type_keys(caller, keys, erase_echo):
    """Median seconds from key to echo over `keys` keystrokes; each letter is
    erased again (untimed) so the answer never fills up."""
    times = []
    for _ in range(keys):
        times.append(caller.echo_seconds(b"x", b"x"))
        caller.echo_seconds(b"\b", erase_echo)
    return statistics.median(times)


def door_run(program, directory, keys):
    caller = Caller()
    door = subprocess.Popen([program, "SGPT.CFG"], cwd=directory,
                            env=dict(os.environ, SGPT_COM1=caller.path),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        caller.read_until(b"] to continue...")
        return type_keys(caller, keys, b"\b \b")
    finally:
        door.kill()
        door.wait()
        caller.close()


def cat_run(keys):
    caller = Caller()
    tty.setraw(caller.slave)
    cat = subprocess.Popen(["cat"], stdin=caller.slave, stdout=caller.slave)
    try:
        return type_keys(caller, keys, b"\b")
    finally:
        cat.kill()
        cat.wait()
        caller.close()


def measure(program, directory, pairs, keys):
    door, cat = [], []
    for _ in range(pairs):
        door.append(door_run(program, directory, keys))
        cat.append(cat_run(keys))
    ratios = sorted(d / c for d, c in zip(door, cat))
    return {"door": door, "cat": cat, "ratios": ratios}


def prepare(directory):
    os.makedirs(os.path.join(directory, "BULL"), exist_ok=True)
    for name, data in (("SGPT.CFG", CONFIG), ("DOOR.SYS", door_sys())):
        with open(os.path.join(directory, name), "wb") as file:
            file.write(data)


def us(seconds):
    return f"{seconds * 1e6:.0f} µs"


def table_rows(build, directory):
    """The figure as a row of bench/bench.py's table."""
    pairs = max(11, int(os.environ.get("SGPT_BENCH_PAIRS", "11")))
    keys = int(os.environ.get("SGPT_BENCH_KEYS", "200"))
    with tempfile.TemporaryDirectory() as own:
        prepare(own)
        m = measure(os.path.abspath(os.path.join(build, "sgpt")), own, pairs, keys)
    median = statistics.median(m["ratios"])
    return [(f"keystroke to echo, caller on a pty, {pairs} pairs of {keys} keys",
             spread(m["door"], us), "cat: " + spread(m["cat"], us),
             spread(m["ratios"], lambda r: f"{r:.2f}"), f"≤ {GOAL:g} (median)",
             "met" if median <= GOAL else "missed")]


def main():
    program = program_path(sys.argv)
    pairs = max(1, int(os.environ.get("SGPT_BENCH_PAIRS", "11")))
    keys = int(os.environ.get("SGPT_BENCH_KEYS", "200"))
    with tempfile.TemporaryDirectory() as directory:
        prepare(directory)
        m = measure(program, directory, pairs, keys)
    r = m["ratios"]
    print(f"keystroke to echo through a pseudo-terminal, {pairs} pairs of {keys} keys")
    print(f"door (median per run): {spread(m['door'], us)}")
    print(f"cat  (median per run): {spread(m['cat'], us)}")
    print(f"ratio door / cat: min {r[0]:.2f}, median {statistics.median(r):.2f}, "
          f"max {r[-1]:.2f} (goal: median ≤ {GOAL:g})")


if __name__ == "__main__":
    main()
