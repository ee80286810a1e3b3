"""What the door uses of the machine, read from /proc: CPU time, wake-ups,
peak memory; and the figures built on them: idle at the menu, memory while
showing a large SGPT.TXT, and the time from exec to the title screen."""

import os
import pty
import select
import signal
import statistics
import sys
import time

import pexpect

from door_terminal import ENVIRONMENT, PRESS_ENTER, LocalDoor
import paging
from paging import instruction_lines, write_instructions


def proc_status(pid, key):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {key} in /proc/{pid}/status")


def run_nanoseconds(pid):
    """Time on a CPU in nanoseconds (/proc/<pid>/schedstat), finer than the
    clock ticks of /proc/<pid>/stat."""
    try:
        with open(f"/proc/{pid}/schedstat") as file:
            return int(file.read().split()[0])
    except (OSError, ValueError, IndexError):
        with open(f"/proc/{pid}/stat") as file:
            fields = file.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])
        return ticks * 1_000_000_000 // os.sysconf("SC_CLK_TCK")


def wake_ups(pid):
    """Times the process has been switched out: every sleep that ended is
    one."""
    return (proc_status(pid, "voluntary_ctxt_switches") +
            proc_status(pid, "nonvoluntary_ctxt_switches"))


def idle(program, directory, seconds):
    """sgpt LOCAL left at the menu for `seconds`: wake-ups a second and CPU
    as a share of one core."""
    door = LocalDoor(program, directory)
    door.go_to_menu()
    door.drain()
    start_run = run_nanoseconds(door.pid)
    start_wakes = wake_ups(door.pid)
    start = time.monotonic()
    end = start + seconds
    while (now := time.monotonic()) < end:
        try:
            door.feed(door.child.read_nonblocking(65536, end - now))
        except pexpect.TIMEOUT:
            pass
    elapsed = time.monotonic() - start
    wakes = wake_ups(door.pid) - start_wakes
    used = run_nanoseconds(door.pid) - start_run
    still_at_menu = door.screen.text_at(15, 27, 25) == "Enter your selection ==> "
    status = door.quit()
    if not still_at_menu or status != 0:
        sys.exit(f"the door left the menu or ended with status {status}")
    return {"seconds": elapsed, "wakes_per_second": wakes / elapsed,
            "cpu_percent": 100.0 * used / 1e9 / elapsed}


def memory(program, directory, megabytes):
    """Peak resident memory (VmHWM) at the menu, and after showing an
    SGPT.TXT of about `megabytes` MB non-stop to its end."""
    line_count = megabytes * 1024 * 1024 // 62
    lines = instruction_lines(line_count, seed=6)
    size = write_instructions(os.path.join(directory, "SGPT.TXT"), lines)
    door = LocalDoor(program, directory)
    door.go_to_menu()
    door.drain()
    at_menu = proc_status(door.pid, "VmHWM")
    door.child.send("2\r")
    # The display pauses every 18 lines whatever the answer: the Enters for
    # all its prompts and the closing one are typed ahead, a few at a time
    # so that neither side's buffer fills.
    answers = line_count // paging.LINES_PER_PAUSE + 1
    while answers > 0:
        chunk = min(answers, 64)
        door.child.send("\r" * chunk)
        answers -= chunk
        try:
            door.feed(door.child.read_nonblocking(1 << 16, 0.01))
        except pexpect.TIMEOUT:
            pass
    door.wait_for_row(15, 27, "Enter your selection ==> ", timeout=300)
    after = proc_status(door.pid, "VmHWM")
    status = door.quit()
    if status != 0:
        sys.exit(f"sgpt ended with status {status}")
    return {"size": size, "menu_kb": at_menu, "peak_kb": after}


def first_output(argv, directory, marker):
    """Seconds from fork and exec to the arrival of `marker` (or of any
    byte, when empty) at a pseudo-terminal of 80 x 25."""
    start = time.perf_counter()
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execve(argv[0], argv, dict(ENVIRONMENT, LINES="25", COLUMNS="80"))
    received = b""
    elapsed = None
    try:
        while elapsed is None:
            ready, _, _ = select.select([master], [], [], 10)
            if not ready:
                sys.exit(f"{argv[0]} showed nothing within 10 s")
            try:
                received += os.read(master, 65536)
            except OSError:
                sys.exit(f"{argv[0]} ended before {marker!r}")
            if marker in received:
                elapsed = time.perf_counter() - start
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.close(master)
    return elapsed


def start_up(program, directory, pairs):
    """Paired runs of exec to the title screen (its "Press [" arriving)
    against `tput clear` to its first byte."""
    tput = next((os.path.join(d, "tput") for d in os.environ["PATH"].split(":")
                 if os.access(os.path.join(d, "tput"), os.X_OK)), None)
    if tput is None:
        sys.exit("no tput on PATH")
    door, ref = [], []
    for _ in range(pairs):
        door.append(first_output([program, "LOCAL"], directory, b"Press ["))
        ref.append(first_output([tput, "clear"], directory, b""))
    ratios = sorted(d / r for d, r in zip(door, ref))
    return {"door": door, "reference": ref, "ratios": ratios,
            "ratio_median": statistics.median(ratios)}
