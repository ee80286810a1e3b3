#!/usr/bin/env python3
"""Time to page through a 5,000-line SGPT.TXT next to cat of the same file.

Usage: bench/instructions_speed.py [BUILD_DIR] [RUNS]
       (BUILD_DIR default: $SGPT_BUILD_DIR, then build/; RUNS default 3)

Writes the file into a temporary copy of demo/, starts sgpt LOCAL there at an
80 x 25 xterm pseudo-terminal, goes to the menu and times menu choice 2 from
the choice to the final "Press [ENTER]" prompt, answering every More prompt
with Enter as soon as the door waits at it. Then times cat of the same file to
the same kind of pseudo-terminal until all its bytes have arrived. Prints the
median of each over RUNS runs and their ratio, and whether the goal (under
3 times cat) is met; it fails only when the door misbehaves, never on a figure.

The door writes to its terminal only through curses, which sends what changed
and nothing else: a More prompt on the bottom row, where the last one stood,
is not sent again. So the door is taken to wait at a prompt when a screen
update ends (curses' closing bytes, learnt from the screens before the
display); afterwards each update is replayed into a screen model, untimed, to
check that it showed the More prompt after the right line, and the last one
the final prompt."""

import os
import random
import shutil
import statistics
import sys
import tempfile
import time

import pexpect

from door_terminal import PRESS_ENTER, SOURCE_DIR, LocalDoor, program_path, spawn

LINES = 5000
LINES_PER_PAUSE = 18
RATIO_GOAL = 3.0
MORE_PROMPT = "More: (Enter) or (C)ontinue, or (N)onstop?"

WORDS = ("the door lets a caller advertise a board in the bulletins menu with its "
         "name location hours phone numbers sysop comments software and baud rates "
         "press enter at each prompt to go on or n for nonstop reading").split()


def instruction_lines():
    """Lines of 40 to 78 characters of varied text, numbered so that each
    page can be told apart."""
    chooser = random.Random(1992)
    lines = []
    for number in range(1, LINES + 1):
        line = f"{number:04} "
        width = chooser.randint(40, 78)
        while len(line) < width:
            line += chooser.choice(WORDS) + " "
        lines.append(line[:width].rstrip())
    return lines


def time_door(program, directory, lines):
    door = LocalDoor(program, directory)
    door.go_to_menu()
    door.drain()
    frame_end = door.frame_end()
    pauses = LINES // LINES_PER_PAUSE
    updates = []
    pending = bytearray()

    start = time.perf_counter()
    door.child.send("2\r")
    while len(updates) <= pauses:
        try:
            pending += door.child.read_nonblocking(1 << 16, 10)
        except (pexpect.TIMEOUT, pexpect.EOF) as failure:
            sys.exit(f"sgpt stopped after {len(updates)} screen updates: {failure!r}")
        if pending.endswith(frame_end):
            updates.append(bytes(pending))
            pending.clear()
            if len(updates) <= pauses:
                door.child.send("\r")
    elapsed = time.perf_counter() - start

    check_updates(door, updates, lines)
    door.child.send("\r")
    door.wait_for_row(15, 27, "Enter your selection ==> ")
    status = door.quit()
    if status != 0:
        sys.exit(f"sgpt ended with status {status}")
    return elapsed, sum(len(u) for u in updates)


def check_updates(door, updates, lines):
    """Each update but the last must leave the cursor after a More prompt
    two rows below the last line of its page; the last one after the final
    prompt at row 22."""
    screen = door.screen
    for number, update in enumerate(updates, start=1):
        screen.feed(update)
        cursor_row = screen.row + 1
        if number < len(updates):
            last_line = lines[number * LINES_PER_PAUSE - 1]
            shown = (screen.row_text(cursor_row).rstrip() == MORE_PROMPT and
                     screen.column == len(MORE_PROMPT) + 1 and
                     screen.row_text(cursor_row - 2).rstrip() == last_line)
        else:
            # The file's last line stood on row 22, where the prompt is
            # placed over it.
            shown = (screen.text_at(22, 1, len(PRESS_ENTER)) == PRESS_ENTER and
                     (cursor_row, screen.column) == (22, len(PRESS_ENTER)) and
                     screen.row_text(21).rstrip() == lines[-2])
        if not shown:
            sys.exit(f"screen update {number} of the display is not the prompt expected:\n"
                     f"{screen.dump()}")


def time_cat(path, directory):
    size = os.path.getsize(path)
    start = time.perf_counter()
    child = spawn("cat", [path], directory)
    received = 0
    while True:
        try:
            received += len(child.read_nonblocking(1 << 16, 10))
        except pexpect.EOF:
            break
    elapsed = time.perf_counter() - start
    child.close()
    if child.exitstatus != 0 or received < size:
        sys.exit(f"cat failed: status {child.exitstatus}, {received} of {size} bytes")
    return elapsed, received


def main():
    program = program_path(sys.argv)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    lines = instruction_lines()
    with tempfile.TemporaryDirectory() as directory:
        shutil.copytree(os.path.join(SOURCE_DIR, "demo"), directory, dirs_exist_ok=True)
        path = os.path.join(directory, "SGPT.TXT")
        text = b"".join(line.encode() + b"\r\n" for line in lines)
        with open(path, "wb") as file:
            file.write(text)
        door_runs = [time_door(program, directory, lines) for _ in range(runs)]
        cat_runs = [time_cat(path, directory) for _ in range(runs)]

    door_time = statistics.median(t for t, _ in door_runs)
    cat_time = statistics.median(t for t, _ in cat_runs)
    ratio = door_time / cat_time
    print(f"{LINES:,}-line SGPT.TXT ({len(text):,} bytes, {LINES // LINES_PER_PAUSE} More "
          f"prompts), median of {runs} runs ({program})")
    print(f"  sgpt, menu choice 2 to the final prompt   {door_time * 1000:8.1f} ms"
          f"   ({door_runs[0][1]:,} bytes to the terminal)")
    print(f"  cat of the same file                      {cat_time * 1000:8.1f} ms"
          f"   ({cat_runs[0][1]:,} bytes)")
    met = ratio < RATIO_GOAL
    print(f"  ratio sgpt / cat                          {ratio:8.2f}"
          f"      goal < {RATIO_GOAL:g}   {'met' if met else 'MISSED'}")


if __name__ == "__main__":
    main()
