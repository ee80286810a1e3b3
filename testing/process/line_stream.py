"""What a caller receives on the door's line, spelled as the screens are
described (Stream), and the DOOR.SYS of a caller on a line."""

from fixtures import BOARD
import fixtures


CRLF = b"\r\n"


ESC = b"\x1b"


def door_sys(graphics, port=1):
    """A DOOR.SYS of a caller at 2400 on COM1 (or `port`)."""
    return fixtures.door_sys(port=f"COM{port}:", rate="2400", dte_rate="19200",
                             graphics=graphics)


def centred(text):
    """The centring rule of the door's screens: an odd half goes to the even
    neighbour; 79 characters or more are written as they are."""
    return text if len(text) >= 79 else " " * round((80 - len(text)) / 2) + text


class Stream:
    """The bytes a caller receives, spelled as the screens are described."""

    def __init__(self, colour, board=BOARD):
        self.colour = colour
        self.board = board

    def sgr(self, code):
        return ESC + b"[" + code + b"m" if self.colour else b""

    def place(self, row, column):
        return self.place_fixed(row, column) if self.colour else b""

    @staticmethod
    def place_fixed(row, column):
        return ESC + b"[%d;%dH" % (row, column)

    def red(self):
        return self.sgr(b"0;31;40")

    def white(self):
        return self.sgr(b"0;37;40")

    def light_blue(self):
        return self.sgr(b"1;34;40")

    def light_green(self):
        return self.sgr(b"1;32;40")

    def light_red(self):
        return self.sgr(b"1;31;40")

    def yellow(self):
        return self.sgr(b"1;33;40")

    def bright_white(self):
        return self.sgr(b"1;37;40")

    def clear(self):
        """Form feed as a line, then the status bar's line of yellow blanks."""
        return b"\f" + CRLF + self.yellow() + b" " * 79 + CRLF

    def press_enter(self):
        return (self.bright_white() + b"Press [" + self.light_green() + b"ENTER" +
                self.bright_white() + b"] to continue...")

    def title(self):
        block, lower, upper = b"\xdb", b"\xdc", b"\xdf"
        emblem = [(3, 33, block + b" " * 13 + block), (4, 33, block + b" " * 13 + block),
                  (5, 34, block + b" " * 11 + block), (6, 35, block + b" " * 9 + block),
                  (7, 36, block + b" " * 7 + block),
                  (8, 37, block + lower + lower + b" " + lower + lower + block),
                  (9, 39, block + b" " + block), (10, 39, block + b" " + block),
                  (11, 39, block + b" " + block), (12, 37, lower + upper + b"   " + upper + lower),
                  (13, 35, lower + upper + b" " * 7 + upper + lower), (14, 34, upper * 13)]
        s = self.bright_white() + self.clear()
        for row, column, text in emblem:
            s += self.place(row, column) + self.light_blue() + text + CRLF
        s += b" " + CRLF
        s += self.light_green() + centred(
            "Proud to be a partner with Lanternmoor Wish Foundation of Eastvale!").encode() + CRLF
        s += self.light_red() + centred(
            "Making special wishes come true for special kids at a special time!").encode() + CRLF
        s += b" " + CRLF
        s += self.white() + centred(
            "Quorvel Systems International and " + self.board + " Presents...").encode(
                "latin-1") + CRLF
        return s + self.place(22, 5) + self.press_enter()

    def intro(self):
        return (self.clear() + self.place_fixed(8, 1) + self.light_green() +
                centred("SIGNPOST").encode() + CRLF + CRLF + self.light_blue() +
                centred("Version 2.0").encode() + CRLF + CRLF + self.red() +
                centred("A door game for Wildcat Version 3.x & Other BBS'").encode() + CRLF +
                CRLF + self.light_green() + centred("Quorvel Systems International").encode() +
                CRLF + self.place_fixed(22, 1) + self.press_enter())

    def menu(self):
        indent = b" " * 25
        s = (self.clear() + self.place_fixed(8, 26) + self.light_blue() + b"\xc9" +
             b"\xcd" * 28 + b"\xbb" + CRLF)
        for item in (b" 1.  Enter A BBS Listing   ", b" 2.  Read Instructions     ",
                     b" 3.  Return to BBS         "):
            s += (self.light_blue() + indent + b"\xba" + self.bright_white() + item +
                  self.light_blue() + b" \xba" + CRLF)
        s += indent + b"\xc8" + b"\xcd" * 28 + b"\xbc" + CRLF + CRLF + CRLF
        return (s + self.bright_white() + b" " * 26 + b"Enter your selection ==> " +
                self.light_green())

    def quit(self):
        return (self.clear() + self.place_fixed(12, 20) + self.light_blue() +
                b"Do you really want to quit " + self.bright_white() + b"<Y/N>? " +
                self.light_green())

    def closing(self):
        return (CRLF + self.bright_white() + b"\xae " + self.light_blue() +
                b"Closing Door and Returning to " + self.light_red() + b"BBS" +
                self.light_blue() + b" ...." + self.bright_white() + b" \xaf" + CRLF)
