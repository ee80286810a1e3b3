#!/usr/bin/env python3
"""sgptlist on large bulletins: the time to list, search, check and write
JSON for 10,000 listings, and its peak memory for bulletins of 1,000 and
50,000 listings, which must be the same (the reader streams); the time and
peak memory of the web page and the exports of 10,000 listings, and of a
probe of 500 boards listening on loopback.

Usage: bench/listing.py [BUILD_DIR]   (default: $SGPT_BUILD_DIR, then build/)
Prints figures; it fails only when sgptlist misbehaves, never on a figure."""

import os
import subprocess
import sys
import tempfile
import time

from door_terminal import SOURCE_DIR, program_path, spread

sys.path.insert(0, os.path.join(SOURCE_DIR, "testing", "process"))
from loopback_boards import LoopbackBoards  # noqa: E402

RUNS = 11
LISTINGS = 10_000
TIME_GOAL = 1.0
MEMORY_GOAL_MB = 1.0
RULE = b"\xc4" * 79
BLUE, WHITE, GREEN = b"\x1b[34;40m", b"\x1b[37;40m", b"\x1b[32;40m"

CONFIG = (b"2\r\nThe Bench BBS\r\nSam\r\nSpade\r\nDOOR.SYS\r\nNO\r\n"
          b"BULL1.SCR\r\nBULL1.BBS\r\n\r\n")


def entry(i, ansi, phone=None):
    """Listing i as the door writes it, with values of every length."""
    blue, white, green = (BLUE, WHITE, GREEN) if ansi else (b"", b"", b"")

    def pad(text, width):
        return text.encode("latin-1").ljust(width)

    name = f"Board {i} " + "x" * (i % 23)
    lines = [
        blue + RULE,
        white + b"BBS Name:  " + green + pad(name, 25) + b"    " + white +
        b"Phone Number (Node 1):  " + green + pad(phone or f"555-{i % 10000:04}", 14),
        white + b"BBS Location:  " + green + pad(f"Town {i % 97}, ST", 20) + b"    " + white +
        b"Phone Number (Node 2):  " + green + pad("" if i % 3 else f"555-{i:05}", 14),
        white + b"SysOp's Name:  " + green + pad(f"Sysop {i}", 20) + b"    " + white +
        b"BBS Software:  " + green + pad("Wildcat 3.0", 20),
        white + b"Hours of Operation:  " + green + pad("24 hours", 14) + b"    " + white +
        b"Baud Rates Supported:  " + green + b"2,400 to 19,200",
        white + b"Special Comments:",
        green + f"Files, doors and messages since {1980 + i % 20}".encode(),
        green + b"Caf\x82 open late " * (i % 5),
        blue + RULE,
    ]
    return b"\r\n\r\n" + b"".join(line + b"\r\n" for line in lines)


def board(directory, count, phones=None):
    with open(os.path.join(directory, "SGPT.CFG"), "wb") as file:
        file.write(CONFIG)
    sizes = 0
    for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
        with open(os.path.join(directory, name), "wb") as file:
            file.write(b"Our boards\r\n")
            for i in range(count):
                file.write(entry(i, ansi, phones[i] if phones else None))
            sizes += file.tell()
    return sizes


def run(program, args, directory):
    """Seconds and peak resident kilobytes of one run, its output thrown
    away. The run is started through peak_rss, whose small size does not
    hide the program's own peak as this Python process's would."""
    peak_rss = os.path.join(os.path.dirname(program), "peak_rss")
    start = time.perf_counter()
    result = subprocess.run([peak_rss, program, *args], cwd=directory,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    *error, peak = result.stderr.decode().splitlines() or [""]
    if result.returncode != 0 or not peak.startswith("peak_rss "):
        sys.exit(f"sgptlist {' '.join(args)} ended with {result.returncode}: "
                 + "\n".join(error))
    return seconds, int(peak.split()[1])


def table_rows(build, directory):
    program = os.path.join(build, "sgptlist")
    rows = []
    with tempfile.TemporaryDirectory(dir=directory) as scratch:
        size = board(scratch, LISTINGS)
        for what, args in (("table", []), ("--search", ["--search", "town 42,"]),
                           ("--check", ["--check"]), ("--json", ["--json"])):
            times = [run(program, args, scratch)[0] for _ in range(RUNS)]
            rows.append((f"sgptlist {what}, {LISTINGS:,} listings ({size / 1e6:.1f} MB), "
                         f"{RUNS} runs", spread(times, lambda s: f"{s * 1000:.0f} ms"), "", "",
                         f"< {TIME_GOAL:g} s", "met" if max(times) < TIME_GOAL else "missed"))
    peaks = {}
    for count in (1_000, 50_000):
        with tempfile.TemporaryDirectory(dir=directory) as scratch:
            peaks[count] = (board(scratch, count), max(run(program, ["--check"], scratch)[1]
                                                       for _ in range(3)))
    (small_size, small_kb), (large_size, large_kb) = peaks[1_000], peaks[50_000]
    above = (large_kb - small_kb) / 1024
    rows.append((f"sgptlist peak memory, --check of {large_size / 1e6:.0f} MB (50,000 listings)",
                 f"{large_kb / 1024:.1f} MB",
                 f"{small_size / 1e6:.1f} MB (1,000): {small_kb / 1024:.1f} MB",
                 f"+{above:.2f} MB", f"flat: ≤ {MEMORY_GOAL_MB:g} MB more",
                 "met" if above <= MEMORY_GOAL_MB else "missed"))
    return rows


def outputs_rows(build, directory):
    """The page and the exports of 10,000 listings: time and peak memory."""
    program = os.path.join(build, "sgptlist")
    rows = []
    with tempfile.TemporaryDirectory(dir=directory) as scratch:
        size = board(scratch, LISTINGS)
        for what, args in (("--html", ["--html"]), ("--export syncterm", ["--export", "syncterm"]),
                           ("--export csv", ["--export", "csv"])):
            runs = [run(program, args, scratch) for _ in range(RUNS)]
            rows.append((f"sgptlist {what}, {LISTINGS:,} listings ({size / 1e6:.1f} MB), "
                         f"{RUNS} runs", spread([t for t, _ in runs], lambda s: f"{s * 1000:.0f} ms"),
                         f"peak {max(kb for _, kb in runs) / 1024:.1f} MB", "",
                         f"< {TIME_GOAL:g} s", "met" if max(t for t, _ in runs) < TIME_GOAL else "missed"))
    return rows


def probe_rows(build, directory):
    """A probe of 500 boards on loopback, all answering, then with 50 of
    them silent (the default 5 seconds for those)."""
    program = os.path.join(build, "sgptlist")
    rows = []
    for silent in (0, 50):
        boards = LoopbackBoards(["silent"] * silent + ["telnet"] * (500 - silent))
        try:
            with tempfile.TemporaryDirectory(dir=directory) as scratch:
                board(scratch, 500, [f"127.0.0.1:{port}" for port in boards.ports])
                runs = [run(program, ["--probe", "--json"], scratch) for _ in range(3)]
        finally:
            boards.close()
        what = "all answering" if silent == 0 else f"{silent} silent"
        rows.append((f"sgptlist --probe of 500 loopback boards, {what}, 3 runs",
                     spread([t for t, _ in runs], lambda s: f"{s * 1000:.0f} ms"),
                     f"peak {max(kb for _, kb in runs) / 1024:.1f} MB", "", "< 60 s",
                     "met" if max(t for t, _ in runs) < 60 else "missed"))
    return rows


def main():
    program = program_path(sys.argv, "sgptlist")
    with tempfile.TemporaryDirectory() as directory:
        rows = table_rows(os.path.dirname(program), directory)
        rows += outputs_rows(os.path.dirname(program), directory)
        rows += probe_rows(os.path.dirname(program), directory)
    for row in rows:
        print(" | ".join(str(cell) for cell in row))


if __name__ == "__main__":
    main()
