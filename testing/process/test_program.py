"""Process tests of what a SysOp on Linux meets around the two programs: the
line each ending leaves on stderr, --help and --version, a console session
without a usable terminal, sgptset played from a file of answers, the notice
on a terminal smaller than 80 x 25, and the demo that `make run` starts."""

import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_program import PtyProgram  # noqa: E402
from terminal_screen import TerminalScreen  # noqa: E402
from fixtures import (clean_env, door_sys, LIBFAKETIME, SGPT, SGPTLIST, SGPTSET,  # noqa: E402
                      SOURCE)
import fixtures  # noqa: E402

LEAVE_ALTERNATE_SCREEN = b"\x1b[?1049l"


def config(drop_file="DOOR.SYS"):
    return fixtures.config(drop_file, bulletins=("BULL1.SCR", "BULL1.BBS"))


def write(directory, name, data):
    with open(os.path.join(directory, name), "wb") as file:
        file.write(data)


def read(directory, name):
    with open(os.path.join(directory, name), "rb") as file:
        return file.read()


def after_screen(output):
    """What the terminal got after the door left its alternate screen."""
    end = output.rfind(LEAVE_ALTERNATE_SCREEN)
    if end < 0:
        raise AssertionError(f"the screen was never left: {output[-300:]!r}")
    return output[end + len(LEAVE_ALTERNATE_SCREEN):]


def stderr_lines(text):
    """The lines of text in what followed the screen, without the terminal's
    mode sequences."""
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]", b"", text)
    return [line for line in text.replace(b"\r", b"").split(b"\n") if line]


def run_at_terminal(directory, args, env=None, send=None, timeout=30):
    """Runs a program at an 80 x 25 pseudo-terminal, which is also its
    stderr, until it ends; its status and everything it wrote."""
    child = pexpect.spawn(args[0], args[1:], cwd=directory, dimensions=(25, 80),
                          env=env or clean_env(TERM="xterm"))
    if send is not None:
        send(child)
    child.expect(pexpect.EOF, timeout=timeout)
    output = child.before
    child.close()
    return child.exitstatus, output


class EndingLineTest(unittest.TestCase):
    """Each way the door ends, seen on the SysOp's terminal after the screen
    has closed."""

    def ending(self, files, args=("SGPT.CFG",), env=None, send=None):
        with tempfile.TemporaryDirectory() as directory:
            for name, data in files.items():
                write(directory, name, data)
            status, output = run_at_terminal(directory, [SGPT, *args], env=env, send=send)
            log = (read(directory, "DPERR.LOG")
                   if os.path.exists(os.path.join(directory, "DPERR.LOG")) else b"")
            return status, stderr_lines(after_screen(output)), log

    def test_error_names_its_file_and_the_log(self):
        cases = [
            ("missing drop file", {"SGPT.CFG": config("NODE1\\DOOR.SYS")}, ("SGPT.CFG",),
             b"sgpt: Path not found: NODE1\\DOOR.SYS (logged in DPERR.LOG)", b" 76 "),
            ("missing configuration", {}, ("NOSUCH.CFG",),
             b"sgpt: File not found: NOSUCH.CFG (logged in DPERR.LOG)", b" 53 "),
            ("no argument", {}, (),
             b"sgpt: Bad file name specified: no configuration file named (sgpt "
             b"SGPT.CFG, or sgpt LOCAL) (logged in DPERR.LOG)", b" 64 "),
        ]
        for name, files, args, line, code in cases:
            with self.subTest(name):
                status, lines, log = self.ending(files, args)
                self.assertEqual(status, 1)
                self.assertEqual(lines, [line])
                self.assertTrue(log.startswith(b"Signpost ERROR" + code), log)

    def test_a_line_that_cannot_be_opened_says_what_was_tried_and_the_answer(self):
        # Bound and never listening: a connection there is refused.
        board = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(board.close)
        board.bind(("127.0.0.1", 0))
        port = "tcp:127.0.0.1:%d" % board.getsockname()[1]
        door32 = b"2\n987\n38400\nLantern\n1\nJane Caller\nJane\n10\n60\n1\n1\n"
        com1 = {"SGPT.CFG": config(), "DOOR.SYS": door_sys(port="COM1:")}
        cases = [
            ("a missing device", com1, ("--line", "/dev/ttyUSB9"), None,
             b"sgpt: Comm Port I/O Error: --line /dev/ttyUSB9: No such file or directory",
             b" 57 "),
            ("a refused port", com1, (), {"SGPT_COM1": port},
             b"sgpt: Comm Port I/O Error: SGPT_COM1=" + port.encode() +
             b": Connection refused", b" 57 "),
            ("a malformed --line", com1, ("--line", "tcp:127.0.0.1"), None,
             b"sgpt: Bad file name specified: --line tcp:127.0.0.1: not tcp:HOST:PORT (an "
             b"address or localhost, a port from 1 to 65535)", b" 64 "),
            ("a DOOR32.SYS handle that is not open",
             {"SGPT.CFG": config("DOOR32.SYS"), "DOOR32.SYS": door32}, (), None,
             b"sgpt: Comm Port I/O Error: DOOR32.SYS handle 987: no descriptor the BBS "
             b"passed on: Bad file descriptor", b" 57 "),
            ("a port line that names no port",
             {"SGPT.CFG": config("NODE1.SYS"), "NODE1.SYS": door_sys(port="LOCAL")}, (), None,
             b"sgpt: Bad file name specified: NODE1.SYS read as DOOR.SYS: line 1 \"LOCAL\" "
             b"is no port (COM1:, COM2: or COM0:)", b" 64 "),
        ]
        for name, files, options, env, line, code in cases:
            with self.subTest(name):
                status, lines, log = self.ending(files, (*options, "SGPT.CFG"),
                                                 env=clean_env(TERM="xterm", **(env or {})))
                self.assertEqual(status, 1)
                self.assertEqual(lines, [line + b" (logged in DPERR.LOG)"])
                # The log keeps its one line of the code alone.
                self.assertRegex(log, b"^Signpost ERROR" + code + b"at line 0 on [^\r]*\r\n$")

    def test_time_limit(self):
        files = {"SGPT.CFG": config(), "DOOR.SYS": door_sys(minutes="0")}
        self.assertEqual(self.ending(files),
                         (3, [b"sgpt: time limit: the caller's time ran out"], b""))

    def test_a_setting_of_a_value_the_door_does_not_know_is_named(self):
        files = {"SGPT.CFG": config(), "DOOR.SYS": door_sys(minutes="0")}
        for options, env, named in (
                ((), {"SGPT_CALLER_CHARSET": "latin1"}, b"SGPT_CALLER_CHARSET=latin1"),
                (("--caller-charset", "latin1"), {"SGPT_CALLER_CHARSET": "utf-8"},
                 b"--caller-charset latin1")):
            with self.subTest(named):
                self.assertEqual(
                    self.ending(files, (*options, "SGPT.CFG"),
                                env=clean_env(TERM="xterm", **env)),
                    (3, [b"sgpt: time limit: the caller's time ran out",
                         b"sgpt: " + named + b" is no charset the door knows and was not "
                         b"followed"], b""))
        # A value it knows, from either, is no word.
        self.assertEqual(self.ending(files, ("--caller-charset", "UTF-8", "SGPT.CFG"),
                                     env=clean_env(TERM="xterm", SGPT_CALLER_CHARSET="x")),
                         (3, [b"sgpt: time limit: the caller's time ran out"], b""))

    @unittest.skipUnless(os.path.exists(LIBFAKETIME), "needs libfaketime (faketime)")
    def test_inactivity(self):
        # The clock runs a hundred times as fast: five minutes in three seconds.
        env = clean_env(TERM="xterm", LD_PRELOAD=LIBFAKETIME, FAKETIME="+0 x100",
                        ASAN_OPTIONS="verify_asan_link_order=0")
        files = {"SGPT.CFG": config(), "DOOR.SYS": door_sys()}
        self.assertEqual(self.ending(files, env=env),
                         (4, [b"sgpt: inactivity: no input for 5 minutes"], b""))

    def test_normal_return_leaves_no_line(self):
        def leave(child):
            for text, key in (("Presents", "\r"), ("A door game", "\r"),
                              ("Enter your selection", "3\r"), ("quit", "Y\r")):
                child.expect(text, timeout=30)
                child.send(key)

        files = {"SGPT.CFG": config(), "DOOR.SYS": door_sys()}
        self.assertEqual(self.ending(files, send=leave), (0, [], b""))

    def test_carrier_lost_when_the_console_terminal_closes(self):
        # The terminal is gone, so the line goes to a file standing for the
        # BBS's log of the door's stderr.
        with tempfile.TemporaryDirectory() as directory:
            write(directory, "SGPT.CFG", config())
            write(directory, "DOOR.SYS", door_sys())
            # SIGHUP ignored: the closed terminal alone must end the visit.
            script = f"trap '' HUP; exec {SGPT} SGPT.CFG 2>stderr.txt"
            child = pexpect.spawn("/bin/sh", ["-c", script],
                                  cwd=directory, dimensions=(25, 80),
                                  env=clean_env(TERM="xterm"))
            child.expect("Press \\[", timeout=30)
            child.close(force=False)
            deadline = time.monotonic() + 30
            while child.isalive() and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(read(directory, "stderr.txt"), b"sgpt: carrier lost\n")
            self.assertEqual(child.exitstatus, 2)

    def test_sent_back_by_the_sysop(self):
        def f10(child):
            child.expect("Presents", timeout=30)
            child.send("\x1b[21~")  # F10 on an xterm

        files = {"SGPT.CFG": config(), "DOOR.SYS": door_sys()}
        self.assertEqual(self.ending(files, send=f10),
                         (5, [b"sgpt: sent back by the SysOp"], b""))

    def test_carrier_lost_when_the_host_hangs_up(self):
        for signal_name in ("SIGHUP", "SIGTERM"):
            with self.subTest(signal_name):
                def hang_up(child, number=getattr(signal, signal_name)):
                    child.expect("Presents", timeout=30)
                    child.kill(number)

                files = {"SGPT.CFG": config(), "DOOR.SYS": door_sys()}
                self.assertEqual(self.ending(files, send=hang_up),
                                 (2, [b"sgpt: carrier lost"], b""))

    def test_remote_caller_served_headless_until_the_line_hangs_up(self):
        # No usable terminal for the SysOp (TERM=dumb) does not stop a remote
        # session: the caller is on COM1, a pseudo-terminal of their own.
        with tempfile.TemporaryDirectory() as directory:
            write(directory, "SGPT.CFG", config())
            write(directory, "DOOR.SYS", door_sys(port="COM1:"))
            caller, line = pty.openpty()
            env = clean_env(TERM="dumb", SGPT_COM1=os.ttyname(line))
            door = subprocess.Popen([SGPT, "SGPT.CFG"], cwd=directory, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
            received = b""
            while b"Presents" not in received:
                ready, _, _ = select.select([caller], [], [], 10)
                self.assertTrue(ready, received)
                received += os.read(caller, 65536)
            os.close(line)
            os.close(caller)
            out, err = door.communicate(timeout=30)
            self.assertEqual((door.returncode, err, out),
                             (2, b"sgpt: carrier lost\nsgpt: the caller's terminal: "
                                 b"ANSI-BBS, code page 437, by default\n", b""))

    def test_no_line_where_stderr_is_the_callers_connection(self):
        # The caller on standard I/O: a drop file naming COM1:, COM1 mapped
        # to "-", and an input that is already closed.
        with tempfile.TemporaryDirectory() as directory:
            write(directory, "SGPT.CFG", config())
            write(directory, "DOOR.SYS", door_sys(port="COM1:"))
            env = clean_env(SGPT_COM1="-", TERM="xterm")
            shared = subprocess.run([SGPT, "SGPT.CFG"], cwd=directory, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=30)
            self.assertNotIn(b"sgpt:", shared.stdout)
            apart = subprocess.run([SGPT, "SGPT.CFG"], cwd=directory, env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=30)
            self.assertEqual(apart.returncode, shared.returncode)
            self.assertNotEqual(apart.returncode, 0)
            self.assertRegex(apart.stderr, rb"^sgpt: [^\n]+\n$")
            self.assertNotIn(b"sgpt:", apart.stdout)


class InformationTest(unittest.TestCase):
    def test_help_and_version_need_no_terminal(self):
        cases = [
            (SGPTSET, "--help", b"Usage: sgptset\n"),
            (SGPTSET, "-h", b"Usage: sgptset\n"),
            (SGPTSET, "--version", b"sgptset (Signpost) 2.0\n"),
            (SGPT, "--help", b"Usage: sgpt [--drop-file PATH] [--line SPEC] [SETTING...] SGPT.CFG\n"),
            (SGPT, "-h", b"Usage: sgpt [--drop-file PATH] [--line SPEC] [SETTING...] SGPT.CFG\n"),
            (SGPT, "--version", b"sgpt (Signpost) 2.0\n"),
            (SGPTLIST, "--help", b"Usage: sgptlist "),
            (SGPTLIST, "--version", b"sgptlist (Signpost) 2.0\n"),
        ]
        for program, option, start in cases:
            with self.subTest(program=os.path.basename(program), option=option), \
                    tempfile.TemporaryDirectory() as directory:
                result = subprocess.run([program, option], cwd=directory,
                                        env=clean_env(TERM=None), capture_output=True,
                                        stdin=subprocess.DEVNULL, timeout=30)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.startswith(start), result.stdout)
                self.assertEqual(result.stderr, b"")
                # Nothing else happens: no screen, no file, no log.
                self.assertEqual(os.listdir(directory), [])

    def test_sgptset_refuses_other_arguments(self):
        result = subprocess.run([SGPTSET, "SGPT.CFG"], capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"sgptset --help", result.stderr)


class ConsoleWithoutTerminalTest(unittest.TestCase):
    def test_console_session_ends_at_once(self):
        files = {"SGPT.CFG": config(), "DOOR.SYS": door_sys()}
        for term in ("dumb", "no-such-terminal"):
            for args in (["LOCAL"], ["SGPT.CFG"]):
                with self.subTest(term=term, args=args), \
                        tempfile.TemporaryDirectory() as directory:
                    for name, data in files.items():
                        write(directory, name, data)
                    start = time.monotonic()
                    status, output = run_at_terminal(directory, [SGPT, *args],
                                                     env=clean_env(TERM=term), timeout=30)
                    self.assertLess(time.monotonic() - start, 5)
                    self.assertEqual(status, 1)
                    self.assertEqual(
                        stderr_lines(output),
                        [b"sgpt: a console session needs a terminal to draw on, and the "
                         b"terminal type TERM=" + term.encode() +
                         b" is unknown or cannot place the cursor"])
                    self.assertFalse(os.path.exists(os.path.join(directory, "DPERR.LOG")))

    def test_no_terminal_at_all(self):
        result = subprocess.run([SGPT, "LOCAL"], env=clean_env(TERM="xterm"),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         b"sgpt: a console session needs a terminal to draw on, and "
                         b"standard input and output are not a terminal\n")
        self.assertEqual(result.stdout, b"")


# The sixteen answers of a type 2 board, as the README shows them.
SIXTEEN_ANSWERS = ["2", "The Night Owl BBS", "Sam", "Spade", "C:\\BBS\\NODE1", "N",
                   "C:\\BBS\\BULL", "BULL12", "Y", "Y", "5", "C", "BBS\\DOORS\\SGPT", "C",
                   "BBS", "Y"]


class ScriptedSetupTest(unittest.TestCase):
    def run_setup(self, directory, lines):
        return subprocess.run([SGPTSET], cwd=directory, env=clean_env(TERM=None),
                              input="".join(line + "\n" for line in lines).encode(),
                              capture_output=True, timeout=30)

    def test_sixteen_answers_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as directory:
            result = self.run_setup(directory, SIXTEEN_ANSWERS)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            self.assertEqual(read(directory, "SGPT.CFG"),
                             b"2\r\nThe Night Owl BBS\r\nSam\r\nSpade\r\n"
                             b"C:\\BBS\\NODE1\\DOOR.SYS\r\nNO\r\nC:\\BBS\\BULL\\BULL12.SCR\r\n"
                             b"C:\\BBS\\BULL\\BULL12.BBS\r\n\r\n")
            self.assertEqual(read(directory, "DOOR5.BAT"),
                             b"ECHO OFF\r\nC:\r\nCD\\BBS\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\n"
                             b"C:\r\nCD\\BBS\r\n\r\n")

    def test_readme_shows_the_same_answers(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as file:
            readme = file.read()
        self.assertIn("\n".join(SIXTEEN_ANSWERS) + "\n", readme)

    def test_input_ending_early_names_the_question(self):
        with tempfile.TemporaryDirectory() as directory:
            result = self.run_setup(directory, SIXTEEN_ANSWERS[:12])
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr,
                             b"sgptset: input ended at the question: ENTER THE PATH TO "
                             b"SGPT.EXE; SGPT.CFG was written, the batch file was not\n")
            self.assertEqual(os.listdir(directory), ["SGPT.CFG"])


class SmallTerminalTest(unittest.TestCase):
    def test_notice_until_the_window_is_large_enough(self):
        notice = "Enlarge the window to 80 x 25"
        with tempfile.TemporaryDirectory() as directory:
            door = PtyProgram(SGPT, ["LOCAL"], directory, timeout=30)
            door.child.setwinsize(20, 60)
            door.screen = TerminalScreen(20, 60)
            # The resize reaches the door while it shows the title screen.
            door.wait_until("the notice", lambda s: s.row_text(20).startswith(notice))
            self.assertEqual(door.screen.row_text(20), notice + " " * (60 - len(notice)))

            door.child.setwinsize(25, 80)
            door.screen = TerminalScreen(25, 80)
            door.wait_until("the status bar", lambda s: s.row_text(25).startswith(
                " [Alt-D]=Drop to DOS"))
            self.assertNotIn(notice, door.screen.dump())
            self.assertEqual(door.screen.row_text(22).rstrip(),
                             "    Press [ENTER] to continue...")
            door.child.terminate(force=True)


class DemoTest(unittest.TestCase):
    """The visit `make run` starts, in a copy of demo/."""

    def test_listing_lands_in_the_demo_bulletins(self):
        with tempfile.TemporaryDirectory() as scratch:
            demo = os.path.join(scratch, "demo")
            shutil.copytree(os.path.join(SOURCE, "demo"), demo)
            door = PtyProgram(SGPT, ["SGPT.CFG"], demo, timeout=30)
            # The answers typed ahead at the first question, split by ";".
            answers = "Night Owl;N;Eastvale, ST;24 hours;555-0100;Sam;Doors;Files;Wildcat"
            steps = (("Presents", "\r"), ("A door game", "\r"),
                     ("Enter your selection", "1\r"), ("BBS Name:", answers + ";2400;19200\r"),
                     ("Is this information correct", "Y\r"), ("WILL LOOK LIKE THIS", "\r"),
                     ("Thanks for using", "\r"), ("Returning to", "\r"))
            for text, key in steps:
                door.wait_until(repr(text), lambda s, text=text: text in s.dump())
                door.child.send(key)
            self.assertEqual(door.finish(), 0)
            plain = read(os.path.join(demo, "BULLETIN"), "BULL1.BBS")
            self.assertIn(b"BBS Name:  Night Owl", plain)
            self.assertIn(b"Baud Rates Supported:  2,400 to 19,200\r\n", plain)
            self.assertIn(b"\x1b[32;40mNight Owl",
                          read(os.path.join(demo, "BULLETIN"), "BULL1.SCR"))

    def test_instructions_end_above_the_prompt(self):
        with tempfile.TemporaryDirectory() as scratch:
            demo = os.path.join(scratch, "demo")
            shutil.copytree(os.path.join(SOURCE, "demo"), demo)
            with open(os.path.join(demo, "SGPT.TXT"), "rb") as file:
                last = file.read().rstrip(b"\r\n").split(b"\r\n")[-1].decode()
            door = PtyProgram(SGPT, ["SGPT.CFG"], demo, timeout=30)
            for text, key in (("Presents", "\r"), ("A door game", "\r"),
                              ("Enter your selection", "2\r"), ("More:", "\r")):
                door.wait_until(repr(text), lambda s, text=text: text in s.dump())
                door.child.send(key)
            door.wait_until("the last line", lambda s: "Press [ENTER]" in s.row_text(22)
                            and last in s.dump())
            self.assertIn(last, door.screen.dump())
            door.child.terminate(force=True)


if __name__ == "__main__":
    unittest.main()
