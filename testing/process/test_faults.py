"""Process tests of the real sgpt and sgptset against a careless host: a FIFO
or a device in place of a file, a full disk during the save, a status bar
figure of four digits, a rate of twenty digits, fifty doors saving at once and
signals that end the door. Each checks the exit status, the DPERR.LOG line
where the error handler runs, that the SysOp's terminal is given back as it
was found, and that the bulletins hold only whole entries."""

import collections
import os
import re
import resource
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import unittest
import unittest.mock

import pexpect

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_visit  # noqa: E402
from terminal_screen import TerminalScreen  # noqa: E402
from door_visit import (MENU_ROWS, PRESS_ENTER, Listing, centred,  # noqa: E402
                        expected_entry, make_door_directory, read_file,
                        save_and_leave, split_entries, walk_to_thanks)

import fixtures  # noqa: E402
from fixtures import SGPT as PROGRAM, SGPTSET as SETUP  # noqa: E402

with open(PROGRAM, "rb") as _program:
    # A sanitizer build reserves its shadow memory at start, which a limit on
    # the address space refuses; it gets the sanitizer's own limit instead.
    SANITIZED = b"__asan_init" in _program.read()

MEMORY_LIMIT = 512 << 20
F2, F10 = "\x1bOQ", "\x1b[21~"  # as xterm sends them
LEAVE_SCREEN, ENTER_SCREEN = b"\x1b[?1049l", b"\x1b[?1049h"
LOG_LINE = re.compile(rb"Signpost ERROR (\d+) at line 0 on \d\d-\d\d-\d{4} at "
                      rb"\d\d:\d\d:\d\d\r\n")
LEGEND = (" [Alt-D]=Drop to DOS   [F10]=Return to BBS      [F7]=Chat On"
          "  [F2]=User's Stats")
LISTING = Listing(name="Night Owl", nodes="", location="Eastvale, ST", hours="24 hours",
                  phone1="555-201-0100", phone2="", sysop="Sam Spade",
                  comment1="Files and doors.", comment2="Callers welcome!",
                  software="Wildcat 3.0", lowest=2400, highest=19200)


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


class WatchedDoor(door_visit.Door):
    """sgpt at an 80 x 25 xterm; keeps every byte it wrote and the
    terminal's modes as the door left them."""

    def __init__(self, directory, args=("SGPT.CFG",), memory_limit=False,
                 program=PROGRAM, term="xterm"):
        env = dict(os.environ, TERM=term, LC_ALL="C.UTF-8")
        preexec = None
        if memory_limit:
            if SANITIZED:
                env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") +
                                       f":hard_rss_limit_mb={MEMORY_LIMIT >> 20}")
            else:
                preexec = limit_memory
        self.name = os.path.basename(program)
        self.timeout = 30
        self.output = bytearray()
        self.screen = TerminalScreen(25, 80)
        feed = self.screen.feed

        def record(data):
            self.output.extend(data)
            feed(data)

        self.screen.feed = record
        self.child = pexpect.spawn(program, list(args), cwd=directory, env=env,
                                   dimensions=(25, 80), preexec_fn=preexec)
        self.modes = None

    def finish(self):
        """Waits for the end; the exit status, or minus the signal."""
        self.child.expect(pexpect.EOF, timeout=self.timeout)
        self.screen.feed(self.child.before)
        self.modes = termios.tcgetattr(self.child.child_fd)
        self.child.close()
        if self.child.signalstatus is not None:
            return -self.child.signalstatus
        return self.child.exitstatus

    def to_menu(self):
        self.wait_for_rows("the title screen", {22: "    " + PRESS_ENTER})
        self.child.send("\r")
        self.wait_for_rows("the intro screen", {8: centred("SIGNPOST"), 22: PRESS_ENTER})
        self.child.send("\r")
        self.wait_for_rows("the menu", MENU_ROWS)

    def leave(self, check=lambda: None):
        """From the menu back to the BBS; `check` runs at the question and at
        the closing line."""
        self.child.send("3\r")
        self.wait_until("the quit question", lambda s: "Do you really want to quit"
                        in s.row_text(12))
        check()
        self.child.send("Y\r")
        self.wait_until("the closing line", lambda s: "Closing Door and Returning to BBS"
                        in s.row_text(14))
        check()


def make_directory(directory, minutes="60"):
    make_door_directory(directory, minutes=minutes)
    with open(os.path.join(directory, "SGPT.TXT"), "wb") as file:
        file.write(b"How to list your board.\r\n")


def replace_with(directory, name, make):
    path = os.path.join(directory, *name.split("/"))
    if os.path.exists(path):
        os.remove(path)
    make(path)


class FaultTest(unittest.TestCase):
    def assert_terminal_restored(self, door):
        iflag, oflag, _, lflag = door.modes[:4]
        for flags, flag, name in ((lflag, termios.ECHO, "ECHO"),
                                  (lflag, termios.ICANON, "ICANON"),
                                  (lflag, termios.ISIG, "ISIG"),
                                  (iflag, termios.ICRNL, "ICRNL"),
                                  (oflag, termios.OPOST, "OPOST")):
            self.assertTrue(flags & flag, f"{name} left off")
        output = bytes(door.output)
        self.assertIn(ENTER_SCREEN, output)
        self.assertGreater(output.rfind(LEAVE_SCREEN), output.rfind(ENTER_SCREEN),
                           "the normal screen is not back")

    def assert_logged(self, directory, code):
        log = read_file(directory, "DPERR.LOG")
        self.assertRegex(log, LOG_LINE)
        self.assertEqual(LOG_LINE.fullmatch(log).group(1), str(code).encode())

    def assert_whole_entries(self, directory, listings):
        """Each bulletin that is a file holds whole entries of these
        listings, no more of each than were saved."""
        for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
            path = os.path.join(directory, "BULL", name)
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            with open(path, "rb") as file:
                data = file.read()
            if not data:
                continue
            entries = collections.Counter(split_entries(data))
            allowed = collections.Counter(expected_entry(l, ansi) for l in listings)
            self.assertEqual(entries - allowed, collections.Counter(), name)


class FileNotAFileTest(FaultTest):
    def test_a_fifo_in_place_of_each_file_is_an_access_error(self):
        # Where the door meets each file: at the start, at the instructions
        # (menu choice 2), at the save.
        cases = [("SGPT.CFG", None), ("DOOR.SYS", None), ("SGPT.TXT", "instructions"),
                 ("BULL/BULL1.SCR", "save"), ("BULL/BULL1.BBS", "save")]
        for name, reached in cases:
            with self.subTest(file=name), tempfile.TemporaryDirectory() as directory:
                make_directory(directory)
                replace_with(directory, name, os.mkfifo)
                door = WatchedDoor(directory)
                if reached == "instructions":
                    door.to_menu()
                    door.child.send("2\r")
                elif reached == "save":
                    walk_to_thanks(door, LISTING)
                    door.child.send("\r")
                self.assertEqual(door.finish(), 1)
                self.assert_logged(directory, 75)
                self.assert_terminal_restored(door)
                self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(
                    directory, *name.split("/"))).st_mode))
                self.assert_whole_entries(directory, [LISTING])

    def test_a_link_to_dev_zero_as_drop_file_or_config_is_refused_at_once(self):
        for name in ("DOOR.SYS", "SGPT.CFG"):
            with self.subTest(file=name), tempfile.TemporaryDirectory() as directory:
                make_directory(directory)
                replace_with(directory, name, lambda path: os.symlink("/dev/zero", path))
                door = WatchedDoor(directory, memory_limit=True)
                self.assertEqual(door.finish(), 1)
                self.assert_logged(directory, 75)
                self.assert_terminal_restored(door)

    def test_a_link_to_a_file_still_works(self):
        with tempfile.TemporaryDirectory() as directory:
            make_directory(directory)
            os.rename(os.path.join(directory, "DOOR.SYS"),
                      os.path.join(directory, "real.sys"))
            os.symlink("real.sys", os.path.join(directory, "DOOR.SYS"))
            door = WatchedDoor(directory)
            door.to_menu()
            door.leave()
            self.assertEqual(door.finish(), 0)
            self.assertFalse(os.path.exists(os.path.join(directory, "DPERR.LOG")))
            self.assert_terminal_restored(door)

    def test_setup_refuses_a_fifo_as_its_config(self):
        with tempfile.TemporaryDirectory() as directory:
            os.mkfifo(os.path.join(directory, "SGPT.CFG"))
            # The pauses take no line from a script; the write fails at the
            # confirmation, before the batch file's questions.
            script = ["1", "Night Owl", "Sam", "Spade", "c:\\wc", "n", "c:\\wc\\bull",
                      "bull7", "y"]
            result = subprocess.run([SETUP], input="\n".join(script).encode() + b"\n",
                                    cwd=directory, capture_output=True, timeout=30)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr,
                             b"sgptset: Cannot write SGPT.CFG: Path/File access error\n")
            self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(directory,
                                                                "SGPT.CFG")).st_mode))


class FullDiskTest(FaultTest):
    def test_a_full_disk_during_the_save_leaves_no_torn_entry(self):
        with tempfile.TemporaryDirectory() as directory:
            make_directory(directory)
            bulletins = os.path.join(directory, "BULL")
            mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs",
                                      bulletins], capture_output=True)
            if mounted.returncode != 0:
                self.skipTest("no small tmpfs can be mounted here: " +
                              mounted.stderr.decode(errors="replace").strip())
            try:
                # 300 bytes are left in the last page of the ANSI bulletin,
                # and none anywhere else.
                earlier = b"x" * (4096 - 300 - 2) + b"\r\n"
                with open(os.path.join(bulletins, "BULL1.SCR"), "wb") as file:
                    file.write(earlier)
                with open(os.path.join(bulletins, "filler"), "wb", buffering=0) as filler:
                    try:
                        while True:
                            filler.write(b"\0" * 4096)
                    except OSError:
                        pass
                door = WatchedDoor(directory)
                walk_to_thanks(door, LISTING)
                door.child.send("\r")
                self.assertEqual(door.finish(), 1)
                self.assert_logged(directory, 61)
                self.assert_terminal_restored(door)
                self.assertEqual(read_file(bulletins, "BULL1.SCR"), earlier)
                self.assertFalse(os.path.exists(os.path.join(bulletins, "BULL1.BBS")))
            finally:
                subprocess.run(["umount", bulletins], check=True)


class StatusBarAndNumbersTest(FaultTest):
    def test_four_digit_minutes_stay_on_the_status_bar(self):
        for minutes, figures in (("1440", (" 1439", " 1438")),
                                 ("9999", (" 9998", " 9997"))):
            with self.subTest(minutes=minutes), tempfile.TemporaryDirectory() as directory:
                make_directory(directory, minutes)
                door = WatchedDoor(directory)
                door.to_menu()
                # The first second may already have taken a minute off.
                door.wait_until("the minutes figure",
                                lambda s: s.text_at(24, 76, 5) in figures)
                self.assertEqual(door.screen.row_text(25).rstrip(), LEGEND)
                self.assertTrue(door.screen.row_text(24).startswith(" Jane Caller "))
                self.assertEqual(door.screen.row_text(23).strip(), "")
                door.leave(lambda: self.assertEqual(door.screen.row_text(25).rstrip(),
                                                    LEGEND))
                self.assertEqual(door.finish(), 0)
                self.assert_terminal_restored(door)

    def test_a_twenty_digit_rate_is_written_as_digits(self):
        class BigRate(Listing):
            def baud_text(self):
                # The value as a double holds it.
                return "2,400 to 100,000,000,000,000,000,000"

        listing = BigRate(**{**LISTING.__dict__, "highest": 99999999999999999999})
        # The preview's rate line runs past column 80; the screen shows what
        # fits.
        whole_rows = door_visit.preview_rows
        cut_rows = lambda l: {r: text[:80] for r, text in whole_rows(l).items()}
        with tempfile.TemporaryDirectory() as directory, \
                unittest.mock.patch.object(door_visit, "preview_rows", cut_rows):
            make_directory(directory)
            door = WatchedDoor(directory)
            walk_to_thanks(door, listing)
            self.assertEqual(save_and_leave(door), 0)
            self.assert_terminal_restored(door)
            self.assertEqual(read_file(directory, "BULL", "BULL1.SCR"),
                             expected_entry(listing, ansi=True))
            self.assertEqual(read_file(directory, "BULL", "BULL1.BBS"),
                             expected_entry(listing, ansi=False))


class OverlongLineTest(FaultTest):
    def test_an_overlong_caller_name_moves_no_later_line_of_the_drop_file(self):
        # 4,097 bytes: one more than a line keeps. Its rest once became line
        # 11 and moved the password to where F2 shows the security level.
        with tempfile.TemporaryDirectory() as directory:
            make_directory(directory)
            with open(os.path.join(directory, "DOOR.SYS"), "wb") as file:
                file.write(fixtures.door_sys(caller="N" * 4097))
            door = WatchedDoor(directory)
            door.wait_for_rows("the title screen", {22: "    " + PRESS_ENTER})
            self.assertEqual(door.screen.text_at(24, 76, 4), " 59 ")  # of 60 minutes
            door.child.send(F2)
            door.wait_until("the record", lambda s: "[Press any Key]" in s.dump())
            shown = door.screen.dump()
            self.assertIn("Security Level      : 50", shown)
            self.assertIn("Users Password      : ******", shown)
            self.assertIn("Location            : Eastvale, ST", shown)
            self.assertNotIn("SECRET", shown)
            # F10 ends the record's wait; the second sends the caller back.
            door.child.send(F10)
            door.wait_until("the return", lambda s: "Signpost has sucessfully resumed."
                            in s.row_text(1))
            door.child.send(F10)
            self.assertEqual(door.finish(), 5)


class SignalTest(FaultTest):
    def test_a_signal_that_ends_the_door_gives_the_terminal_back(self):
        for number in (signal.SIGQUIT, signal.SIGABRT, signal.SIGINT, signal.SIGUSR1):
            with self.subTest(signal=number.name), \
                    tempfile.TemporaryDirectory() as directory:
                make_directory(directory)
                door = WatchedDoor(directory)
                door.to_menu()
                door.child.kill(number)
                self.assertEqual(door.finish(), -number)
                self.assert_terminal_restored(door)
                self.assertFalse(os.path.exists(os.path.join(directory, "DPERR.LOG")))

    def test_the_rescue_sends_the_leaving_strings_without_their_padding(self):
        # vt100's sgr0 ends in a padding delay, "$<2>", which is no bytes for
        # the terminal; the entry has no cnorm or rmcup.
        with tempfile.TemporaryDirectory() as directory:
            make_directory(directory)
            door = WatchedDoor(directory, term="vt100")
            door.to_menu()
            door.child.kill(signal.SIGQUIT)
            self.assertEqual(door.finish(), -signal.SIGQUIT)
            self.assertTrue(bytes(door.output).endswith(b"\x1b[m\x0f\x1b[?1l\x1b>"),
                            bytes(door.output[-40:]))

    def test_a_hang_up_or_termination_ends_the_visit_with_the_terminal_back(self):
        # The door takes these itself: the carrier-lost path, status 2. The
        # second of two sent back to back must not end the door by itself
        # when it gives the signals back on its way out.
        for numbers in ((signal.SIGHUP,), (signal.SIGTERM,), (signal.SIGHUP, signal.SIGTERM)):
            with self.subTest(signals=[number.name for number in numbers]), \
                    tempfile.TemporaryDirectory() as directory:
                make_directory(directory)
                door = WatchedDoor(directory)
                door.to_menu()
                for number in numbers:
                    door.child.kill(number)
                self.assertEqual(door.finish(), 2)
                self.assert_terminal_restored(door)

    def test_a_signal_that_ends_the_setup_gives_the_terminal_back(self):
        with tempfile.TemporaryDirectory() as directory:
            setup = WatchedDoor(directory, args=(), program=SETUP)
            setup.wait_until("the opening screen", lambda s: "Set-up Program for Signpost"
                             in s.row_text(11))
            setup.child.kill(signal.SIGQUIT)
            self.assertEqual(setup.finish(), -signal.SIGQUIT)
            self.assert_terminal_restored(setup)
            self.assertEqual(os.listdir(directory), [])


class ManyDoorsTest(FaultTest):
    def test_fifty_doors_saving_at_once_leave_fifty_whole_entries(self):
        count = 50
        listings = door_visit.numbered_listings(count)
        with tempfile.TemporaryDirectory() as directory:
            make_directory(directory)
            doors = [WatchedDoor(directory) for _ in range(count)]
            for door in doors:
                door.timeout = 120
            statuses, failures = door_visit.save_together(doors, listings, timeout=240)
            self.assertEqual(failures, [])
            self.assertEqual(statuses, [0] * count)
            for door in doors:
                self.assert_terminal_restored(door)
            door_visit.assert_whole_entries(self, directory, listings)


if __name__ == "__main__":
    unittest.main()
