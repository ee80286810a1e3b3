"""A small model of an xterm screen, fed with what a program writes to its
pseudo-terminal, so process tests can look at rows and columns the way the
SysOp sees them instead of matching escape sequences that a curses library is
free to optimise. It follows the sequences ncurses emits for TERM=xterm:
cursor moves, erases, scrolling regions, insert/delete, repeat, and the
colours a cell was written in (as PC colour numbers); other modes are
skipped. Bells are counted."""

import codecs

# ANSI colour numbers to the PC's: the PC counts blue as 1 and red as 4.
_PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


class _Cell(str):
    """A character on the screen with the colours it was written in."""

    def __new__(cls, character, colours):
        cell = super().__new__(cls, character)
        cell.colours = colours
        return cell


class TerminalScreen:
    def __init__(self, rows=25, columns=80):
        self.rows = rows
        self.columns = columns
        self.cells = [[" "] * columns for _ in range(rows)]
        self.row = 0
        self.column = 0
        self.top = 0
        self.bottom = rows - 1
        self.pending_wrap = False
        self.saved = (0, 0)
        self.last = " "
        self.bells = 0
        self._decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self._state = "ground"
        self._sequence = ""
        self._foreground, self._background, self._bold = 7, 0, False

    # What tests read; rows and columns count from 1 as on the PC screen.
    def row_text(self, row):
        return "".join(self.cells[row - 1])

    def text_at(self, row, column, length):
        return self.row_text(row)[column - 1:column - 1 + length]

    def colours_at(self, row, column):
        """The (foreground, background) PC colours the cell was written in,
        bold counting as bright; None for a cell erased or never written."""
        return getattr(self.cells[row - 1][column - 1], "colours", None)

    def dump(self):
        return "\n".join(f"{r + 1:2}|{self.row_text(r + 1)}|" for r in range(self.rows))

    def feed(self, data):
        for character in self._decoder.decode(data):
            self._step(character)

    def _step(self, c):
        state = self._state
        if state == "ground":
            self._ground(c)
        elif state == "escape":
            self._escape(c)
        elif state == "csi":
            if "\x40" <= c <= "\x7e":
                self._state = "ground"
                self._csi(self._sequence, c)
            else:
                self._sequence += c
        elif state == "osc":
            if c == "\x07":
                self._state = "ground"
            elif c == "\x1b":
                self._state = "osc-escape"
        elif state == "osc-escape":
            self._state = "ground" if c == "\\" else "osc"
        elif state == "charset":
            self._state = "ground"

    def _ground(self, c):
        if c == "\x1b":
            self._state = "escape"
        elif c == "\r":
            self._move(self.row, 0)
        elif c in "\n\x0b\x0c":
            self.pending_wrap = False
            self._index()
        elif c == "\b":
            self._move(self.row, self.column - 1)
        elif c == "\x07":
            self.bells += 1
        elif c == "\t":
            self._move(self.row, min(self.columns - 1, (self.column // 8 + 1) * 8))
        elif c >= " ":
            self._put(c)

    def _escape(self, c):
        self._state = "ground"
        if c == "[":
            self._state = "csi"
            self._sequence = ""
        elif c == "]":
            self._state = "osc"
        elif c in "()*+":
            self._state = "charset"
        elif c == "M":
            self._reverse_index()
        elif c == "D":
            self._index()
        elif c == "E":
            self._move(self.row, 0)
            self._index()
        elif c == "7":
            self.saved = (self.row, self.column)
        elif c == "8":
            self._move(*self.saved)

    def _csi(self, parameters, final):
        if parameters[:1] in ("?", ">", "=", "!"):
            return  # private modes: nothing that moves or changes text
        values = [int(p) if p.isdigit() else 0 for p in parameters.split(";")] or [0]
        if final == "m":
            self._select_graphics(values)
            return
        n = max(values[0], 1)
        if final in "Hf":
            row = values[0] if values[0] else 1
            column = values[1] if len(values) > 1 and values[1] else 1
            self._move(row - 1, column - 1)
        elif final == "A":
            self._move(self.row - n, self.column)
        elif final in "Be":
            self._move(self.row + n, self.column)
        elif final in "Ca":
            self._move(self.row, self.column + n)
        elif final == "D":
            self._move(self.row, self.column - n)
        elif final == "E":
            self._move(self.row + n, 0)
        elif final == "F":
            self._move(self.row - n, 0)
        elif final in "G`":
            self._move(self.row, n - 1)
        elif final == "d":
            self._move(n - 1, self.column)
        elif final == "J":
            self._erase_display(values[0])
        elif final == "K":
            self._erase_line(values[0])
        elif final == "X":
            line = self.cells[self.row]
            for column in range(self.column, min(self.columns, self.column + n)):
                line[column] = " "
        elif final == "@":
            line = self.cells[self.row]
            line[self.column:self.column] = [" "] * n
            del line[self.columns:]
        elif final == "P":
            line = self.cells[self.row]
            del line[self.column:self.column + n]
            line.extend([" "] * (self.columns - len(line)))
        elif final == "L":
            if self.top <= self.row <= self.bottom:
                for _ in range(n):
                    del self.cells[self.bottom]
                    self.cells.insert(self.row, [" "] * self.columns)
        elif final == "M":
            if self.top <= self.row <= self.bottom:
                for _ in range(n):
                    del self.cells[self.row]
                    self.cells.insert(self.bottom, [" "] * self.columns)
        elif final == "S":
            for _ in range(n):
                self._scroll_up()
        elif final == "T":
            for _ in range(n):
                self._scroll_down()
        elif final == "r":
            top = values[0] if values[0] else 1
            bottom = values[1] if len(values) > 1 and values[1] else self.rows
            self.top, self.bottom = top - 1, bottom - 1
            self._move(0, 0)
        elif final == "b":
            for _ in range(n):
                self._put(self.last)
        elif final == "s":
            self.saved = (self.row, self.column)
        elif final == "u":
            self._move(*self.saved)
        # Modes (h, l), window ops (t), reports (n, c): no text.

    def _select_graphics(self, values):
        i = 0
        while i < len(values):
            value = values[i]
            if value == 0:
                self._foreground, self._background, self._bold = 7, 0, False
            elif value == 1:
                self._bold = True
            elif value == 22:
                self._bold = False
            elif 30 <= value <= 37:
                self._foreground = _PC_OF_ANSI[value - 30]
            elif 90 <= value <= 97:
                self._foreground = _PC_OF_ANSI[value - 90] + 8
            elif 40 <= value <= 47:
                self._background = _PC_OF_ANSI[value - 40]
            elif 100 <= value <= 107:
                self._background = _PC_OF_ANSI[value - 100] + 8
            elif value == 39:
                self._foreground = 7
            elif value == 49:
                self._background = 0
            elif value in (38, 48) and i + 2 < len(values) and values[i + 1] == 5:
                index = values[i + 2]
                pc = _PC_OF_ANSI[index % 8] + (8 if index >= 8 else 0) if index < 16 else 7
                if value == 38:
                    self._foreground = pc
                else:
                    self._background = pc
                i += 2
            i += 1

    def _colours(self):
        foreground = self._foreground
        if self._bold and foreground < 8:
            foreground += 8
        return (foreground, self._background)

    def _move(self, row, column):
        self.row = max(0, min(self.rows - 1, row))
        self.column = max(0, min(self.columns - 1, column))
        self.pending_wrap = False

    def _put(self, c):
        if self.pending_wrap:
            self.pending_wrap = False
            self.column = 0
            self._index()
        self.cells[self.row][self.column] = _Cell(c, self._colours())
        self.last = c
        if self.column == self.columns - 1:
            self.pending_wrap = True
        else:
            self.column += 1

    def _index(self):
        if self.row == self.bottom:
            self._scroll_up()
        elif self.row < self.rows - 1:
            self.row += 1

    def _reverse_index(self):
        if self.row == self.top:
            self._scroll_down()
        elif self.row > 0:
            self.row -= 1

    def _scroll_up(self):
        del self.cells[self.top]
        self.cells.insert(self.bottom, [" "] * self.columns)

    def _scroll_down(self):
        del self.cells[self.bottom]
        self.cells.insert(self.top, [" "] * self.columns)

    def _erase_display(self, mode):
        if mode == 0:
            self._erase_line(0)
            rows = range(self.row + 1, self.rows)
        elif mode == 1:
            self._erase_line(1)
            rows = range(0, self.row)
        else:
            rows = range(self.rows)
        for row in rows:
            self.cells[row] = [" "] * self.columns

    def _erase_line(self, mode):
        line = self.cells[self.row]
        if mode == 0:
            span = range(self.column, self.columns)
        elif mode == 1:
            span = range(0, self.column + 1)
        else:
            span = range(self.columns)
        for column in span:
            line[column] = " "
