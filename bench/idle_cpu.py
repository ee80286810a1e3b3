#!/usr/bin/env python3
"""CPU use and peak memory of sgpt LOCAL while it waits at the menu.

Usage: bench/idle_cpu.py [BUILD_DIR]   (default: $SGPT_BUILD_DIR, then build/)

Starts the door in demo/ at an 80 x 25 xterm pseudo-terminal, goes to the
menu, leaves it waiting there for 10 seconds, and prints the CPU time it used
meanwhile (user + system, from /proc/<pid>/stat) as a share of one core, and
its peak resident memory (VmHWM). Prints whether each goal is met; it fails only when the door
misbehaves, never on a figure."""

import os
import sys
import time

import pexpect

from door_terminal import SOURCE_DIR, LocalDoor, goal_line, program_path

WAIT_SECONDS = 10.0
CPU_GOAL_PERCENT = 1.0
MEMORY_GOAL_KB = 10 * 1024


def cpu_seconds(pid):
    """User plus system time of the process, from /proc/<pid>/stat."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of the line; the split starts at field 3.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_nanoseconds(pid):
    """Time on a CPU in nanoseconds (/proc/<pid>/schedstat), finer than the
    clock ticks of /proc/<pid>/stat; None where the kernel does not keep it."""
    try:
        with open(f"/proc/{pid}/schedstat") as file:
            return int(file.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {key} in /proc/{pid}/status")


def main():
    program = program_path(sys.argv)
    door = LocalDoor(program, os.path.join(SOURCE_DIR, "demo"))
    door.go_to_menu()
    door.drain()

    start_cpu = cpu_seconds(door.pid)
    start_run = run_nanoseconds(door.pid)
    start = time.monotonic()
    end = start + WAIT_SECONDS
    while (now := time.monotonic()) < end:
        try:
            door.feed(door.child.read_nonblocking(65536, end - now))
        except pexpect.TIMEOUT:
            pass
    used = cpu_seconds(door.pid) - start_cpu
    end_run = run_nanoseconds(door.pid)
    elapsed = time.monotonic() - start
    peak_kb = status_kb(door.pid, "VmHWM")
    rss_kb = status_kb(door.pid, "VmRSS")
    still_at_menu = door.screen.text_at(15, 27, 25) == "Enter your selection ==> "
    status = door.quit()

    percent = 100.0 * used / elapsed
    print(f"sgpt LOCAL waiting at the menu ({program})")
    print(f"  {elapsed:.1f} s waited, {used * 1000:.0f} ms CPU (user + system)")
    print(goal_line("CPU while waiting, % of one core", f"{percent:.2f} %",
                    f"< {CPU_GOAL_PERCENT:g} %", percent < CPU_GOAL_PERCENT))
    print(goal_line("peak memory (VmHWM)", f"{peak_kb / 1024:.1f} MB",
                    f"< {MEMORY_GOAL_KB // 1024} MB", peak_kb < MEMORY_GOAL_KB))
    print(f"  resident at the end (VmRSS)        {rss_kb / 1024:>11.1f} MB")
    if start_run is not None and end_run is not None:
        print(f"  time on a CPU (schedstat)          {(end_run - start_run) / 1e6:>11.2f} ms")
    if not still_at_menu or status != 0:
        sys.exit(f"the door left the menu or ended with status {status}")


if __name__ == "__main__":
    main()
