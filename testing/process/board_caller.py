"""A board's door: the stream of a visit that returns to the board at once,
and the directory the door starts in."""

import os

from fixtures import PROBE
from line_stream import CRLF
from telnet_board import config


def make_directory(directory, drop_name, drop_bytes, config_drop=b"DOOR.SYS"):
    os.makedirs(os.path.join(directory, "BULL"), exist_ok=True)
    with open(os.path.join(directory, "SGPT.CFG"), "wb") as file:
        file.write(config(config_drop))
    path = os.path.join(directory, drop_name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(drop_bytes)


def visit_stream(stream):
    """What a caller who goes through title, intro and menu and returns to
    the BBS receives, from the door's first byte to its last: the terminal
    probe first, as no setting names the caller's terminal."""
    return (PROBE + stream.clear() + stream.title() + CRLF + stream.intro() + CRLF +
            stream.menu() + b"3" + CRLF + stream.quit() + b"Y" + CRLF + stream.closing())
