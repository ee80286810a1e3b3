"""A link with a round trip of its own between two network namespaces: each
namespace has a TUN device, and a switch in this process holds every packet
it carries for the one-way delay before it passes it on. Sockets made in
either namespace then see the delay as a modem or a long-distance line
gives it, acknowledgements included (which a socket with Nagle's algorithm
on waits for). Needs root (network namespaces, /dev/net/tun); the kernel's
own netem delay is not needed.

    with DelayedLink(0.020) as link:
        server = link.socket("board"); ...; caller = link.socket("caller")
        caller.connect((link.address("board"), port))"""

import ctypes
import fcntl
import heapq
import os
import select
import socket
import struct
import subprocess
import threading
import time

CLONE_NEWNET = 0x40000000
TUNSETIFF = 0x400454CA
IFF_TUN, IFF_NO_PI = 0x0001, 0x1000
ADDRESSES = {"caller": "10.77.0.1", "board": "10.77.0.2"}

_libc = ctypes.CDLL(None, use_errno=True)


def available():
    """Whether this process can make the link (root, namespaces, TUN)."""
    return os.geteuid() == 0 and os.path.exists("/dev/net/tun") and \
        subprocess.run(["ip", "-V"], capture_output=True).returncode == 0


class _InNamespace:
    """Runs the block with this thread in a named network namespace."""

    def __init__(self, name):
        self.name = name

    def __enter__(self):
        self.home = os.open("/proc/self/ns/net", os.O_RDONLY)
        target = os.open(f"/run/netns/{self.name}", os.O_RDONLY)
        try:
            if _libc.setns(target, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns")
        finally:
            os.close(target)

    def __exit__(self, *_):
        _libc.setns(self.home, CLONE_NEWNET)
        os.close(self.home)


class DelayedLink:
    def __init__(self, one_way_seconds):
        self.delay = one_way_seconds
        tag = f"sgpt{os.getpid()}"
        self.names = {end: f"{tag}-{end}" for end in ADDRESSES}
        self.fds = {}
        self.running = True

    def address(self, end):
        return ADDRESSES[end]

    def socket(self, end, *args):
        """A socket of the namespace at `end`."""
        with _InNamespace(self.names[end]):
            return socket.socket(*args)

    def __enter__(self):
        try:
            self._make()
        except BaseException:
            self._remove()
            raise
        self.thread = threading.Thread(target=self._switch, daemon=True)
        self.thread.start()
        return self

    def _make(self):
        for end, name in self.names.items():
            subprocess.run(["ip", "netns", "add", name], check=True)
            with _InNamespace(name):
                fd = os.open("/dev/net/tun", os.O_RDWR)
                fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", b"sgpt0", IFF_TUN | IFF_NO_PI))
            self.fds[end] = fd
            for command in (["addr", "add", ADDRESSES[end] + "/24", "dev", "sgpt0"],
                            ["link", "set", "sgpt0", "up"], ["link", "set", "lo", "up"]):
                subprocess.run(["ip", "-n", name, *command], check=True)

    def __exit__(self, *_):
        self.running = False
        self.thread.join()
        self._remove()

    def _remove(self):
        for fd in self.fds.values():
            os.close(fd)
        self.fds.clear()
        for name in self.names.values():
            subprocess.run(["ip", "netns", "del", name], check=False,
                           stderr=subprocess.DEVNULL)

    def _switch(self):
        other = {self.fds["caller"]: self.fds["board"], self.fds["board"]: self.fds["caller"]}
        held = []  # (due, sequence, descriptor, packet)
        sequence = 0
        while self.running:
            timeout = max(0.0, held[0][0] - time.monotonic()) if held else 0.05
            for fd in select.select(list(other), [], [], min(timeout, 0.05))[0]:
                packet = os.read(fd, 65536)
                sequence += 1
                heapq.heappush(held, (time.monotonic() + self.delay, sequence, other[fd], packet))
            now = time.monotonic()
            while held and held[0][0] <= now:
                _, _, fd, packet = heapq.heappop(held)
                os.write(fd, packet)
