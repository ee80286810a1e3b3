"""Process tests of the SysOp's keys: build/sgpt at a pseudo-terminal that
sends xterm's own sequences (from its terminfo entry) for F2, F7, F8, F10,
Up, Down and Alt-D, in a console session (a DOOR.SYS naming COM0:)."""

import curses
import os
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_program import PtyProgram  # noqa: E402
from test_door import BOARD, make_door_directory, row  # noqa: E402

PROGRAM = os.path.abspath(os.path.join(os.environ.get("SGPT_BUILD_DIR", "build"), "sgpt"))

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


class Door(PtyProgram):
    def __init__(self, directory):
        super().__init__(PROGRAM, ["SGPT.CFG"], directory, timeout=30)

    def wait_for_row(self, what, number, text):
        self.wait_until(what, lambda s: s.row_text(number) == row(text))

    def figure(self):
        return self.screen.text_at(24, 76, 4)

    def wait_for_figure(self, figure):
        self.wait_until(f"the figure {figure!r}",
                        lambda s: s.text_at(24, 76, 4) == figure.ljust(4))


class SysopKeysAtTerminalTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()
        make_door_directory(self.directory)
        self.shell = os.path.join(self.directory, "fakesh")
        with open(self.shell, "w") as file:
            file.write(FAKE_SHELL)
        os.chmod(self.shell, stat.S_IRWXU)
        self.saved_shell = os.environ.get("SHELL")
        os.environ["SHELL"] = self.shell
        self.door = Door(self.directory)
        self.door.wait_for_row("the title screen", 22, "    Press [ENTER] to continue...")

    def tearDown(self):
        if self.saved_shell is None:
            os.environ.pop("SHELL", None)
        else:
            os.environ["SHELL"] = self.saved_shell
        if self.door.child.isalive():
            self.door.child.terminate(force=True)

    def test_arrows_move_the_figure_by_five_minutes(self):
        door = self.door
        # 59 minutes in the door, 58 once its first second has gone; the
        # figure is redrawn as the arrows change it.
        self.assertEqual(door.figure(), " 59 ")
        time.sleep(1.5)
        for sequence, figure in [(UP, " 63"), (UP_KEYPAD, " 68"), (DOWN, " 63"),
                                 (DOWN_KEYPAD, " 58"), (DOWN, " 53")]:
            door.child.send(sequence)
            door.wait_for_figure(figure)
        door.child.send(F10)
        self.assertEqual(door.finish(), 5)

    def test_f2_shows_the_record_and_any_key_ends_it(self):
        door = self.door
        # F7 does nothing in a console session: the prompt takes it as a key
        # without a character. (Sent with F2, it would end the record's key
        # wait at once, as a key typed ahead does.)
        door.child.send(F7)
        time.sleep(0.5)
        door.child.send(F2)
        door.wait_for_row("the record", 14, "[Press any Key]")
        self.assertEqual(door.screen.row_text(2), row("Displaying user status for Jane Caller"))
        self.assertEqual(door.screen.row_text(6), row("   Users Password      : ******"))
        self.assertNotIn("SECRET", door.screen.dump())
        self.assertNotIn("CHAT", door.screen.dump())
        # F10 ends the wait and is used up: the door goes on.
        door.child.send(F10)
        door.wait_for_row("the return", 1, "Signpost has sucessfully resumed.")
        # F8 is ESC, which a prompt ignores; Enter then ends the title's prompt.
        door.child.send(F8 + "\r")
        door.wait_for_row("the intro screen", 8, " " * 36 + "SIGNPOST")
        door.child.send(F10)
        door.wait_until("the closing line", lambda s: (
            "Closing Door and Returning you to your BBS -- Please Wait" in s.dump()))
        self.assertEqual(door.finish(), 5)

    def test_alt_d_runs_the_shell_and_the_screen_comes_back(self):
        door = self.door
        door.child.send(ALT_D)
        door.wait_until("the shell", lambda s: "IN THE FAKE SHELL" in s.dump())
        self.assertIn("Type EXIT to return to Signpost.", door.screen.dump())
        door.child.send("exit\r")
        door.wait_until("the door's screen again", lambda s: (
            "Sysop has returned from DOS, You may now resume..." in s.dump()
            and s.text_at(24, 2, 11) == "Jane Caller"))
        with open(self.shell + ".signals") as file:
            masks = dict(line.split(":") for line in file.read().split("\n") if line)
        self.assertEqual(int(masks["SigBlk"], 16), 0, "the shell starts with no signal blocked")
        # Signals 32 and 33 belong to the C library, which lets no program
        # change them: ignored by whatever started the test (GNU make does).
        self.assertEqual(int(masks["SigIgn"], 16) & ~(3 << 31), 0,
                         "the shell starts with no signal ignored")
        door.child.send(F10)
        self.assertEqual(door.finish(), 5)

    def test_f10_sends_the_sysop_back_with_status_5(self):
        door = self.door
        door.child.send(F10)
        door.wait_until("the closing line", lambda s: "Sysop has requested that you return to "
                        + BOARD in s.dump())
        self.assertEqual(door.finish(), 5)


if __name__ == "__main__":
    unittest.main()
