"""Paging a 5,000-line SGPT.TXT through its More prompts: sgpt LOCAL (menu
choice 2 to the final "Press [ENTER]" prompt, every More prompt answered with
Enter as soon as the door waits at it) paired run by run with the reference
pager (bench/reference_pager.c, the same pages and prompts with nothing
else), and cat of the same file to the same kind of pseudo-terminal beside
them for information.

The door writes to its terminal only through its painter, which sends what
changed and nothing else: a More prompt on the bottom row, where the last one
stood, is not sent again. So the door is taken to wait at a prompt when a
screen update ends (the painter's closing bytes, learnt from the screens
before the display); afterwards each update is replayed into a screen model,
untimed, to check that it showed the More prompt after the right line, and
the last one the final prompt."""

import os
import random
import statistics
import sys
import time

import pexpect

from door_terminal import PRESS_ENTER, LocalDoor, spawn

LINES = 5000
LINES_PER_PAUSE = 18
MORE_PROMPT = "More: (Enter) or (C)ontinue, or (N)onstop?"
REFERENCE_MORE = b"More: (Enter) or (C)ontinue, or (N)onstop? "
REFERENCE_END = b"Press [ENTER] to continue..."

WORDS = ("the door lets a caller advertise a board in the bulletins menu with its "
         "name location hours phone numbers sysop comments software and baud rates "
         "press enter at each prompt to go on or n for nonstop reading").split()


def instruction_lines(count=LINES, seed=1992):
    """Lines of 40 to 78 characters of varied text, numbered so that each
    page can be told apart."""
    chooser = random.Random(seed)
    lines = []
    for number in range(1, count + 1):
        line = f"{number:04} "
        width = chooser.randint(40, 78)
        while len(line) < width:
            line += chooser.choice(WORDS) + " "
        lines.append(line[:width].rstrip())
    return lines


def write_instructions(path, lines):
    text = b"".join(line.encode() + b"\r\n" for line in lines)
    with open(path, "wb") as file:
        file.write(text)
    return len(text)


def time_door(program, directory, lines):
    """Seconds from menu choice 2 to the final prompt, and the bytes sent."""
    door = LocalDoor(program, directory)
    door.go_to_menu()
    door.drain()
    frame_end = door.frame_end()
    pauses = len(lines) // LINES_PER_PAUSE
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


def time_reference(program, path, directory, lines):
    """Seconds from the starting byte to the final prompt of the reference
    pager, answering each More prompt as soon as it has arrived."""
    child = spawn(program, [path], directory)
    child.expect_exact("ready ", timeout=10)
    pauses = len(lines) // LINES_PER_PAUSE
    prompts = 0
    received = 0
    pending = bytearray()
    start = time.perf_counter()
    child.send("\r")
    while True:
        try:
            data = child.read_nonblocking(1 << 16, 10)
        except (pexpect.TIMEOUT, pexpect.EOF) as failure:
            sys.exit(f"the reference pager stopped after {prompts} prompts: {failure!r}")
        received += len(data)
        pending += data
        if pending.endswith(REFERENCE_MORE):
            prompts += 1
            pending.clear()
            child.send("\r")
        elif pending.endswith(REFERENCE_END):
            break
        elif len(pending) > 64:
            del pending[:-64]
    elapsed = time.perf_counter() - start
    child.send("\r")
    child.expect(pexpect.EOF, timeout=10)
    child.close()
    if prompts != pauses:
        sys.exit(f"the reference pager asked {prompts} times, not {pauses}")
    return elapsed, received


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


def measure(program, reference, directory, pairs):
    """Paired runs; returns a dict of the figures."""
    lines = instruction_lines()
    path = os.path.join(directory, "SGPT.TXT")
    size = write_instructions(path, lines)
    door, ref, cat = [], [], []
    for pair in range(pairs):
        # Which of the two goes first alternates, so that neither always
        # meets a cold or a warm machine.
        if pair % 2 == 0:
            door.append(time_door(program, directory, lines))
            ref.append(time_reference(reference, path, directory, lines))
        else:
            ref.append(time_reference(reference, path, directory, lines))
            door.append(time_door(program, directory, lines))
        cat.append(time_cat(path, directory))
    ratios = sorted(d[0] / r[0] for d, r in zip(door, ref))
    cat_ratios = sorted(d[0] / c[0] for d, c in zip(door, cat))
    return {
        "size": size,
        "prompts": len(lines) // LINES_PER_PAUSE,
        "door": [t for t, _ in door],
        "door_bytes": door[0][1],
        "reference": [t for t, _ in ref],
        "reference_bytes": ref[0][1],
        "cat": [t for t, _ in cat],
        "ratios": ratios,
        "cat_ratios": cat_ratios,
        "ratio_median": statistics.median(ratios),
    }
