"""A caller's visit at the console, for the process tests: the bulletin
entries a visit writes, the door's screens as rows, the door at an 80 x 25
terminal (Door) and the walks through its screens."""

import collections
import dataclasses
import os
import re
import threading

from fixtures import BOARD, CONFIG, SGPT, door_sys
from pty_program import PtyProgram


PROGRAM = SGPT


@dataclasses.dataclass
class Listing:
    name: str
    nodes: str  # "" for a single-line board, else the typed node count
    location: str
    hours: str
    phone1: str
    phone2: str
    sysop: str
    comment1: str
    comment2: str
    software: str
    lowest: int
    highest: int

    def baud_text(self):
        return f"{self.lowest:,} to {self.highest:,}"


RULE = b"\xc4" * 79


CRLF = b"\r\n"


BLUE, WHITE, GREEN = b"\x1b[34;40m", b"\x1b[37;40m", b"\x1b[32;40m"


def expected_entry(listing, ansi):
    """The bulletin entry of a listing, written out from the entry's layout."""
    blue, white, green = (BLUE, WHITE, GREEN) if ansi else (b"", b"", b"")

    def pad(text, width):
        return text.ljust(width).encode("latin-1")

    gap = b" " * 4
    phone2 = listing.phone2 if listing.nodes else ""
    lines = [
        blue + RULE,
        white + b"BBS Name:  " + green + pad(listing.name, 25) + gap + white +
        b"Phone Number (Node 1):  " + green + pad(listing.phone1, 14),
        white + b"BBS Location:  " + green + pad(listing.location, 20) + gap + white +
        b"Phone Number (Node 2):  " + green + pad(phone2, 14),
        white + b"SysOp's Name:  " + green + pad(listing.sysop, 20) + gap + white +
        b"BBS Software:  " + green + pad(listing.software, 20),
        white + b"Hours of Operation:  " + green + pad(listing.hours, 14) + gap + white +
        b"Baud Rates Supported:  " + green + listing.baud_text().encode(),
        white + b"Special Comments:",
        green + listing.comment1.encode("latin-1"),
        green + listing.comment2.encode("latin-1"),
        blue + RULE,
    ]
    return CRLF + CRLF + b"".join(line + CRLF for line in lines)


def split_entries(data):
    """A bulletin file cut into entries of two empty lines and nine lines;
    anything that does not divide so fails the test."""
    lines = re.findall(rb".*?\r\n", data, re.S)
    if b"".join(lines) != data:
        raise AssertionError("the file does not end with a line end")
    if len(lines) % 11:
        raise AssertionError(f"{len(lines)} lines are not whole entries")
    return [b"".join(lines[i:i + 11]) for i in range(0, len(lines), 11)]


def centred(text):
    return text if len(text) >= 79 else " " * round((80 - len(text)) / 2) + text


def row(text, column=1):
    return (" " * (column - 1) + text).ljust(80)


def make_door_directory(directory, caller="Jane Caller", **drop_file):
    """A door's directory: BULL, SGPT.CFG and a DOOR.SYS of `caller` (and of
    the other fields `drop_file` names, as fixtures.door_sys takes them)."""
    os.mkdir(os.path.join(directory, "BULL"))
    with open(os.path.join(directory, "SGPT.CFG"), "wb") as file:
        file.write(CONFIG)
    with open(os.path.join(directory, "DOOR.SYS"), "wb") as file:
        file.write(door_sys(caller=caller, **drop_file))


def read_file(directory, *names):
    with open(os.path.join(directory, *names), "rb") as file:
        return file.read()


class Door(PtyProgram):
    """sgpt SGPT.CFG at an 80 x 25 xterm, with a model of what it shows."""

    def __init__(self, directory, env=None):
        super().__init__(PROGRAM, ["SGPT.CFG"], directory, timeout=30, env=env)

    def wait_for_rows(self, what, rows):
        """Waits until every row of `rows` (number to whole text) is shown."""
        self.wait_until(what, lambda s: all(s.row_text(r) == row(text)
                                            for r, text in rows.items()))

    def wait_for_row(self, what, number, text):
        self.wait_for_rows(what, {number: text})

    def figure(self):
        """The status bar's minutes figure."""
        return self.screen.text_at(24, 76, 4)

    def wait_for_figure(self, figure):
        self.wait_until(f"the figure {figure!r}",
                        lambda s: s.text_at(24, 76, 4) == figure.ljust(4))

    def ask(self, row_number, prompt, answer):
        self.wait_until(repr(prompt),
                        lambda s: s.text_at(row_number, 5, len(prompt)) == prompt)
        self.child.send(answer + "\r")


PRESS_ENTER = "Press [ENTER] to continue..."


MENU_ROWS = {
    8: " " * 25 + "╔" + "═" * 28 + "╗",
    9: " " * 25 + "║ 1.  Enter A BBS Listing    ║",
    10: " " * 25 + "║ 2.  Read Instructions      ║",
    11: " " * 25 + "║ 3.  Return to BBS          ║",
    12: " " * 25 + "╚" + "═" * 28 + "╝",
    15: " " * 26 + "Enter your selection ==> ",
}


def review_rows(listing):
    multi = ("Multi-Line BBS with " + listing.nodes + " nodes" if listing.nodes
             else "Not a Multi-Line BBS")
    return {
        1: centred("BBS LISTING FOR " + listing.name),
        2: "═" * 79,
        4: "    BBS Name:  " + listing.name,
        5: "    BBS Phone (Node 1):  " + listing.phone1,
        6: "    BBS Phone (Node 2):  " + (listing.phone2 if listing.nodes else ""),
        7: "    SysOp's Name:  " + listing.sysop,
        8: "    BBS Location (City, ST):  " + listing.location,
        9: "    BBS Software:  " + listing.software,
        10: "    Multi-Line BBS:  " + multi,
        11: "    Hours of Operation:  " + listing.hours,
        12: "    Comments (Line 1 of 2):  ",
        13: listing.comment1,
        14: "    Comments (Line 2 of 2):  ",
        15: listing.comment2,
        16: "    Baud Rates Supported:  " + listing.baud_text(),
        18: "    Is this information correct (Y/N)? ",
    }


def preview_rows(listing):
    phone2 = listing.phone2 if listing.nodes else ""

    def pair(left, right):
        return left.ljust(39) + right

    return {
        2: centred("BBS LISTING FOR " + listing.name + " WILL LOOK LIKE THIS"),
        3: "═" * 79,
        5: "─" * 79,
        6: pair("BBS Name: " + listing.name, "BBS Phone (Node 1): " + listing.phone1),
        7: pair("BBS Location: " + listing.location, "BBS Phone (Node 2): " + phone2),
        8: pair("SysOp's Name: " + listing.sysop, "BBS Software: " + listing.software),
        9: pair("Hours of Operation: " + listing.hours,
                "Baud Rates Supported: " + listing.baud_text()),
        10: "Special Comments: ",
        11: listing.comment1,
        12: listing.comment2,
        14: "─" * 79,
        22: PRESS_ENTER,
    }


THANKS_ROWS = {
    11: centred("Look for your BBS advertisment to appear in the bulletins menu."),
    13: centred("Thanks for using the Signpost from Quorvel Systems International!"),
    22: PRESS_ENTER,
}


RETURNING_ROWS = {
    12: " " * 14 + "Returning to «" + BOARD + "» ...",
    14: " " * 14 + PRESS_ENTER,
}


def walk_to_thanks(door, listing):
    """Title, intro, menu choice 1, the form and the review, up to the
    thank-you screen that comes before the save."""
    door.wait_for_rows("the title screen", {
        19: centred("Quorvel Systems International and " + BOARD + " Presents..."),
        22: "    " + PRESS_ENTER})
    door.child.send("\r")
    door.wait_for_rows("the intro screen", {
        8: centred("SIGNPOST"), 10: centred("Version 2.0"),
        12: centred("A door game for Wildcat Version 3.x & Other BBS'"),
        14: centred("Quorvel Systems International"), 22: PRESS_ENTER})
    door.child.send("\r")
    door.wait_for_rows("the menu", MENU_ROWS)
    door.child.send("1\r")

    door.ask(2, "BBS Name:  ", listing.name)
    door.ask(4, "Multi-Line BBS? (Y/N):  ", "Y" if listing.nodes else "N")
    if listing.nodes:
        door.ask(6, "How many nodes?:  ", listing.nodes)
    door.ask(8, "Where is the BBS located (City, ST)?:  ", listing.location)
    door.ask(10, "What are the hours of operation?:  ", listing.hours)
    if listing.nodes:
        door.ask(12, "Enter the BBS Area Code & telephone number for Node 1:  ",
                 listing.phone1)
        door.ask(13, "Enter the BBS Area Code & telephone number for Node 2:  ",
                 listing.phone2)
    else:
        door.ask(12, "Enter the BBS Area Code & telephone number:  ", listing.phone1)
    door.ask(14, "What is the SysOp's Name?:  ", listing.sysop)
    door.ask(16, "Enter any comments on your BBS (Line 1 of 2 - NO WORD WRAP!):  ",
             listing.comment1)
    door.ask(19, "Enter any comments on your BBS (Line 2 of 2 - NO WORD WRAP!):  ",
             listing.comment2)
    door.ask(22, "BBS Software you are running:  ", listing.software)
    door.ask(2, "Lowest baud rate you support:  ", str(listing.lowest))
    door.ask(4, "Highest baud rate you support:  ", str(listing.highest))

    door.wait_for_rows("the review screen", review_rows(listing))
    door.child.send("Y\r")
    door.wait_for_rows("the preview", preview_rows(listing))
    door.child.send("\r")
    door.wait_for_rows("the thank-you screen", THANKS_ROWS)


def save_and_leave(door):
    """Enter at the thank-you screen saves; Enter at "Returning to" ends."""
    door.child.send("\r")
    door.wait_for_rows("the Returning to screen", RETURNING_ROWS)
    door.child.send("\r")
    return door.finish()


def numbered_listings(count):
    """`count` listings that differ in every field; every other one is of a
    multi-line board."""
    return [
        Listing(name=f"Board Number {i:02}", nodes=str(2 + i % 5) if i % 2 else "",
                location=f"Town {i}, ST", hours=f"{i}pm-{i}am",
                phone1=f"555-{i:03}-0100", phone2=f"555-{i:03}-0199",
                sysop=f"Sysop {chr(65 + i % 26)}", comment1=f"First comment of {i}. " * 3,
                comment2=f"Second comment of board {i}", software=f"Software {i}",
                lowest=300 * (i + 1), highest=2400 * (i + 1) * 4)
        for i in range(count)
    ]


def assert_whole_entries(test, directory, listings):
    """Each bulletin of the directory holds one whole entry per listing, in
    any order, and nothing else."""
    for name, ansi in (("BULL1.SCR", True), ("BULL1.BBS", False)):
        with test.subTest(file=name):
            entries = split_entries(read_file(directory, "BULL", name))
            test.assertEqual(collections.Counter(entries),
                             collections.Counter(expected_entry(listing, ansi)
                                                 for listing in listings))


def save_together(doors, listings, timeout):
    """Walks every door to its thank-you screen with its listing, then lets
    them all save at the same moment. Returns the exit statuses and the
    failures, as "door i: ..." texts."""
    count = len(doors)
    # Every door waits at the thank-you screen until all are there, so that
    # the saves happen together.
    ready = threading.Barrier(count, timeout=timeout)
    statuses = [None] * count
    failures = []

    def visit(i):
        try:
            walk_to_thanks(doors[i], listings[i])
            ready.wait()
            statuses[i] = save_and_leave(doors[i])
        except BaseException as failure:  # reported by the caller
            ready.abort()
            failures.append(f"door {i}: {failure}")

    threads = [threading.Thread(target=visit, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for door in doors:
        if door.child.isalive():
            door.child.terminate(force=True)
    return statuses, failures


def make_stdio_directory(directory):
    """A door directory whose DOOR.SYS puts the caller on COM1:, which
    SGPT_COM1=- makes the door's standard input and output."""
    os.mkdir(os.path.join(directory, "BULL"))
    with open(os.path.join(directory, "SGPT.CFG"), "wb") as file:
        file.write(CONFIG)
    with open(os.path.join(directory, "DOOR.SYS"), "wb") as file:
        file.write(door_sys(port="COM1:"))


def numbered_listing(number):
    """A listing of its own for each number, as many doors at once save them."""
    return Listing(name=f"Board {number}", nodes="", location=f"Town {number}, ST",
                   hours="24 hours", phone1=f"555-{number:04}", phone2="",
                   sysop=f"Sysop {number}", comment1=f"First comment of {number}. " * 3,
                   comment2="Callers welcome", software="Wildcat", lowest=2400,
                   highest=19200)


def typed_ahead_keys(board):
    """Everything a caller types to save `board` and leave, typed ahead."""
    answers = [board.name, "N", board.location, board.hours, board.phone1, board.sysop,
               board.comment1, board.comment2, board.software, str(board.lowest),
               str(board.highest)]
    return ("\r\r1\r" + "".join(a + "\r" for a in answers) + "Y\r\r\r\r").encode("latin-1")
