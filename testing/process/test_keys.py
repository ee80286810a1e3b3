"""Process tests of the SysOp's keys: build/sgpt at a pseudo-terminal that
sends xterm's own sequences (from its terminfo entry) for F2, F7, F8, F10,
Up, Down and Alt-D, in a console session (a DOOR.SYS naming COM0:) and with
a caller on COM1 at a second pseudo-terminal, who sends the same sequences
to no effect but on their own input."""

import os
import shutil
import sys
import tempfile
import time
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pc_keys import (ALT_D, DOWN, DOWN_KEYPAD, F10, F2, F7, F8, make_fake_shell, UP,  # noqa: E402
                     UP_KEYPAD)
from pty_program import PtyProgram  # noqa: E402
from callers import pty_caller  # noqa: E402
from door_visit import Door, make_door_directory, row  # noqa: E402
from fixtures import BOARD  # noqa: E402
from setup_terminal import Terminal as SetupTerminal  # noqa: E402

from fixtures import SGPT as PROGRAM  # noqa: E402


class SysopKeysAtTerminalTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.directory, True)
        make_door_directory(self.directory)
        self.shell = make_fake_shell(self.directory)
        self.started = time.time()
        self.door = Door(self.directory, env={"SHELL": self.shell})
        self.door.wait_for_row("the title screen", 22, "    Press [ENTER] to continue...")

    def tearDown(self):
        if self.door.child.isalive():
            self.door.child.terminate(force=True)

    def test_arrows_move_the_figure_by_five_minutes(self):
        door = self.door
        # 59 minutes in the door, 58 once its first second has gone; the
        # figure is redrawn as the arrows change it. A door slow to draw may
        # have drawn it after its first second: only a title that came within
        # the second the door started in must show 59.
        if int(time.time()) == int(self.started):
            self.assertEqual(door.figure(), " 59 ")
        else:
            self.assertIn(door.figure(), (" 59 ", " 58 "))
        # Once the clock has counted past the second the title was seen in,
        # the door's first second has gone.
        seen = time.time()
        while int(time.time()) <= int(seen):
            time.sleep(0.05)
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
        door.wait_until_read("F7")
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
        # The shell's output starts below the banner.
        self.assertEqual(door.screen.row_text(1), row(" Type EXIT to return to Signpost", 23))
        self.assertEqual(door.screen.row_text(2), row("IN THE FAKE SHELL"))
        door.child.send("exit\r")
        door.wait_until("the door's screen again", lambda s: (
            "Sysop has returned from DOS, You may now resume..." in s.dump()
            and s.text_at(24, 2, 11) == "Jane Caller"))
        with open(self.shell + ".signals") as file:
            masks = dict(line.split(":") for line in file.read().split("\n") if line)
        self.assertEqual(int(masks["SigBlk"], 16), 0, "the shell starts with no signal blocked")
        # Signals 32 and 33 belong to the C library, which lets no program
        # set them; a parent (GNU make) may leave them ignored.
        libc_own = (1 << 31) | (1 << 32)
        self.assertEqual(int(masks["SigIgn"], 16) & ~libc_own, 0,
                         "the shell starts with no signal ignored")
        door.child.send(F10)
        self.assertEqual(door.finish(), 5)

    def test_alt_d_with_the_system_shell(self):
        self.door.child.terminate(force=True)
        self.door = Door(self.directory, env={"SHELL": "/bin/sh", "PS1": "SHELL> "})
        door = self.door
        door.wait_for_row("the title screen", 22, "    Press [ENTER] to continue...")
        door.child.send(ALT_D)
        door.wait_until("the shell's prompt", lambda s: "SHELL> " in s.dump())
        door.child.send("echo $((6*7))\r")
        door.wait_until("the shell's answer", lambda s: "42" in s.dump())
        door.child.send("exit\r")
        door.wait_until("the door's screen again", lambda s: (
            "Sysop has returned from DOS, You may now resume..." in s.dump()))
        # The door has its keys and its terminal back.
        door.child.send(UP)
        door.wait_until("a figure five minutes up", lambda s: s.text_at(24, 76, 3) in
                        (" 63", " 64"))
        door.child.send(F10)
        self.assertEqual(door.finish(), 5)

    def test_alt_d_shell_is_interactive_with_the_doors_stderr_in_a_log(self):
        self.door.child.terminate(force=True)
        log = os.path.join(self.directory, "sgpt.log")
        # The door started as a BBS's door entry does, its stderr appended to a log.
        self.door = PtyProgram("/bin/sh", ["-c", 'exec "$0" SGPT.CFG 2>>sgpt.log', PROGRAM],
                               self.directory, timeout=30,
                               env={"SHELL": "/bin/sh", "PS1": "SHELL> "})
        door = self.door
        door.wait_until("the title screen", lambda s: s.row_text(22) == row(
            "    Press [ENTER] to continue..."))
        door.child.send(ALT_D)
        # The prompt (which sh writes to its stderr) comes up below the banner.
        door.wait_until("the shell's prompt", lambda s: s.row_text(2).startswith("SHELL> "))
        banner = [(" Type", (14, 1)), (" EXIT ", (15, 1)), ("to return to Signpost ", (14, 1))]
        column = 23
        for text, colours in banner:
            self.assertEqual(door.screen.text_at(1, column, len(text)), text)
            for offset in range(len(text)):
                self.assertEqual(door.screen.colours_at(1, column + offset), colours,
                                 f"row 1, column {column + offset}")
            column += len(text)
        self.assertEqual(door.screen.row_text(1), row(" Type EXIT to return to Signpost", 23))
        for number in range(3, 24):
            self.assertEqual(door.screen.row_text(number), row(""), door.screen.dump())
        door.child.send("echo oops-on-stderr >&2\r")
        door.wait_until("the shell's error", lambda s: "oops-on-stderr" in s.row_text(3))
        door.child.send("exit\r")
        door.wait_until("the door's screen again", lambda s: (
            "Sysop has returned from DOS, You may now resume..." in s.dump()))
        door.child.send(F10)
        self.assertEqual(door.finish(), 5)
        with open(log) as file:
            self.assertEqual(file.read(), "sgpt: sent back by the SysOp\n")

    def test_f10_sends_the_sysop_back_with_status_5(self):
        door = self.door
        door.child.send(F10)
        door.wait_until("the closing line", lambda s: "Sysop has requested that you return to "
                        + BOARD in s.dump())
        self.assertEqual(door.finish(), 5)


LIGHT_RED, LIGHT_BLUE = b"\x1b[1;31;40m", b"\x1b[1;34;40m"


class SysopKeysWithACallerTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.directory, True)
        make_door_directory(self.directory)
        path = os.path.join(self.directory, "DOOR.SYS")
        with open(path, "rb") as file:
            drop = file.read()
        with open(path, "wb") as file:
            file.write(drop.replace(b"COM0:", b"COM1:", 1))
        self.caller = pty_caller()
        self.caller.read_in_background()
        # Alt-D, were it taken from the caller, would leave the shell's note.
        self.shell = make_fake_shell(self.directory)
        self.door = Door(self.directory,
                         env={"SGPT_COM1": self.caller.path, "SHELL": self.shell})
        self.door.wait_for_row("the title screen", 22, "    Press [ENTER] to continue...")
        self.caller.wait_for_part("the title screen", b"Press [")

    def tearDown(self):
        if self.door.child.isalive():
            self.door.child.terminate(force=True)
        self.caller.close()

    def test_chat_record_and_send_back_with_a_caller(self):
        door, caller = self.door, self.caller
        caller.take()
        door.child.send(F7)
        door.wait_until("the chat", lambda s: "Sysop, press F8 to exit." in s.dump())
        caller.wait_for_part("the chat", b"Sysop CHAT active...\r\n\r\n")
        caller.take()
        caller.send(b"hi\x1b")  # the caller's ESC is echoed, it ends nothing
        caller.wait_for_part("the caller's echo", LIGHT_RED + b"h" + LIGHT_RED + b"i" +
                             LIGHT_RED + b"\x1b")
        door.wait_until("the caller's typing", lambda s: "hi" in s.dump())
        door.child.send("yo")
        caller.wait_for_part("the SysOp's typing", LIGHT_BLUE + b"y" + LIGHT_BLUE + b"o")
        door.child.send(F8)
        caller.wait_for_part("the end of the chat", b"\r\n\x1b[1;32;40mSysop CHAT Deactivated."
                             b"  Press <ENTER> to continue...\r\n\r\n")

        caller.take()
        door.child.send(F2)
        door.wait_for_row("the record", 14, "[Press any Key]")
        caller.wait_for_part("the record notice",
                             b"\n\nPlease wait while Sam views your user record.\r\n")
        door.child.send(" ")
        caller.wait_for_part("the return", b"\aSysop is finished.  The Signpost will now resume.\r\n")

        # The same sequences from the caller are no SysOp keys, and the door
        # passes them over as keys it has no use for.
        caller.take()
        for sequence in [F10, ALT_D, UP, DOWN_KEYPAD, F2, F7]:
            caller.send(sequence.encode())
        caller.send(b"\r")
        door.wait_for_row("the intro screen", 8, " " * 36 + "SIGNPOST")
        # 59 minutes, or 58 once a second has gone: no five more or less.
        self.assertIn(door.figure(), (" 59 ", " 58 "))
        self.assertFalse(os.path.exists(self.shell + ".signals"))
        # ESC d (Alt-D) starts no sequence: its ESC is dropped and the d typed.
        # The local screen can be drawn before the caller's reader has the echo.
        caller.wait_for_part("only the d echoed", b"d\r\n\x0c")
        self.assertTrue(caller.received.startswith(b"d\r\n\x0c"), caller.received[:40])

        door.child.send(F10)
        caller.wait_for_part("the send-back", b"Sysop has requested that you return to \x1b[1;33;40m"
                             + BOARD.encode() + b"\r\n")
        self.assertEqual(door.finish(), 5)


class SetupKeysAtTerminalTest(unittest.TestCase):
    """The same keyboard in sgptset: any key at a pause is one key, whatever
    sequence it sends, and nothing of it is left for the next answer."""

    def test_alt_digit_and_unknown_keys_pass_a_pause_whole(self):
        for name, sequence in [("Alt+1", "\x1b1"), ("an unknown key", "\x1b[99~"),
                               ("Ctrl+Alt+F5", "\x1b[15;7~")]:
            with self.subTest(name), tempfile.TemporaryDirectory() as directory:
                t = SetupTerminal(directory)
                t.wait_for(11, 21, "Set-up Program for Signpost Door Utility.")
                t.wait_for(22, 1, "Press any key to continue...")
                t.child.send(sequence)
                t.wait_for(18, 30, "Enter Your Choice: ")
                t.child.send("3\r")
                t.wait_until("the BBS INFO screen",
                             lambda s: s.row_text(6).rstrip() == "    BBS NAME ===>")
                self.assertEqual(t.screen.bells, 0, "the choice was taken as typed")
                t.child.send("\x03")
                t.child.expect(pexpect.EOF, timeout=30)


if __name__ == "__main__":
    unittest.main()
