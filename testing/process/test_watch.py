"""Process tests of the SysOp at another terminal: every door serves its
console on a socket in the watch directory, `sgpt --watch` lists the doors
served there, and `sgpt --watch N` at a pseudo-terminal shows node N's
screen and sends the SysOp's keys. The doors are headless, their caller on
a socket that is their standard input and output, unless a test needs the
door's own console to compare with."""

import os
import re
import select
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callers import socket_caller  # noqa: E402
from pty_program import PtyProgram  # noqa: E402
from fixtures import CONFIG, SGPT  # noqa: E402
import fixtures  # noqa: E402
from door_visit import row  # noqa: E402
from fixtures import LIBFAKETIME  # noqa: E402
from pc_keys import ALT_D, F7, F8, F10, UP, make_fake_shell  # noqa: E402

PROGRAM = SGPT
LEAVE = "\x1d"  # Ctrl-]
LIGHT_BLUE = b"\x1b[1;34;40m"
NOBODY = 65534
LEAVE_ALTERNATE_SCREEN = b"\x1b[?1049l"


def door_sys(node, caller, port="COM1:"):
    """A DOOR.SYS of `caller` at 2400 on `node`."""
    return fixtures.door_sys(port=port, rate="2400", node=str(node), dte_rate="19200",
                             caller=caller)


def private_directory(test):
    directory = tempfile.mkdtemp(prefix="watch-")
    test.addCleanup(lambda: subprocess.run(["rm", "-rf", directory]))
    return directory


class SocketDoor:
    """A headless door whose caller is the test's end of a socket pair on the
    door's standard input and output, as a board hands a telnet caller to a
    native door."""

    def __init__(self, test, watch_dir, node=1, caller="Jane Caller", env=None, uid=None):
        self.directory = private_directory(test)
        os.mkdir(os.path.join(self.directory, "BULL"))
        for name, data in (("SGPT.CFG", CONFIG), ("DOOR.SYS", door_sys(node, caller))):
            with open(os.path.join(self.directory, name), "wb") as file:
                file.write(data)
        self.ours, doors = socket.socketpair()
        environment = dict(os.environ, SGPT_COM1="-", SGPT_WATCH_DIR=watch_dir,
                           TERM="xterm", LC_ALL="C.UTF-8")
        environment.update(env or {})
        self.stderr_path = os.path.join(self.directory, "stderr.txt")
        command = [PROGRAM, "SGPT.CFG"]
        if uid is not None:
            # A board's own user runs the door, in a directory of that user.
            subprocess.run(["chown", "-R", f"{uid}:{uid}", self.directory], check=True)
            command = as_user(uid) + command
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(command, cwd=self.directory,
                                            stdin=doors, stdout=doors, stderr=stderr,
                                            env=environment)
        doors.close()
        # The caller's end: what it received, its waits and its keys.
        self.caller = socket_caller(self.ours)
        test.addCleanup(self.close)

    @property
    def received(self):
        return self.caller.received

    def wait_for(self, data, timeout=20):
        """Reads what the caller receives until `data` has come."""
        self.caller.wait_for_part(repr(data), data, timeout)

    def wait_until_count(self, data, count):
        """Reads until `data` has come `count` times."""
        self.caller.wait_until(f"{data!r} {count} times",
                               lambda received: received.count(data) >= count)

    def send(self, data):
        self.caller.send(data)

    def finish(self, timeout=20):
        # The caller keeps reading, so that the door's last lines never wait.
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            if not self.caller.pump(0.1):
                break
        return self.process.wait(timeout=max(1, deadline - time.monotonic()))

    def stderr(self):
        with open(self.stderr_path, "rb") as file:
            return file.read()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.ours.close()


def as_user(uid):
    """The command prefix that runs a program as user `uid`."""
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"]


def ended_pid():
    """The id of a process that has ended."""
    process = subprocess.Popen(["true"])
    process.wait()
    return process.pid


def watch_env(watch_dir, **more):
    return dict({"SGPT_WATCH_DIR": watch_dir}, **more)


class Watcher(PtyProgram):
    """`sgpt --watch N` at a 26-row xterm: the door's 25 rows and the
    watcher's own status line."""

    def __init__(self, watch_dir, target, env=None):
        super().__init__(PROGRAM, ["--watch", str(target)], os.getcwd(), timeout=30,
                         env=watch_env(watch_dir, **(env or {})), rows=26)

    def rows(self):
        return [self.screen.row_text(number) for number in range(1, 26)]

    def wait_for_text(self, text):
        self.wait_until(repr(text), lambda s: text in s.dump())

    def finish(self):
        """Waits for the watcher to end; its status and the lines it left on
        the terminal after its screen."""
        self.child.expect(pexpect.EOF, timeout=self.timeout)
        output = self.child.before
        self.child.close()
        after = output[output.rfind(LEAVE_ALTERNATE_SCREEN) + len(LEAVE_ALTERNATE_SCREEN):]
        after = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]", b"", after)
        lines = [line for line in after.replace(b"\r", b"").split(b"\n") if line]
        return self.child.exitstatus, [line.decode() for line in lines]


def listing(watch_dir):
    result = subprocess.run([PROGRAM, "--watch"], capture_output=True, timeout=30,
                            env=dict(os.environ, SGPT_WATCH_DIR=watch_dir))
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def cells(screen):
    """The characters of the 25 rows of a door's screen, each with its colours
    (None where the terminal only erased it: the same as a written blank of
    the colours erased with)."""
    return [[(screen.text_at(r, c, 1), screen.colours_at(r, c) if
              screen.text_at(r, c, 1) != " " else None)
             for c in range(1, 81)] for r in range(1, 26)]


class WatchedConsoleTest(unittest.TestCase):
    """A door with its own console, the caller on COM1 at a second
    pseudo-terminal: the watcher's screen is the console's."""

    def test_the_watcher_shows_the_console_and_both_keyboards_work(self):
        watch_dir = private_directory(self)
        directory = private_directory(self)
        os.mkdir(os.path.join(directory, "BULL"))
        caller, line = os.openpty()
        self.addCleanup(os.close, caller)
        self.addCleanup(os.close, line)
        for name, data in (("SGPT.CFG", CONFIG),
                           ("DOOR.SYS", door_sys(3, "Jane Caller"))):
            with open(os.path.join(directory, name), "wb") as file:
                file.write(data)
        door = PtyProgram(PROGRAM, ["SGPT.CFG"], directory, timeout=30,
                          env=watch_env(watch_dir, SGPT_COM1=os.ttyname(line)))
        self.addCleanup(lambda: door.child.close(force=True))
        door.wait_until("the title", lambda s: "Press [ENTER]" in s.row_text(22))
        watcher = Watcher(watch_dir, 3)
        self.addCleanup(lambda: watcher.child.close(force=True))

        def same_screens(what):
            # Both are fed until the watcher's rows are the console's.
            def same(_):
                door.feed_written()
                return cells(watcher.screen) == cells(door.screen) and \
                    (watcher.screen.row, watcher.screen.column) == \
                    (door.screen.row, door.screen.column)
            watcher.wait_until(f"the console's screen at {what}", same)

        same_screens("the title")
        self.assertIn("Ctrl-] leaves the watch", watcher.screen.row_text(26))
        # Enter at the console, then Enter at the watcher.
        door.child.send("\r")
        door.wait_until("the intro", lambda s: "Press [ENTER]" in s.dump() and
                        "Enter your selection" not in s.dump())
        watcher.child.send("\r")
        door.wait_until("the menu", lambda s: "Enter your selection" in s.dump())
        same_screens("the menu")
        watcher.child.send("1\r")
        door.wait_until("the form", lambda s: "BBS" in s.dump() and
                        "Enter your selection" not in s.dump())
        watcher.child.send("Night Owl")
        door.wait_until("the typed name", lambda s: "Night Owl" in s.dump())
        same_screens("the form")
        # Ctrl-] leaves the watch; the door goes on.
        watcher.child.send(LEAVE)
        self.assertEqual(watcher.finish(),
                         (0, ["sgpt: the watch is left; the door goes on"]))
        self.assertTrue(door.child.isalive())
        door.child.send(F10)
        self.assertEqual(door.finish(), 5)


class WatchedHeadlessDoorTest(unittest.TestCase):
    def setUp(self):
        self.watch_dir = private_directory(self)
        self.door = SocketDoor(self, self.watch_dir, node=2)
        self.door.wait_for(b"Press [")
        self.watcher = Watcher(self.watch_dir, 2)
        self.addCleanup(lambda: self.watcher.child.close(force=True))
        self.watcher.wait_for_text("Press [ENTER] to continue...")

    def test_f10_at_the_watcher_ends_the_door_and_the_watcher_says_how(self):
        self.watcher.child.send(F10)
        self.door.wait_for(b"Closing Door and Returning you to your BBS")
        self.assertEqual(self.door.finish(), 5)
        self.assertEqual(self.watcher.finish(), (0, ["sgpt: sent back by the SysOp"]))
        # The door's socket went with it.
        self.assertEqual(os.listdir(self.watch_dir), [])

    def test_arrows_at_the_watcher_change_the_minutes(self):
        figure = self.watcher.screen.text_at(24, 76, 4)
        self.watcher.child.send(UP)
        self.watcher.wait_until("five minutes more", lambda s: s.text_at(24, 76, 4) !=
                                figure)
        # The first second of the visit may pass first, and the figure with it.
        self.assertIn(int(self.watcher.screen.text_at(24, 76, 4)),
                      (int(figure) + 5, int(figure) + 4))

    def test_chat_from_the_watcher_goes_both_ways(self):
        self.watcher.child.send(F7)
        self.door.wait_for(b"Sysop CHAT active...")
        self.watcher.wait_for_text("Sysop, press F8 to exit.")
        self.watcher.child.send("hi")
        self.door.wait_for(LIGHT_BLUE + b"h" + LIGHT_BLUE + b"i")
        self.door.send(b"yo")
        self.watcher.wait_for_text("hiyo")
        self.watcher.child.send(F8)
        self.door.wait_for(b"Sysop CHAT Deactivated.")

    def drop_to_the_watchers_shell(self):
        """A watcher whose $SHELL is the fake shell, in it after Alt-D."""
        self.watcher.child.close(force=True)
        shell = make_fake_shell(self.door.directory)
        self.watcher = Watcher(self.watch_dir, 2, env={"SHELL": shell})
        self.watcher.wait_for_text("Press [ENTER] to continue...")
        self.watcher.child.send(ALT_D)
        self.watcher.wait_for_text("IN THE FAKE SHELL")

    def test_alt_d_runs_the_shell_at_the_watchers_terminal(self):
        # The watcher runs its own $SHELL; the door has none (it is headless).
        self.drop_to_the_watchers_shell()
        self.door.wait_for(b"Sysop has dropped to DOS.  Please wait...")
        # The door's banner is on the watcher's terminal, the shell below it.
        screen = self.watcher.screen
        self.assertEqual(screen.row_text(1), row(" Type EXIT to return to Signpost", 23))
        self.assertEqual(screen.colours_at(1, 23), (14, 1))
        self.assertEqual(screen.colours_at(1, 29), (15, 1))
        self.assertEqual(screen.row_text(2), row("IN THE FAKE SHELL"))
        # The door waits for the shell: nothing more for the caller meanwhile.
        time.sleep(0.5)
        self.assertNotIn(b"returned from DOS", self.door.received)
        self.watcher.child.send("exit\r")
        self.door.wait_for(b"Sysop has returned from DOS, You may now resume...")
        self.watcher.wait_for_text("Sysop has returned from DOS")

    def test_a_watcher_that_goes_away_in_its_shell_ends_the_shell(self):
        self.drop_to_the_watchers_shell()
        self.watcher.child.kill(9)
        self.door.wait_for(b"Sysop has returned from DOS, You may now resume...")

    def test_two_watchers_see_the_screen_and_either_one_types(self):
        second = Watcher(self.watch_dir, 2)
        self.addCleanup(lambda: second.child.close(force=True))
        second.wait_for_text("Press [ENTER] to continue...")
        second.child.send("\r")
        for watcher in (self.watcher, second):
            watcher.wait_for_text("A door game for")
        self.watcher.child.send("\r")
        for watcher in (self.watcher, second):
            watcher.wait_for_text("Enter your selection")

    def test_a_watcher_whose_terminal_goes_away_ends(self):
        # SIGHUP ignored: the closed terminal alone must end the watcher.
        watcher = pexpect.spawn("/bin/sh", ["-c", f"trap '' HUP; exec {PROGRAM} --watch 2"],
                                dimensions=(26, 80),
                                env=dict(os.environ, TERM="xterm", SGPT_WATCH_DIR=self.watch_dir))
        watcher.expect("Press", timeout=20)
        pid = watcher.pid
        os.close(watcher.child_fd)
        deadline = time.monotonic() + 20
        while os.waitpid(pid, os.WNOHANG) == (0, 0):
            self.assertLess(time.monotonic(), deadline, "the watcher did not end")
            time.sleep(0.1)
        # The door goes on.
        self.door.send(b"\r")
        self.door.wait_for(b"A door game for")


class WatchFaultsTest(unittest.TestCase):
    def test_a_peer_of_another_user_is_refused(self):
        watch_dir = private_directory(self)
        door = SocketDoor(self, watch_dir, node=4)
        door.wait_for(b"Press [")
        # The other user may even pass the directory's mode: the door itself
        # must close on them (before or after their request is sent).
        client = ("import socket,sys\n"
                  "s=socket.socket(socket.AF_UNIX,socket.SOCK_SEQPACKET)\n"
                  "s.connect(sys.argv[1]); s.settimeout(10)\n"
                  "try: s.send(b'L'); sys.stdout.write(repr(s.recv(8192)))\n"
                  "except (ConnectionResetError, BrokenPipeError): pass\n")
        path = os.path.join(watch_dir, "node4.sock")
        as_nobody = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                     "--inh-caps=+dac_override", "--ambient-caps=+dac_override"]
        for who, command, answered in (("the door's user", [], True),
                                       ("another user", as_nobody, False)):
            with self.subTest(who):
                result = subprocess.run(command + [sys.executable, "-c", client, path],
                                        capture_output=True, timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual("Jane Caller" in result.stdout.decode(), answered,
                                 result.stdout)

    def test_a_watcher_that_never_reads_does_not_hold_the_visit(self):
        watch_dir = private_directory(self)
        door = SocketDoor(self, watch_dir, node=5)
        door.wait_for(b"Press [")
        stalled = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        self.addCleanup(stalled.close)
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.connect(os.path.join(watch_dir, "node5.sock"))
        stalled.send(b"A2")
        # Every refused choice draws the menu's question again, and the door
        # paints before it waits for the next: far more screens than the
        # socket holds.
        door.send(b"\r\r")
        door.wait_for(b"Enter your selection")
        for _ in range(60):
            asked = door.received.count(b"Enter your selection")
            door.send(b"9\r")
            door.wait_until_count(b"Enter your selection", asked + 1)
        door.send(b"3\rY\r")
        door.wait_for(b"Closing Door and Returning to")
        self.assertEqual(door.finish(), 0)

    @unittest.skipUnless(os.path.exists(LIBFAKETIME), "needs libfaketime (faketime)")
    def test_a_watcher_that_never_reads_is_let_go(self):
        # The door's clocks run twenty times as fast: its ten seconds of
        # patience with a watcher in half a second.
        watch_dir = private_directory(self)
        door = SocketDoor(self, watch_dir, node=8,
                          env={"LD_PRELOAD": LIBFAKETIME, "FAKETIME": "+0 x20",
                               "ASAN_OPTIONS": "verify_asan_link_order=0"})
        door.wait_for(b"Press [")
        stalled = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        self.addCleanup(stalled.close)
        stalled.connect(os.path.join(watch_dir, "node8.sock"))
        stalled.send(b"A2")
        # Refused choices until the door lets the watcher go: its end closes,
        # with the screens it could not take still waiting unread.
        hang_up = select.poll()
        hang_up.register(stalled, 0)
        door.send(b"\r\r")
        door.wait_for(b"Enter your selection")
        deadline = time.monotonic() + 30
        while not hang_up.poll(0):
            self.assertLess(time.monotonic(), deadline, "the stalled watcher was never let go")
            asked = door.received.count(b"Enter your selection")
            door.send(b"9\r")
            door.wait_until_count(b"Enter your selection", asked + 1)
        door.send(b"3\rY\r")
        door.wait_for(b"Closing Door and Returning to")
        self.assertEqual(door.finish(), 0)

    def test_connections_held_hide_the_door_from_nobody(self):
        watch_dir = private_directory(self)
        door = SocketDoor(self, watch_dir, node=3)
        door.wait_for(b"Press [")
        held = []
        for opening in [b""] * 16 + [b"A2"] * 16:
            connection = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            self.addCleanup(connection.close)
            connection.connect(os.path.join(watch_dir, "node3.sock"))
            if opening:
                connection.send(opening)
            held.append(connection)
        status, out, err = listing(watch_dir)
        self.assertEqual((status, err), (0, ""))
        self.assertIn("Jane Caller", out)
        # Those that said nothing are let go after a second, though no
        # screen changes.
        hang_up = select.poll()
        for connection in held[:16]:
            hang_up.register(connection, 0)
        deadline = time.monotonic() + 20
        while len(hang_up.poll(100)) < 16:
            self.assertLess(time.monotonic(), deadline, "the silent connections were kept")
        # Sixteen watchers are the most; the next is told so and fails.
        result = subprocess.run([PROGRAM, "--watch", "3"], capture_output=True, timeout=30,
                                env=dict(os.environ, SGPT_WATCH_DIR=watch_dir))
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (1, b"", b"sgpt: the door has 16 watchers already\n"))

    def test_a_door_of_another_version_is_refused_in_one_line(self):
        watch_dir = private_directory(self)
        # A door of the first version: it takes any attach and sends its
        # screen.
        old_door = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        self.addCleanup(old_door.close)
        old_door.bind(os.path.join(watch_dir, "node9.sock"))
        old_door.listen(1)
        opened = []

        def serve():
            connection, _ = old_door.accept()
            with connection:
                opened.append(connection.recv(8192))
                connection.send(b"S\x01\x011" + b" \x07\x30" * 2000)
                connection.recv(8192)
        server = threading.Thread(target=serve, daemon=True)
        server.start()
        result = subprocess.run([PROGRAM, "--watch", "9"], capture_output=True, timeout=30,
                                env=dict(os.environ, SGPT_WATCH_DIR=watch_dir))
        self.assertEqual((result.returncode, result.stdout, result.stderr.decode()),
                         (1, b"", "sgpt: watch protocol version mismatch (door 1, watcher 2): "
                          "watch the door with the sgpt it runs\n"))
        server.join(timeout=10)
        self.assertEqual(opened, [b"A2"])

    def test_root_watches_the_door_of_a_boards_user(self):
        # The board's user's own directory, as its doors make it.
        watch_dir = private_directory(self)
        os.chown(watch_dir, NOBODY, NOBODY)
        door = SocketDoor(self, watch_dir, node=1, uid=NOBODY)
        door.wait_for(b"Press [")
        pid = str(door.process.pid)
        for who, prefix in (("root", []), ("the board's user", as_user(NOBODY))):
            with self.subTest(who):
                result = subprocess.run(prefix + [PROGRAM, "--watch"], capture_output=True,
                                        timeout=30, env=dict(os.environ, SGPT_WATCH_DIR=watch_dir))
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                lines = result.stdout.decode().splitlines()
                self.assertEqual(len(lines), 2, lines)
                self.assertEqual(lines[1].split()[:4], ["1", pid, "1", "Jane"])
        # By its node or by its process id: the status row names the door.
        for target, named in ((1, "node 1"), (pid, f"node 1 (process {pid})")):
            with self.subTest(target=target):
                watcher = Watcher(watch_dir, target)
                self.addCleanup(lambda: watcher.child.close(force=True))
                watcher.wait_for_text("Press [ENTER] to continue...")
                self.assertIn(f"Watching the door of {named}.", watcher.screen.row_text(26))
                watcher.child.send(LEAVE)
                self.assertEqual(watcher.finish(),
                                 (0, ["sgpt: the watch is left; the door goes on"]))

    def test_the_listing_shows_every_door_and_clears_stale_sockets(self):
        watch_dir = private_directory(self)
        self.assertEqual(listing(watch_dir), (0, "", ""))
        # Doors that were killed left their sockets behind: a node's, which
        # the next door of that node takes over, and a process's, which the
        # next door to start clears.
        for name in ("node1.sock", f"pid{ended_pid()}.sock"):
            stale = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            stale.bind(os.path.join(watch_dir, name))
            stale.close()
        doors = [SocketDoor(self, watch_dir, node=1, caller="Jane Caller"),
                 SocketDoor(self, watch_dir, node=2, caller="Bob\x1b[2JRoss")]
        for door in doors:
            door.wait_for(b"Press [")
        # A third door's node is held by the first: it is served by its pid.
        doors.append(SocketDoor(self, watch_dir, node=1, caller="Al Second"))
        doors[2].wait_for(b"Press [")
        self.assertEqual(sorted(os.listdir(watch_dir)), ["node1.sock", "node2.sock",
                                                         f"pid{doors[2].process.pid}.sock"])
        # One more left behind, for the listing to clear.
        stale = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        stale.bind(os.path.join(watch_dir, "node7.sock"))
        stale.close()
        status, out, err = listing(watch_dir)
        self.assertEqual((status, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(len(lines), 4, out)
        self.assertTrue(lines[0].startswith("NODE"))
        # By node, then by process id: ids wrap around, so the third door's
        # may be below the first's.
        expected = sorted(((doors[0], "1", "Jane Caller"), (doors[2], "1", "Al Second"),
                           (doors[1], "2", "Bob?[2JRoss")),
                          key=lambda each: (int(each[1]), each[0].process.pid))
        for line, (door, node, caller) in zip(lines[1:], expected):
            fields = line.split()
            self.assertEqual(fields[:2], [node, str(door.process.pid)], line)
            self.assertIn(caller, line)
            self.assertIn("standard I/O", line)
            # TERM names each caller's terminal; none answered the door.
            self.assertTrue(line.endswith("VT, named; code page 437, by default"), line)
        self.assertNotIn("\x1b", out)
        self.assertEqual(sorted(os.listdir(watch_dir)),
                         ["node1.sock", "node2.sock", f"pid{doors[2].process.pid}.sock"])

    def test_a_directory_open_to_others_is_refused(self):
        watch_dir = private_directory(self)
        os.chmod(watch_dir, 0o777)
        door = SocketDoor(self, watch_dir, node=6)
        door.wait_for(b"Press [")
        self.assertEqual(os.listdir(watch_dir), [])
        # A door with no screen says so as it starts, where a board logs it.
        deadline = time.monotonic() + 20
        while b"not mode 0700" not in door.stderr():
            self.assertLess(time.monotonic(), deadline, "the door did not say so at once")
            time.sleep(0.05)
        status, out, err = listing(watch_dir)
        self.assertEqual(status, 1)
        self.assertIn("not mode 0700", err)
        door.send(b"\r\r3\rY\r")
        self.assertEqual(door.finish(), 0)
        # Said once, as the door started, before the lines of its end.
        self.assertEqual(door.stderr(), f"sgpt: the console is not served: {watch_dir} is "
                         "open to other users (not mode 0700)\nsgpt: the caller's terminal: "
                         "VT, named; code page 437, by default\n".encode())
        self.assertEqual(stat.S_IMODE(os.stat(watch_dir).st_mode), 0o777)


if __name__ == "__main__":
    unittest.main()
