"""What the process tests share: where the programs are, the environment
they run in, and the files of a door's directory (SGPT.CFG and a DOOR.SYS)."""

import os
import subprocess

BUILD = os.path.abspath(os.environ.get("SGPT_BUILD_DIR", "build"))
SOURCE = os.path.abspath(os.environ.get("SGPT_SOURCE_DIR", "."))
SGPT = os.path.join(BUILD, "sgpt")
SGPTSET = os.path.join(BUILD, "sgptset")
SGPTLIST = os.path.join(BUILD, "sgptlist")

BOARD = "The Lamplight BBS"

# Speeds up or shifts the programs' clock (faketime).
LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def config(drop_file="DOOR.SYS", bulletins=("BULL\\BULL1.SCR", "BULL\\BULL1.BBS")):
    """An SGPT.CFG for a Wildcat 3 board whose SysOp is Sam Spade."""
    ansi, plain = bulletins
    return ("2\r\n" + BOARD + "\r\nSam\r\nSpade\r\n" + drop_file + "\r\nNO\r\n" +
            ansi + "\r\n" + plain + "\r\n\r\n").encode()


CONFIG = config()

# What the door asks a colour caller's terminal before the title, unless the
# host's settings name the terminal: where the cursor is, before and after
# a two-byte UTF-8 character and after an FF.
PROBE = b"\x1b[6n\xc3\xa9\x1b[6n\x0c\x1b[6n"


def door_sys(port="COM0:", rate="0", node="1", dte_rate="0", caller="Jane Caller",
             minutes="60", graphics="GR"):
    """A 52-line DOOR.SYS, ended with LF alone as BBS software on Linux
    writes it; COM0: is a console session."""
    lines = [port, rate, "8", node, dte_rate, "Y", "Y", "Y", "Y", caller, "Eastvale, ST",
             "555-0100", "555-0101", "SECRET", "50", "12", "12-01-92", "3600", minutes,
             graphics, "24", "N", "1", "1", "12-31-99", "17", "Z", "0", "0", "0", "9999",
             "01-01-70", "C:\\WC\\", "C:\\WC\\", "Sam Spade", "", "00:00", "Y", "N", "Y",
             "7", "0", "12-01-92", "12:00", "12:00", "9999", "0", "0", "0", "", "1", "0"]
    assert len(lines) == 52
    return ("\n".join(lines) + "\n").encode()


def clean_env(**changes):
    """The environment with the COM port settings removed and `changes` made
    (None removes a variable)."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    # What ncurses leaks on an unknown terminal type is not the door's.
    env.setdefault("LSAN_OPTIONS", "suppressions=" +
                   os.path.join(SOURCE, "testing", "lsan.supp") + ":print_suppressions=0")
    for name in ("SGPT_COM0", "SGPT_COM1", "SGPT_COM2"):
        env.pop(name, None)
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def check_installed(test, prefix):
    """Asserts that `prefix` holds the three programs, each answering
    --version, and their manual pages, each rendering cleanly with its
    sections."""
    for program in ("sgpt", "sgptset", "sgptlist"):
        path = os.path.join(prefix, "bin", program)
        test.assertTrue(os.access(path, os.X_OK), path)
        version = subprocess.run([path, "--version"], capture_output=True, timeout=30)
        test.assertEqual(version.stdout, program.encode() + b" (Signpost) 2.0\n")
        page = os.path.join(prefix, "share", "man", "man1", program + ".1")
        shown = subprocess.run(["man", "--warnings", "-l", page], capture_output=True,
                               env=clean_env(MANWIDTH="80", MAN_KEEP_FORMATTING=None),
                               timeout=30)
        test.assertEqual(shown.returncode, 0)
        test.assertEqual(shown.stderr, b"")
        text = shown.stdout.decode()
        test.assertTrue(text.startswith(program.upper() + "(1)"), text[:80])
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "ENVIRONMENT",
                        "EXIT STATUS", "EXAMPLES"):
            test.assertIn("\n" + heading + "\n", text)
