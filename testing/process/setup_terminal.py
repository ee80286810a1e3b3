"""sgptset at an 80 x 25 xterm pseudo-terminal."""

from fixtures import SGPTSET as PROGRAM
from pty_program import PtyProgram


class Terminal(PtyProgram):
    """sgptset at an 80 x 25 xterm, with a model of what it shows."""

    def __init__(self, directory):
        super().__init__(PROGRAM, [], directory, timeout=30)

    def wait_for(self, row, column, text):
        self.wait_until(repr(text),
                        lambda s: s.text_at(row, column, len(text)) == text)

    def answer(self, row, column, text):
        """Waits until the question's answer field is there, then types."""
        self.wait_for(row, column, "===>")
        self.child.send(text + "\r")

    def press_any_key(self):
        self.wait_for(22, 1, "Press any key to continue...")
        self.child.send(" ")
