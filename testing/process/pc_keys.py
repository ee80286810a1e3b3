"""The SysOp's keys as an xterm sends them, and a shell that stands in for
the SysOp's."""

import curses
import os
import stat


# The keys' sequences are xterm's, as its terminfo entry spells them.
curses.setupterm("xterm")


def key(name):
    return curses.tigetstr(name).decode()


F2, F7, F8, F10 = key("kf2"), key("kf7"), key("kf8"), key("kf10")
# The entry's Up and Down are the keypad-transmit forms; with the keypad left
# in its ordinary mode, as the door leaves it, xterm sends ESC [ A and B.
UP_KEYPAD, DOWN_KEYPAD = key("kcuu1"), key("kcud1")
UP, DOWN = "\x1b[A", "\x1b[B"
ALT_D = "\x1bd"  # xterm with metaSendsEscape, as most terminals send Alt

# A "shell" that notes its blocked and ignored signals, says where it is, and
# waits for the SysOp's line before it exits. Not sh: some shells clear their
# signal mask themselves.
FAKE_SHELL = """#!/usr/bin/awk -f
BEGIN {
  while ((getline line < "/proc/self/status") > 0)
    if (line ~ /^Sig(Blk|Ign):/) print line > (ENVIRON["SHELL"] ".signals")
  close(ENVIRON["SHELL"] ".signals")
  print "IN THE FAKE SHELL"
  fflush()
  getline answer < "/dev/stdin"
}
"""


def make_fake_shell(directory):
    path = os.path.join(directory, "fakesh")
    with open(path, "w") as file:
        file.write(FAKE_SHELL)
    os.chmod(path, stat.S_IRWXU)
    return path
