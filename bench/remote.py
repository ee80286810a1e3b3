#!/usr/bin/env python3
"""The door on the lines callers use, paired run by run with
bench/reference_line.c, which writes the same screens (each in one write) on
the same kind of line and reads the same answers. The screens are those the
door sent in an untimed visit of the same kind.

Lines: a telnet socket the board hands over in a DOOR32.SYS, as accepted
(Nagle's algorithm on) or with TCP_NODELAY set by the board; a
pseudo-terminal as COM1 (SGPT_COM1); and the same pseudo-terminal read no
faster than a 115,200 bit/s serial line moves the bytes (with a 400-line
SGPT.TXT). The door runs headless, as behind a board that keeps no SysOp
terminal for it.

Figures: paging the 5,000-line SGPT.TXT through its More prompts (wall and
CPU time from the menu choice to the closing prompt); start-up to the menu;
one visit with a save; 50 callers saving at once; and, counted with strace,
the system calls of a visit with a save and the writes to the line per page.
The saves are measured against the reference saving as durably as the door
(an intent record and both bulletins synced under one lock), and, for
information, against the reference writing no file at all. Then start-up
with the caller's terminal asked, answering and silent, and the round trips
from connect to the menu over a delayed link (bench/delayed_link.py, as
root), the terminal given, answering and silent.

Usage: bench/remote.py [BUILD_DIR]
Environment: SGPT_BENCH_PAIRS (default 11). Prints figures only."""

import os
import select
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import delayed_link
from door_terminal import program_path, spread
from paging import LINES, instruction_lines, write_instructions
from resources import run_nanoseconds
from telnet_board import bbs_connection

# The descriptor number at which each program finds its caller's socket.
HANDLE = 200
CALLERS_AT_ONCE = 50
MORE = b"onstop? "
PRESS_ENTER = b"] to continue..."
MENU = b"Enter your selection ==> "
CONFIG = (b"2\r\nThe Lamplight BBS\r\nSam\r\nSpade\r\n%s\r\nNO\r\n"
          b"BULL\\BULL1.SCR\r\nBULL\\BULL1.BBS\r\n\r\n")
PAGING_GOAL = 1.5
CPU_GOAL = 3.0
VISIT_GOAL = 1.5
DURABLE_GOAL = 1.2
WRITES_GOAL = 2
SYSCALL_GOAL = 3.0
# A serial line at 115,200 bit/s moves 11,520 bytes a second; paging there
# takes a second per eight pages, so its SGPT.TXT is shorter, and fewer
# pairs are run.
PACED_BYTES_PER_SECOND = 11_520
PACED_LINES = 400
PACED_PAIRS = 5
# The delayed link's round trip, as a caller over a long-distance line has it.
ROUND_TRIP = 0.040


def door32_sys():
    lines = ["2", str(HANDLE), "38400", "Lantern BBS 1.12", "42", "Jane Caller", "jane",
             "50", "60", "1", "3"]
    return ("\n".join(lines) + "\n").encode()


def door_sys():
    lines = ["COM1:", "19200", "8", "1", "19200", "Y", "Y", "Y", "Y", "Jane Caller",
             "Eastvale, ST", "555-0100", "555-0101", "SECRET", "50", "12", "12-01-92",
             "3600", "60", "GR", "0"] + ["0"] * 31
    return ("\n".join(lines) + "\n").encode()


def prepare(directory):
    """A door directory for each kind of line."""
    for kind, name, data in (("socket", b"DOOR32.SYS", door32_sys()),
                             ("pty", b"DOOR.SYS", door_sys()),
                             ("paced", b"DOOR.SYS", door_sys())):
        own = os.path.join(directory, kind)
        os.makedirs(os.path.join(own, "BULL"))
        for file_name, contents in (("SGPT.CFG", CONFIG % name), (name.decode(), data)):
            with open(os.path.join(own, file_name), "wb") as file:
                file.write(contents)
        write_instructions(os.path.join(own, "SGPT.TXT"),
                           instruction_lines(PACED_LINES if kind == "paced" else LINES))


def paging_steps(enter):
    """Title, intro, menu choice 2, the display's closing prompt (every More
    prompt on the way answered with Enter), then quit."""
    return [(PRESS_ENTER, enter), (PRESS_ENTER, enter), (MENU, b"2" + enter),
            (PRESS_ENTER, enter), (MENU, b"3" + enter), (b"<Y/N>? ", b"Y" + enter)]


def quit_steps(enter):
    """Title, intro, the menu's quit and its confirmation."""
    return [(PRESS_ENTER, enter), (PRESS_ENTER, enter), (MENU, b"3" + enter),
            (b"<Y/N>? ", b"Y" + enter)]


def save_steps(enter):
    """Title, intro, the form of a one-line listing, review, preview, save."""
    answers = [(b"BBS Name:  ", "Night Owl"), (b"(Y/N):  ", "N"),
               (b"(City, ST)?:  ", "Eastvale, ST"), (b"operation?:  ", "24 hours"),
               (b"telephone number:  ", "555-0100"), (b"SysOp's Name?:  ", "Sam Sysop"),
               (b"(Line 1 of 2 - NO WORD WRAP!):  ", "Files and doors"),
               (b"(Line 2 of 2 - NO WORD WRAP!):  ", "Since 1989"),
               (b"you are running:  ", "Wildcat"), (b"Lowest baud rate you support:  ", "2400"),
               (b"Highest baud rate you support:  ", "19200"),
               (b"Is this information correct (Y/N)? ", "Y")]
    return ([(PRESS_ENTER, enter), (PRESS_ENTER, enter), (MENU, b"1" + enter)] +
            [(prompt, answer.encode() + enter) for prompt, answer in answers] +
            [(PRESS_ENTER, enter)] * 3)


# The door's Device Status Report, and the answers an ANSI-BBS terminal on
# code page 437 gives to the door's three: é two cells on, the FF home.
DSR = b"\x1b[6n"
ANSI_BBS_ANSWER = b"\x1b[5;1R\x1b[5;3R\x1b[1;1R"
IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254
ECHO, SGA, TTYPE = 1, 3, 24


def telnet_answers(data, start, terminal_type=b"ANSI"):
    """What a telnet client answers to the negotiation in data[start:]: echo
    and go-ahead suppression agreed, the terminal type given, anything else
    refused. Returns the answers and where the scan stopped (before a
    command not yet whole)."""
    answers = bytearray()
    at = data.find(IAC, start)
    while 0 <= at < len(data) - 1:
        verb = data[at + 1]
        if verb in (WILL, WONT, DO, DONT):
            if at + 2 >= len(data):
                return bytes(answers), at
            option = data[at + 2]
            if verb == WILL:
                answers += bytes([IAC, DO if option in (ECHO, SGA) else DONT, option])
            elif verb == DO:
                answers += bytes([IAC, WILL if option in (SGA, TTYPE) else WONT, option])
            at += 3
        elif verb == SB:
            end = data.find(bytes([IAC, SE]), at)
            if end < 0:
                return bytes(answers), at
            if data[at + 2:at + 4] == bytes([TTYPE, 1]):  # SEND
                answers += bytes([IAC, SB, TTYPE, 0]) + terminal_type + bytes([IAC, SE])
            at = end + 2
        else:
            at += 2
        at = data.find(IAC, at)
    return bytes(answers), len(data) if at < 0 else at


class Caller:
    """The caller's end of a line: plays a visit's steps and keeps what came
    between its answers; on a telnet line it answers the negotiation as a
    client does."""

    def __init__(self, fd, steps, telnet=False, probe_answer=None, terminal_type=b"ANSI",
                 on_chunk=None, rate=None):
        self.fd = fd
        self.rate = rate  # bytes a second the caller's line moves; None: no limit
        self.taken = 0
        self.on_chunk = on_chunk  # called with the number of chunks kept, before each answer
        self.telnet = telnet
        self.probe_answer = probe_answer
        self.terminal_type = terminal_type
        self.scanned = 0
        self.steps = steps
        self.step = 0
        self.data = bytearray()
        self.mark = 0  # where the bytes since the last answer start
        self.chunks = []
        self.times = []  # (seconds, prompt seen) per step
        self.ended = False

    def room(self):
        """Bytes the line moves now: as many as its rate allowed since the
        first read, less those read."""
        if self.rate is None:
            return 1 << 16
        now = time.perf_counter()
        if not self.taken:
            self.first = now
        room = int(self.rate * (now - self.first)) + 1 - self.taken
        if room <= 0:
            time.sleep(min(0.002, -room / self.rate))
        return room

    def receive(self):
        room = self.room()
        if room <= 0:
            return
        try:
            data = os.read(self.fd, min(room, 1 << 16))
            self.taken += len(data)
        except OSError:
            data = b""
        if not data:
            self.ended = True
        self.data += data
        answers = b""
        if self.telnet:
            answers, self.scanned = telnet_answers(self.data, self.scanned,
                                                   self.terminal_type)
        # The client's answers and its terminal's go in one write: a second
        # small write would wait for the door's acknowledgement of the first.
        if self.probe_answer and self.data.count(DSR) >= 3:
            answers += self.probe_answer
            self.probe_answer = None
        if answers:
            os.write(self.fd, answers)

    def answer_waiting(self, pid=None):
        """Answers every prompt that has come; True once all steps are done."""
        while self.step < len(self.steps):
            since = self.data[self.mark:]
            prompt, answer = self.steps[self.step]
            if prompt in since:
                self.times.append((time.perf_counter(), pid and run_nanoseconds(pid)))
                self.step += 1
            elif MORE in since:
                answer = self.steps[0][1]
            else:
                return False
            self.chunks.append(bytes(since))
            if self.on_chunk:
                self.on_chunk(len(self.chunks))
            self.mark = len(self.data)
            os.write(self.fd, answer)
        return True


def play(process, caller, timeout=120):
    """Plays the caller to the end of the process; the caller."""
    deadline = time.monotonic() + timeout
    while True:
        done = caller.answer_waiting(process.pid)
        if done and process.poll() is not None:
            break
        if time.monotonic() > deadline:
            process.kill()
            sys.exit(f"the visit did not end: step {caller.step}, "
                     f"last bytes {bytes(caller.data[-120:])!r}")
        if caller.ended:
            process.wait()
            continue
        if select.select([caller.fd], [], [], 0.05)[0]:
            caller.receive()
    drain(caller)
    caller.chunks.append(bytes(caller.data[caller.mark:]))
    if process.returncode != 0:
        sys.exit(f"{process.args[0]} ended with status {process.returncode}")
    return caller


def drain(caller):
    while not caller.ended and select.select([caller.fd], [], [], 0.05)[0]:
        caller.receive()


class SocketLine:
    """A loopback telnet connection: the board's end goes to the program at
    descriptor HANDLE. With `probe_answer` the host's settings name no
    terminal, so that the door asks the caller's terminal, which answers so
    (None: it answers nothing)."""
    enter = b"\r\0"
    kind = "socket"
    asks_terminal = False
    probe_answer = None

    def __init__(self, nodelay):
        self.nodelay = nodelay

    def connect(self):
        """The caller's socket and the board's, connected."""
        board, caller = bbs_connection()
        return caller, board

    def start(self, argv, directory, prefix=()):
        caller, board = self.connect()
        if self.nodelay:
            board.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        os.dup2(board.fileno(), HANDLE)
        board.close()
        try:
            process = subprocess.Popen(list(prefix) + argv(str(HANDLE)),
                                       cwd=os.path.join(directory, self.kind),
                                       pass_fds=(HANDLE,), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=without_com_settings(not self.asks_terminal))
        finally:
            os.close(HANDLE)
        self.keep = caller
        return process, caller.fileno()

    def close(self):
        self.keep.close()


class AskedSocketLine(SocketLine):
    """The socket as accepted, the door asking the caller's terminal, which
    answers as an ANSI-BBS terminal on code page 437 does (the stream then
    is the recorded one) or, without `answers`, says nothing. The client
    calls itself XTERM, which (unlike a BBS terminal's name) leaves the
    decision to the answers."""
    asks_terminal = True
    terminal_type = b"XTERM"

    def __init__(self, answers):
        super().__init__(False)
        self.probe_answer = ANSI_BBS_ANSWER if answers else None


class DelayedSocketLine(SocketLine):
    """The socket as accepted over a DelayedLink: the caller in one network
    namespace, the board in the other."""

    def __init__(self, link, asked=None):
        super().__init__(False)
        self.link = link
        if asked is not None:
            self.asks_terminal = True
            self.terminal_type = b"XTERM"
            self.probe_answer = ANSI_BBS_ANSWER if asked else None

    def connect(self):
        server = self.link.socket("board", socket.AF_INET, socket.SOCK_STREAM)
        with server:
            server.bind((self.link.address("board"), 0))
            server.listen(1)
            caller = self.link.socket("caller", socket.AF_INET, socket.SOCK_STREAM)
            # A caller's keys come long after the client's answers to the
            # negotiation; the bench's come at once, and its own Nagle's
            # algorithm would hold them for the door's acknowledgement.
            caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            caller.connect(server.getsockname())
            board, _ = server.accept()
        return caller, board


class PtyLine:
    """A pseudo-terminal: the program opens its slave, the caller holds the
    master."""
    enter = b"\r"
    kind = "pty"

    def start(self, argv, directory, prefix=()):
        self.master, self.slave = os.openpty()
        path = os.ttyname(self.slave)
        process = subprocess.Popen(list(prefix) + argv(path),
                                   cwd=os.path.join(directory, self.kind),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL,
                                   env=dict(without_com_settings(), SGPT_COM1=path))
        return process, self.master

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class PacedPtyLine(PtyLine):
    """A pseudo-terminal whose caller reads no faster than a serial line at
    115,200 bit/s moves the bytes."""
    kind = "paced"
    rate = PACED_BYTES_PER_SECOND


def without_com_settings(terminal_given=True):
    """The environment without the host's COM mapping, and with the caller's
    terminal given (ANSI-BBS on code page 437, as the reference writes), so
    that the door asks a telnet caller nothing and waits for no answer;
    without `terminal_given` the door asks."""
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith(("SGPT_COM", "SGPT_CALLER_"))}
    if not terminal_given:
        return environment
    return dict(environment, SGPT_CALLER_TERM="ansi-bbs", SGPT_CALLER_CHARSET="cp437")


def visit(line, argv, directory, steps, prefix=(), on_chunk=None):
    started = time.perf_counter()
    process, fd = line.start(argv, directory, prefix)
    caller = Caller(fd, steps, isinstance(line, SocketLine), getattr(line, "probe_answer", None),
                    getattr(line, "terminal_type", b"ANSI"), on_chunk, getattr(line, "rate", None))
    caller.started = started
    try:
        return play(process, caller)
    finally:
        line.close()


def record(program, line, directory, steps, path, on_chunk=None):
    """An untimed visit of the door; its screens into `path` for the
    reference."""
    caller = visit(line, lambda _: [program, "SGPT.CFG"], directory, steps, (), on_chunk)
    with open(path, "wb") as file:
        for chunk in caller.chunks:
            file.write(struct.pack("<I", len(chunk)) + chunk)
    return caller


BULLETINS = ("BULL1.SCR", "BULL1.BBS")


class Programs:
    """The door, the reference (which writes no file) and the durable
    reference (which saves as the door does, into the same bulletins)."""

    def __init__(self, build, directory):
        self.door = os.path.join(build, "sgpt")
        self.reference = os.path.join(build, "reference_line")
        self.directory = directory
        self.entries = os.path.join(directory, "entries")
        self.save_at = 0  # the screen the door sent after its save, counted from 1

    def record_save(self, line, steps, screens):
        """The door's first visit with a save, recorded: its screens, the
        entries it saved and the screen it sent after the save, for the
        durable reference to save the same at the same point."""
        ansi = os.path.join(self.directory, line.kind, "BULL", BULLETINS[0])

        def look(chunks):
            # A chunk is whole once its prompt came: the bulletin grown by
            # then was saved before this screen was sent.
            if not self.save_at and os.path.exists(ansi) and os.path.getsize(ansi) > 0:
                self.save_at = chunks

        record(self.door, line, self.directory, steps, screens, look)
        if not self.save_at:
            sys.exit("the door's visit saved nothing")
        self.keep_entries(line)

    def keep_entries(self, line):
        """The entries the door saved in its first visit with a save, for the
        durable reference to save."""
        with open(self.entries, "wb") as out:
            for name in BULLETINS:
                with open(os.path.join(self.directory, line.kind, "BULL", name), "rb") as f:
                    entry = f.read()
                out.write(struct.pack("<I", len(entry)) + entry)

    def argv(self, who, line, screens):
        if who == "door":
            return lambda _: [self.door, "SGPT.CFG"]
        if who == "durable":
            bulletins = [os.path.join(self.directory, line.kind, "BULL", name)
                         for name in BULLETINS]
            return lambda handle: [self.reference, screens, handle, *bulletins, self.entries,
                                   str(self.save_at)]
        return lambda handle: [self.reference, screens, handle]


def paired(programs, line, steps, screens, pairs, figure, others=("reference",)):
    """`figure(caller)` for the door and each of the others, the order turned
    from pair to pair."""
    results = {who: [] for who in ("door",) + others}
    order = list(results)
    for pair in range(pairs):
        turned = order[pair % len(order):] + order[:pair % len(order)]
        for who in turned:
            caller = visit(line, programs.argv(who, line, screens), programs.directory, steps)
            results[who].append(figure(caller))
    return results


def paging_figure(caller):
    """Seconds and CPU nanoseconds from the menu choice to the closing
    prompt of the display (steps 3 and 4)."""
    (t0, c0), (t1, c1) = caller.times[2], caller.times[3]
    return t1 - t0, c1 - c0


def ratios(results, index=None, against="reference"):
    pick = (lambda r: r) if index is None else (lambda r: r[index])
    return sorted(pick(d) / pick(r) for d, r in zip(results["door"], results[against]))


def ms(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 10 else f"{seconds:.1f} s"


def ratio_text(values):
    return spread(values, lambda r: f"{r:.2f}")


def met(condition):
    return "met" if condition else "missed"


def together(programs, line, steps, screens, who):
    """CALLERS_AT_ONCE visits with a save started at once; saves a second."""
    starts = []
    start = time.perf_counter()
    for _ in range(CALLERS_AT_ONCE):
        own = type(line)(line.nodelay) if isinstance(line, SocketLine) else PtyLine()
        process, fd = own.start(programs.argv(who, own, screens), programs.directory)
        starts.append((own, process, Caller(fd, steps, isinstance(own, SocketLine))))
    deadline = time.monotonic() + 300
    running = list(starts)
    while running:
        if time.monotonic() > deadline:
            sys.exit(f"{len(running)} of the {who}'s visits did not end")
        for own, process, caller in list(running):
            if caller.answer_waiting() and process.poll() is not None:
                running.remove((own, process, caller))
            elif caller.ended:
                process.wait()
        fds = [caller.fd for _, _, caller in running if not caller.ended]
        for fd in select.select(fds, [], [], 0.05)[0] if fds else []:
            next(c for _, _, c in running if c.fd == fd).receive()
    elapsed = time.perf_counter() - start
    for own, process, _ in starts:
        own.close()
        if process.returncode != 0:
            sys.exit(f"a visit of the {who} ended with status {process.returncode}")
    return CALLERS_AT_ONCE / elapsed


def strace_counts(programs, line, steps, screens, who, trace):
    """The system calls of one visit under strace: all of them (-c), or the
    writes to the line."""
    with tempfile.NamedTemporaryFile() as out:
        options = ["strace", "-f", "-o", out.name] + (["-c"] if trace is None else
                                                      ["-e", "trace=" + trace])
        visit(line, programs.argv(who, line, screens), programs.directory, steps, options)
        text = open(out.name).read()
    if trace is None:
        calls = {}
        for row in text.splitlines():
            fields = row.split()
            if len(fields) >= 5 and fields[3].isdigit():
                calls[fields[-1]] = int(fields[3])
        return calls
    # Writes to the line: the socket at HANDLE, or the pseudo-terminal the
    # program opened (the descriptor of its largest writes).
    calls = [l.split("(", 1)[1].split(",", 1)[0] for l in text.splitlines()
             if "(" in l and l.split("(", 1)[0].split()[-1] in trace.split(",")]
    if isinstance(line, SocketLine):
        return sum(1 for fd in calls if fd == str(HANDLE))
    counts = {}
    for fd in calls:
        counts[fd] = counts.get(fd, 0) + 1
    return max((n for fd, n in counts.items() if fd not in ("1", "2")), default=0)


def measure(build, pairs):
    rows = []
    with tempfile.TemporaryDirectory() as directory:
        prepare(directory)
        programs = Programs(build, directory)
        lines = {"socket": SocketLine(False), "nodelay": SocketLine(True), "pty": PtyLine(),
                 "paced": PacedPtyLine()}
        names = {"socket": "telnet socket as accepted (Nagle on)",
                 "nodelay": "telnet socket, TCP_NODELAY set by the board",
                 "pty": "pseudo-terminal line (SGPT_COM1)",
                 "paced": "pseudo-terminal read at 115,200 bit/s"}
        pages = 0
        for key, line in lines.items():
            steps = paging_steps(line.enter)
            screens = os.path.join(directory, f"paging-{key}.screens")
            recorded = record(programs.door, line, directory, steps, screens)
            pages = len(recorded.chunks) - len(steps) - 1
            r = paired(programs, line, steps, screens,
                       min(pairs, PACED_PAIRS) if key == "paced" else pairs, paging_figure)
            wall, cpu = ratios(r, 0), ratios(r, 1)
            report(rows)
            rows.append((f"paging {pages + 1} pages, {names[key]}",
                         spread([t for t, _ in r["door"]], ms),
                         spread([t for t, _ in r["reference"]], ms), ratio_text(wall),
                         f"≤ {PAGING_GOAL:g}", met(statistics.median(wall) <= PAGING_GOAL)))
            rows.append((f"  CPU of the same",
                         spread([c / 1e9 for _, c in r["door"]], ms),
                         spread([c / 1e9 for _, c in r["reference"]], ms), ratio_text(cpu),
                         f"≤ {CPU_GOAL:g}", met(statistics.median(cpu) <= CPU_GOAL)))
            if key == "socket":
                writes = {who: strace_counts(programs, line, steps, screens, who,
                                             "write,writev,send,sendto,sendmsg")
                          for who in ("door", "reference")}
                per_page = writes["door"] / len(recorded.chunks)
                rows.append(("writes to the line per screen, paging on the socket",
                             f"{per_page:.2f} ({writes['door']:,} writes)",
                             f"{writes['reference'] / len(recorded.chunks):.2f}", "",
                             f"≤ {WRITES_GOAL}", met(per_page <= WRITES_GOAL)))

        line = lines["socket"]
        steps = save_steps(line.enter)
        screens = os.path.join(directory, "save.screens")
        programs.record_save(line, steps, screens)
        # Each visit is timed from the moment its process was started.
        r = paired(programs, line, steps, screens, pairs,
                   lambda c: (c.times[2][0] - c.started, c.times[-1][0] - c.started),
                   ("durable", "reference"))
        startup = ratios(r, 0)
        rows.append(("start-up to the menu, socket as accepted",
                     spread([s for s, _ in r["door"]], ms),
                     spread([s for s, _ in r["reference"]], ms), ratio_text(startup),
                     f"≤ {VISIT_GOAL:g}", met(statistics.median(startup) <= VISIT_GOAL)))
        whole = ratios(r, 1, "durable")
        rows.append(("one visit with a save, socket as accepted",
                     spread([v for _, v in r["door"]], ms),
                     "durable: " + spread([v for _, v in r["durable"]], ms), ratio_text(whole),
                     f"≤ {DURABLE_GOAL:g}", met(statistics.median(whole) <= DURABLE_GOAL)))
        rows.append(("  the same against the reference writing no file", "",
                     "unsynced: " + spread([v for _, v in r["reference"]], ms),
                     ratio_text(ratios(r, 1)), "(informative)", ""))
        report(rows)

        terminal_rows(programs, directory, pairs, rows)
        report(rows)

        rates = {who: together(programs, line, steps, screens, who)
                 for who in ("door", "durable", "reference")}
        slower = rates["durable"] / rates["door"]
        rows.append((f"{CALLERS_AT_ONCE} callers saving at once, socket as accepted",
                     f"{rates['door']:,.0f} saves/s", f"durable: {rates['durable']:,.0f} saves/s",
                     f"{slower:.2f} × the time", f"≤ {DURABLE_GOAL:g}",
                     met(slower <= DURABLE_GOAL)))
        rows.append(("  the same against the reference writing no file", "",
                     f"unsynced: {rates['reference']:,.0f} saves/s",
                     f"{rates['reference'] / rates['door']:.2f} × the time", "(informative)",
                     ""))
        report(rows)

        calls = {who: strace_counts(programs, line, steps, screens, who, None)
                 for who in ("door", "durable")}
        ratio = calls["door"]["total"] / calls["durable"]["total"]
        rows.append(("system calls per visit with a save", f"{calls['door']['total']:,}",
                     f"durable: {calls['durable']['total']:,}", f"{ratio:.1f}",
                     f"≤ {SYSCALL_GOAL:g}", met(ratio <= SYSCALL_GOAL)))
        rows.append(("  of them fsync, for the bulletins' save",
                     f"{calls['door'].get('fsync', 0)}",
                     f"durable: {calls['durable'].get('fsync', 0)}", "", "(informative)", ""))
    report(rows)
    return rows


def menu_time(caller):
    """Seconds from the connection to the menu."""
    return caller.times[2][0] - caller.started


def terminal_rows(programs, directory, pairs, rows):
    """Start-up with the caller's terminal asked, answering and silent, on the
    loopback socket; then the round trips from connect to the menu over a
    delayed link, the terminal given, answering and silent."""
    steps = quit_steps(SocketLine.enter)
    screens = os.path.join(directory, "quit.screens")
    record(programs.door, SocketLine(False), directory, steps, screens)
    for answers, name in ((True, "answering"), (False, "silent")):
        r = paired(programs, AskedSocketLine(answers), steps, screens, pairs, menu_time)
        rows.append((f"start-up to the menu, socket, the terminal asked and {name}",
                     spread(r["door"], ms), spread(r["reference"], ms),
                     ratio_text(ratios(r)), "(informative)", ""))
    label = f"round trips from connect to the menu, {ROUND_TRIP * 1000:.0f} ms link"
    if not delayed_link.available():
        rows.append((label, "", "", "", "(needs root and /dev/net/tun)", ""))
        return
    with delayed_link.DelayedLink(ROUND_TRIP / 2) as link:
        # The question to the terminal is one round trip of its own.
        for asked, name, more in ((None, "the terminal given", 0), (True, "asked, answering", 1),
                                  (False, "asked, silent", None)):
            r = paired(programs, DelayedSocketLine(link, asked), steps, screens, pairs,
                       lambda c: menu_time(c) / ROUND_TRIP)
            door, reference = statistics.median(r["door"]), statistics.median(r["reference"])
            goal = "(informative)" if more is None else (
                "the reference's" if more == 0 else f"the reference's + {more}")
            rows.append((f"{label}, {name}", spread(r["door"], lambda n: f"{n:.2f}"),
                         spread(r["reference"], lambda n: f"{n:.2f}"),
                         f"{door - reference:+.2f}", goal,
                         "" if more is None else met(round(door) <= round(reference) + more)))


def report(rows):
    """The rows so far on stderr, as they come in a long run, when the table
    goes elsewhere: on the one terminal the table alone shows them."""
    if same_file(sys.stdout, sys.stderr):
        return
    for row in rows[getattr(report, "shown", 0):]:
        print(" | ".join(str(c) for c in row), file=sys.stderr, flush=True)
    report.shown = len(rows)


def same_file(one, other):
    try:
        a, b = os.fstat(one.fileno()), os.fstat(other.fileno())
    except (OSError, ValueError):
        return False
    return (a.st_dev, a.st_ino, a.st_rdev) == (b.st_dev, b.st_ino, b.st_rdev)


def table_rows(build):
    pairs = max(11, int(os.environ.get("SGPT_BENCH_PAIRS", "11")))
    return measure(build, pairs)


def main():
    program = program_path(sys.argv)
    pairs = max(1, int(os.environ.get("SGPT_BENCH_PAIRS", "11")))
    from bench import table
    print(table(measure(os.path.dirname(program), pairs)))


if __name__ == "__main__":
    main()
