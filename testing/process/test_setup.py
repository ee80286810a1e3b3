"""Process tests of build/sgptset: the real program at a pseudo-terminal, and
the same dialogue played from a script on standard input."""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from setup_terminal import Terminal  # noqa: E402

from fixtures import SGPTSET as PROGRAM  # noqa: E402

# The answers of one dialogue: a refused BBS type, then one "N" at each
# confirmation, so the files must hold the second round of answers.
BBS_FIRST = ["First BBS", "Sam", "Spade", "c:\\wildcat", "y", "19200",
             "c:\\wildcat\\bull", "bull12"]
BBS_SECOND = ['"Night Owl, The"', "sam", "Spade", "c:\\wc", "N", "c:\\wc\\bull",
              "bull7"]
BATCH_FIRST = ["n", "3", "c", "wc\\doors\\sgpt", "c", "wc"]
BATCH_SECOND = ["y", "5", "d", "wc\\doors\\sgpt", "c", "wc"]

EXPECTED_CONFIG = (b"1\r\nNight Owl, The\r\nsam\r\nSpade\r\nC:\\WC\\CALLINFO.BBS\r\nNO\r\n"
                   b"C:\\WC\\BULL\\BULL7.SCR\r\nC:\\WC\\BULL\\BULL7.BBS\r\n\r\n")
EXPECTED_BATCH = (b"ECHO OFF\r\nD:\r\nCD\\WC\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
                  b"CD\\WC\r\nCAT\r\n")


def script_lines():
    """The dialogue as the lines of a script: the answers alone, since the
    pauses take no input from a script."""
    return (["7", "1"] + BBS_FIRST + ["n"] + BBS_SECOND + ["Y"] + BATCH_FIRST + ["N"] +
            BATCH_SECOND + ["y"])


def read_file(directory, name):
    with open(os.path.join(directory, name), "rb") as file:
        return file.read()


class SetupAtTerminalTest(unittest.TestCase):
    def test_whole_dialogue_with_no_at_each_confirmation(self):
        with tempfile.TemporaryDirectory() as directory:
            t = Terminal(directory)
            t.wait_for(11, 21, "Set-up Program for Signpost Door Utility.")
            t.press_any_key()

            t.wait_for(8, 22, "╔" + "═" * 34 + "╗")
            t.wait_for(15, 22, "║ 3 │ Other BBS Than Wildcat       ║")
            t.wait_for(18, 30, "Enter Your Choice: ")
            t.child.send("7\r")
            t.wait_until("bell", lambda s: s.bells == 1)
            t.wait_for(18, 30, "Enter Your Choice:  ")
            t.child.send("1\r")

            self.ask_bbs_info(t, BBS_FIRST)
            t.wait_for(6, 1, "    BBS NAME ===> First BBS")
            t.wait_for(14, 1, "    LOCKED DTE ===> 19200")
            t.wait_for(20, 5, "ARE THESE CORRECT (Y/N)?")
            t.child.send("n\r")

            # All questions again, on a screen without the old answers.
            t.wait_until("an empty BBS INFO screen",
                         lambda s: s.row_text(6).rstrip() == "    BBS NAME ===>"
                         and s.row_text(20).strip() == "")
            self.ask_bbs_info(t, BBS_SECOND)
            t.wait_for(6, 1, "    BBS NAME ===> Night Owl, The")
            t.wait_for(12, 1, "    PATH TO CALLINFO.BBS ===> C:\\WC\\CALLINFO.BBS")
            t.wait_for(14, 1, "    LOCKED DTE ===> NO")
            t.wait_for(20, 5, "ARE THESE CORRECT (Y/N)?")
            self.assertFalse(os.path.exists(os.path.join(directory, "SGPT.CFG")))
            t.child.send("Y\r")

            t.wait_for(10, 32, "CREATING SGPT.CFG")
            t.wait_for(22, 1, "Press any key to continue...")
            self.assertEqual(read_file(directory, "SGPT.CFG"), EXPECTED_CONFIG)
            t.press_any_key()

            self.ask_batch(t, BATCH_FIRST)
            t.wait_for(2, 27, "INFORMATION FOR LIVE3.BAT")
            t.wait_for(12, 5, "ARE THESE CORRECT (Y/N)?")
            t.child.send("N\r")
            t.wait_until("an empty batch question screen",
                         lambda s: s.row_text(6).rstrip() ==
                         "    DOES YOUR SYSTEM USE DOORxx.BAT (Y/N) ===>"
                         and s.row_text(2).strip() == "")
            self.ask_batch(t, BATCH_SECOND)
            t.wait_for(2, 27, "INFORMATION FOR DOOR5.BAT")
            t.wait_for(3, 27, "═" * 26 + " ")
            t.wait_for(6, 1, "    PATH TO SGPT.EXE     ===> D:\\WC\\DOORS\\SGPT")
            t.wait_for(10, 1, "    COMMAND TO CALL THE BBS PROGRAM ===> CAT")
            t.wait_for(12, 5, "ARE THESE CORRECT (Y/N)?")
            t.child.send("y\r")

            t.wait_for(10, 31, "CREATING DOOR5.BAT")
            t.press_any_key()
            t.wait_for(6, 5, "Set up of SGPT.CFG and DOOR5.BAT files is complete.")
            t.press_any_key()
            t.wait_for(3, 13, "Thank you for choosing a Quorvel Systems door product!")
            t.wait_for(10, 37, "█▄▄ ▄▄█")
            t.wait_for(16, 34, "▀" * 13)
            t.press_any_key()

            self.assertEqual(t.finish(), 0)
            self.assertEqual(sorted(os.listdir(directory)), ["DOOR5.BAT", "SGPT.CFG"])
            self.assertEqual(read_file(directory, "SGPT.CFG"), EXPECTED_CONFIG)
            self.assertEqual(read_file(directory, "DOOR5.BAT"), EXPECTED_BATCH)

    def test_ctrl_c_restores_the_terminal_then_says_so(self):
        with tempfile.TemporaryDirectory() as directory:
            t = Terminal(directory)
            t.wait_for(11, 21, "Set-up Program for Signpost Door Utility.")
            t.child.send("\x03")
            t.child.expect(pexpect.EOF, timeout=30)
            output = t.child.before
            t.child.close()
            self.assertEqual(t.child.exitstatus, 1)
            message = b"sgptset: setup interrupted; nothing was written"
            self.assertIn(message, output)
            # The alternate screen is left before the message is written.
            self.assertLess(output.rindex(b"\x1b[?1049l"), output.index(message))
            self.assertEqual(os.listdir(directory), [])

    def test_sigterm_restores_the_terminal_and_ends_by_the_signal(self):
        """The terminal rescue, not curses' own handler, answers SIGTERM: the
        screen modes are left and the program ends by the signal, with no
        file written."""
        with tempfile.TemporaryDirectory() as directory:
            t = Terminal(directory)
            t.wait_for(11, 21, "Set-up Program for Signpost Door Utility.")
            t.child.kill(signal.SIGTERM)
            t.child.expect(pexpect.EOF, timeout=30)
            output = t.child.before
            t.child.close()
            self.assertEqual(t.child.signalstatus, signal.SIGTERM)
            # xterm's sgr0, cnorm, rmkx and rmcup, the last bytes out.
            leave = b"\x1b(B\x1b[m" b"\x1b[?12l\x1b[?25h" b"\x1b[?1l\x1b>" b"\x1b[?1049l\x1b[23;0;0t"
            self.assertEqual(output[-len(leave):], leave)
            self.assertEqual(os.listdir(directory), [])

    def ask_bbs_info(self, t, answers):
        name, first, last, path, locked = answers[:5]
        t.answer(6, 14, name)
        t.answer(8, 24, first)
        t.answer(10, 23, last)
        t.answer(13, 22, path)
        t.answer(15, 22, locked)
        rest = answers[5:]
        if locked in ("y", "Y"):
            t.answer(17, 26, rest.pop(0))
        t.wait_for(17, 5, "PATH TO BULLETINS   ")
        t.answer(18, 22, rest[0])
        t.answer(21, 18, rest[1])

    def ask_batch(self, t, answers):
        for (row, column), text in zip([(6, 43), (8, 36), (10, 38), (13, 32), (15, 41),
                                        (18, 19)], answers):
            t.answer(row, column, text)


def run_script(directory, lines):
    """sgptset in `directory` with the lines as its standard input."""
    data = "".join(line + "\n" for line in lines).encode()
    return subprocess.run([PROGRAM], input=data, cwd=directory,
                          capture_output=True, timeout=30)


class SetupFromScriptTest(unittest.TestCase):

    def test_same_dialogue_piped(self):
        with tempfile.TemporaryDirectory() as directory:
            result = run_script(directory, script_lines())
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, b"")
            self.assertEqual(sorted(os.listdir(directory)), ["DOOR5.BAT", "SGPT.CFG"])
            self.assertEqual(read_file(directory, "SGPT.CFG"), EXPECTED_CONFIG)
            self.assertEqual(read_file(directory, "DOOR5.BAT"), EXPECTED_BATCH)

    def test_script_that_ends_early_writes_nothing_unconfirmed(self):
        lines = script_lines()
        cases = [
            # Ends at the BBS confirmation: nothing was confirmed.
            (lines[:lines.index("Y")],
             b"sgptset: input ended at the question: ARE THESE CORRECT (Y/N)?; nothing "
             b"was written\n",
             []),
            # Ends at the batch confirmation: only SGPT.CFG was confirmed.
            (lines[:len(lines) - 1],
             b"sgptset: input ended at the question: ARE THESE CORRECT (Y/N)?; SGPT.CFG "
             b"was written, the batch file was not\n",
             ["SGPT.CFG"]),
        ]
        for script, message, files in cases:
            with self.subTest(files=files), tempfile.TemporaryDirectory() as directory:
                result = run_script(directory, script)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stderr, message)
                self.assertEqual(sorted(os.listdir(directory)), files)

    def test_config_that_cannot_be_written(self):
        with tempfile.TemporaryDirectory() as directory:
            # A directory in the way makes the file impossible to create, even
            # for a user that permissions do not stop.
            os.mkdir(os.path.join(directory, "SGPT.CFG"))
            result = run_script(directory, script_lines())
            self.assertNotEqual(result.returncode, 0)
            self.assertTrue(result.stderr.startswith(b"sgptset: Cannot write SGPT.CFG: "),
                            result.stderr)
            self.assertEqual(os.listdir(directory), ["SGPT.CFG"])


class FullDiskTest(unittest.TestCase):
    """sgptset on a small tmpfs with no room left: a file it cannot write
    leaves the old one as it was and nothing beside it."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.directory = scratch.name
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                                  self.directory], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("no small tmpfs can be mounted here: " +
                          mounted.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", self.directory], check=True)

    def write(self, name, data):
        with open(os.path.join(self.directory, name), "wb") as file:
            file.write(data)

    def fill(self, pages_left):
        """Fills the disk a page at a time, then gives `pages_left` back."""
        fillers = []
        while True:
            path = os.path.join(self.directory, f"filler{len(fillers)}")
            try:
                with open(path, "wb", buffering=0) as file:
                    file.write(b"\0" * 4096)
            except OSError:
                break
            fillers.append(path)
        for path in fillers[:pages_left]:
            os.remove(path)

    def files(self):
        return sorted(n for n in os.listdir(self.directory) if not n.startswith("filler"))

    def test_a_full_disk_leaves_the_old_file_byte_for_byte(self):
        old_config = b"2\r\nThe Old Board\r\nSam\r\nSpade\r\nC:\\BBS\\DOOR.SYS\r\nNO\r\n" * 3
        old_batch = b"ECHO OFF\r\nC:\r\nCD\\OLD\r\nSGPT SGPT.CFG\r\n"
        cases = [
            # No room at all: the old SGPT.CFG stays.
            ("SGPT.CFG", old_config, 0, {"SGPT.CFG": old_config}),
            # Room for the new SGPT.CFG, none after it: the old batch file stays.
            ("DOOR5.BAT", old_batch, 1, {"SGPT.CFG": EXPECTED_CONFIG, "DOOR5.BAT": old_batch}),
        ]
        for name, old, pages_left, files in cases:
            with self.subTest(file=name):
                self.write(name, old)
                self.fill(pages_left)
                result = run_script(self.directory, script_lines())
                self.assertNotEqual(result.returncode, 0)
                self.assertTrue(result.stderr.startswith(
                    b"sgptset: Cannot write " + name.encode() + b": Disk full"), result.stderr)
                self.assertEqual(self.files(), sorted(files))
                for written, data in files.items():
                    self.assertEqual(read_file(self.directory, written), data, written)
                for leftover in os.listdir(self.directory):
                    os.remove(os.path.join(self.directory, leftover))

if __name__ == "__main__":
    unittest.main()
