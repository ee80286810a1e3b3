"""Memory per idle node: many doors at once, each with its caller on a socket
on standard input and output (as a board hands a telnet caller to a native
door), all waiting at the title screen's prompt; and as many
bench/reference_line waiting for a caller's answer after one screen, the
least a door must be. Proportional set size (PSS, /proc/PID/smaps_rollup)
shares each library's pages among the processes that map them, so the
figure per node is what one node more costs the machine. The door's share
is then split by where it lies (/proc/PID/smaps): the program, each library,
the heap, the stack and other anonymous memory.

Usage: bench/nodes.py [BUILD_DIR] [NODES]   (default build/, 50 nodes)"""

import collections
import os
import select
import socket
import subprocess
import sys
import tempfile
import time

from door_terminal import SOURCE_DIR, program_path

NODES = 50


def pss_kb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as file:
        for line in file:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise RuntimeError(f"no Pss for {pid}")


def pss_by_place(pid):
    """PSS in kB by what the mapping holds: a file's base name, [heap],
    [stack], or anonymous."""
    places = collections.Counter()
    place = None
    with open(f"/proc/{pid}/smaps") as file:
        for line in file:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
                name = fields[5] if len(fields) > 5 else "anonymous"
                place = os.path.basename(name) if name.startswith("/") else name
            elif fields[0] == "Pss:":
                places[place] += int(fields[1])
    return places


def door_sys(node):
    lines = ["COM1:", "2400", "8", str(node), "19200", "Y", "Y", "Y", "Y", "Jane Caller",
             "Springfield", "555-1212", "555-1212", "secret", "100", "1", "01-01-93",
             "3600", "60", "GR", "23", "Y", "", "", "", "1", "1", "0", "0", "0", "0"]
    return "".join(line + "\r\n" for line in lines).encode()


def wait_for(sock, data, timeout=60):
    got = b""
    deadline = time.monotonic() + timeout
    while data not in got:
        if time.monotonic() > deadline:
            raise RuntimeError(f"no {data!r} from a node; last {got[-200:]!r}")
        if select.select([sock], [], [], 0.2)[0]:
            chunk = sock.recv(65536)
            if not chunk:
                raise RuntimeError("a node hung up")
            got += chunk
    return got


def start_doors(program, directory, watch_dir, nodes):
    with open(os.path.join(SOURCE_DIR, "demo", "SGPT.CFG"), "rb") as file:
        config = file.read()
    doors = []
    for node in range(1, nodes + 1):
        node_dir = os.path.join(directory, f"node{node}")
        os.makedirs(os.path.join(node_dir, "BULL"))
        with open(os.path.join(node_dir, "SGPT.CFG"), "wb") as file:
            file.write(config)
        with open(os.path.join(node_dir, "DOOR.SYS"), "wb") as file:
            file.write(door_sys(node))
        ours, theirs = socket.socketpair()
        env = dict(os.environ, SGPT_COM1="-", SGPT_WATCH_DIR=watch_dir, TERM="xterm")
        process = subprocess.Popen([program, "--drop-file", "DOOR.SYS", "SGPT.CFG"],
                                   cwd=node_dir, stdin=theirs, stdout=theirs,
                                   stderr=subprocess.DEVNULL, env=env)
        theirs.close()
        doors.append((process, ours))
    for _, ours in doors:
        wait_for(ours, b"Press [")
    return doors


def start_references(reference, directory, nodes):
    screens = os.path.join(directory, "screens")
    screen = b"\x0c" + b"Signpost\r\n" * 20 + b"Press [ENTER] to continue..."
    with open(screens, "wb") as file:
        file.write(len(screen).to_bytes(4, "little") + screen)
        file.write(len(b"bye").to_bytes(4, "little") + b"bye")
    references = []
    for _ in range(nodes):
        ours, theirs = socket.socketpair()
        process = subprocess.Popen([reference, screens, str(theirs.fileno())],
                                   pass_fds=[theirs.fileno()], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL)
        theirs.close()
        references.append((process, ours))
    for _, ours in references:
        wait_for(ours, b"Press [")
    return references


def stop(processes):
    for process, ours in processes:
        process.kill()
        process.wait()
        ours.close()


def settle():
    """Lets the nodes reach their wait."""
    time.sleep(1.0)


def measure(build, nodes=NODES):
    program = os.path.abspath(os.path.join(build, "sgpt"))
    reference = os.path.abspath(os.path.join(build, "reference_line"))
    with tempfile.TemporaryDirectory() as directory:
        watch_dir = os.path.join(directory, "watch")
        os.mkdir(watch_dir, 0o700)
        doors = start_doors(program, directory, watch_dir, nodes)
        try:
            settle()
            door_kb = [pss_kb(process.pid) for process, _ in doors]
            places = collections.Counter()
            for process, _ in doors:
                places.update(pss_by_place(process.pid))
        finally:
            stop(doors)
        references = start_references(reference, directory, nodes)
        try:
            settle()
            reference_kb = [pss_kb(process.pid) for process, _ in references]
        finally:
            stop(references)
    return {"nodes": nodes, "door_kb": sum(door_kb) / nodes,
            "reference_kb": sum(reference_kb) / nodes,
            "places": {place: kb / nodes for place, kb in places.items()}}


def table_rows(build):
    m = measure(build)
    rows = [(f"PSS per idle node, {m['nodes']} nodes at the title screen",
             f"{m['door_kb']:.0f} kB", f"reference_line: {m['reference_kb']:.0f} kB",
             f"{m['door_kb'] / m['reference_kb']:.2f} ×", "(informative)", "")]
    biggest = [(place, kb) for place, kb in sorted(m["places"].items(),
                                                   key=lambda item: -item[1])[:6] if kb >= 0.5]
    rows.append(("  of which", ", ".join(f"{place} {kb:.0f}" for place, kb in biggest),
                 "", "", "", ""))
    return rows


def main():
    program = program_path(sys.argv[:2])
    nodes = int(sys.argv[2]) if len(sys.argv) > 2 else NODES
    m = measure(os.path.dirname(program), nodes)
    print(f"PSS per idle node, {nodes} nodes: door {m['door_kb']:.1f} kB, "
          f"reference_line {m['reference_kb']:.1f} kB "
          f"({m['door_kb'] / m['reference_kb']:.2f} ×)")
    for place, kb in sorted(m["places"].items(), key=lambda item: -item[1]):
        if kb >= 0.5:
            print(f"  {kb:7.1f} kB  {place}")


if __name__ == "__main__":
    main()
