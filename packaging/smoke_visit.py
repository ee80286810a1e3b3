#!/usr/bin/env python3
"""One scripted visit of each program, as a SysOp installing them would make it:
sgptset writes SGPT.CFG from its answers, the door saves a caller's listing with
the caller on its standard input and output, and sgptlist reads the listing back.

    packaging/smoke_visit.py BINDIR [RUNNER ...]

BINDIR holds sgpt, sgptset and sgptlist (a build tree, or the bin directory of
an unpacked package). RUNNER is what runs a program of another architecture,
such as `qemu-aarch64 -L /usr/aarch64-linux-gnu`. Needs only the standard
library, so it runs wherever the programs do. Exits 0 when every step did
what it must, and names the first step that did not."""

import json
import os
import subprocess
import sys
import tempfile

BOARD = "The Night Owl BBS"
# The listing the caller types, as sgptlist --json names its fields.
LISTED = {"boardName": "Lamplight Downs", "location": "Eastvale, ST", "hours": "24 hours",
          "phoneNode1": "555-0199", "phoneNode2": "", "sysopName": "Jane Caller",
          "comment1": "First comment.", "comment2": "Second comment.",
          "software": "Wildcat", "lowestBaud": 2400, "highestBaud": 19200}


def dos_path(path):
    """The DOS spelling of a host path, as a SysOp answers sgptset: the drive
    letter stands for the root."""
    return "C:" + path.replace("/", "\\")


def setup_answers(directory):
    """sgptset's sixteen answers for a board that writes DOOR.SYS, whose drop
    file and bulletins are in `directory`."""
    return "\n".join(["2", BOARD, "Sam", "Spade", dos_path(directory), "N",
                      dos_path(directory), "BULL12", "Y", "Y", "5", "C",
                      dos_path(directory)[3:], "C", "BBS", "Y"]) + "\n"


def door_sys():
    """A DOOR.SYS that puts the caller on COM1: at 19200, with colour."""
    lines = ["COM1:", "19200", "8", "1", "0", "Y", "Y", "Y", "Y", "Jane Caller",
             "Eastvale, ST", "555-0100", "555-0101", "SECRET", "50", "12", "12-01-92",
             "3600", "60", "GR", "24", "N", "1", "1", "12-31-99", "17", "Z", "0", "0",
             "0", "9999", "01-01-70", "C:\\WC\\", "C:\\WC\\", "Sam Spade", "", "00:00",
             "Y", "N", "Y", "7", "0", "12-01-92", "12:00", "12:00", "9999", "0", "0",
             "0", "", "1", "0"]
    return "\r\n".join(lines) + "\r\n"


def caller_keys():
    """Everything the caller types, typed ahead: past the title and intro, menu
    choice 1, the form, Y to save, and the closing prompts."""
    answers = [LISTED["boardName"], "N", LISTED["location"], LISTED["hours"],
               LISTED["phoneNode1"], LISTED["sysopName"], LISTED["comment1"],
               LISTED["comment2"], LISTED["software"], str(LISTED["lowestBaud"]),
               str(LISTED["highestBaud"])]
    return ("\r\r1\r" + "".join(a + "\r" for a in answers) + "Y\r\r\r\r").encode()


def run(runner, bindir, program, args, **options):
    return subprocess.run(runner + [os.path.join(bindir, program)] + args,
                          capture_output=True, timeout=120, **options)


def visit(runner, bindir, directory, environment):
    """The door's visit with the caller's keys typed ahead on its standard
    input, which stays open to the end, as a caller's line does (its end is a
    hang-up); the exit status, what the caller was sent and the stderr."""
    with tempfile.TemporaryFile() as errors:
        door = subprocess.Popen(runner + [os.path.join(bindir, "sgpt"), "SGPT.CFG"],
                                cwd=directory, env=environment, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=errors)
        door.stdin.write(caller_keys())
        door.stdin.flush()
        try:
            shown = door.stdout.read()
            status = door.wait(timeout=120)
        finally:
            door.kill()
            door.stdin.close()
        errors.seek(0)
        return status, shown, errors.read()


def check(step, condition, detail=""):
    if not condition:
        sys.exit(f"smoke_visit: {step} failed {detail}".rstrip())
    print(f"smoke_visit: {step}: ok", flush=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bindir, runner = os.path.abspath(sys.argv[1]), sys.argv[2:]
    for program in ("sgpt", "sgptset", "sgptlist"):
        shown = run(runner, bindir, program, ["--version"])
        check(f"{program} --version", shown.returncode == 0 and
              shown.stdout == program.encode() + b" (Signpost) 2.0\n", repr(shown.stdout))

    with tempfile.TemporaryDirectory(prefix="sgpt-smoke-") as directory:
        made = run(runner, bindir, "sgptset", [], cwd=directory,
                   input=setup_answers(directory).encode())
        with open(os.path.join(directory, "SGPT.CFG"), "rb") as file:
            written = file.read()
        expected = ("2\r\n" + BOARD + "\r\nSam\r\nSpade\r\n" +
                    (dos_path(directory) + "\\DOOR.SYS").upper() + "\r\nNO\r\n" +
                    (dos_path(directory) + "\\BULL12.SCR").upper() + "\r\n" +
                    (dos_path(directory) + "\\BULL12.BBS").upper() + "\r\n\r\n").encode()
        check("sgptset writes SGPT.CFG", made.returncode == 0 and written == expected,
              repr(made.stderr[-300:]) + " " + repr(written))
        check("sgptset writes DOOR5.BAT", os.path.isfile(os.path.join(directory, "DOOR5.BAT")))

        with open(os.path.join(directory, "DOOR.SYS"), "w", newline="") as file:
            file.write(door_sys())
        environment = dict(os.environ, SGPT_COM1="-", SGPT_CALLER_TERM="ansi-bbs",
                           SGPT_CALLER_CHARSET="cp437", SGPT_WATCH_DIR=directory)
        status, shown, said = visit(runner, bindir, directory, environment)
        check("sgpt saves the caller's listing", status == 0 and
              b"Returning to \x1b[1;34;40m\xae\x1b[1;32;40m" + BOARD.encode() in shown, f"status {status}: {said[-300:]!r}")

        listed = run(runner, bindir, "sgptlist", ["--json", "SGPT.CFG"], cwd=directory)
        check("sgptlist reads it", listed.returncode == 0, repr(listed.stderr[-300:]))
        entries = json.loads(listed.stdout)
        shown = {field: entries[0].get(field) for field in LISTED} if entries else {}
        check("sgptlist shows the listing as typed, in both files",
              len(entries) == 1 and shown == LISTED and entries[0]["files"] == ["ansi", "plain"],
              listed.stdout.decode())
        checked = run(runner, bindir, "sgptlist", ["--check", "SGPT.CFG"], cwd=directory)
        check("sgptlist --check finds both files whole", checked.returncode == 0,
              repr(checked.stdout[-300:]))


if __name__ == "__main__":
    main()
