#!/usr/bin/env python3
"""The door's figures in one table: paging against a reference pager, peak
memory with a large SGPT.TXT, memory per idle node at 50 nodes (PSS, with
where it lies), wake-ups and CPU while idle at the menu, and
the time from exec to the title screen, the keystroke echo of a remote
caller, and sgptlist on large bulletins (its table, page, exports and a
probe of 500 loopback boards); then the remote callers' paths
(bench/remote.py).

Usage: bench/bench.py [BUILD_DIR]   (default: $SGPT_BUILD_DIR, then build/)
Environment: SGPT_BENCH_PAIRS (paired runs, at least 11; default 11),
SGPT_BENCH_IDLE (seconds idle at the menu, default 60),
SGPT_BENCH_MEGABYTES (size of the large SGPT.TXT, default 6).

Prints figures; it fails only when the door misbehaves, never on a figure."""

import datetime
import os
import shutil
import sys
import tempfile

from door_terminal import SOURCE_DIR, program_path, spread
import keystroke_echo
import listing
import nodes
import paging
import remote
import resources

PAGING_GOAL = 1.5
MEMORY_GOAL_MB = 1.0
WAKE_GOAL = 2.0
CPU_GOAL = 0.02
START_GOAL = 1.5


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def ratio_text(ratios):
    return spread(ratios, lambda r: f"{r:.2f}")


def table(rows):
    header = ("Figure", "Door", "Reference", "Ratio", "Goal", "Met")
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(6)]
    lines = ["| " + " | ".join(str(c).ljust(w) for c, w in zip(header, widths)) + " |",
             "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    for row in rows:
        lines.append("| " + " | ".join(str(c).ljust(w) for c, w in zip(row, widths)) + " |")
    return "\n".join(lines)


def met(condition):
    return "met" if condition else "missed"


def main():
    program = program_path(sys.argv)
    build = os.path.dirname(program)
    reference = program_path(sys.argv, "reference_pager")
    pairs = max(11, int(os.environ.get("SGPT_BENCH_PAIRS", "11")))
    idle_seconds = float(os.environ.get("SGPT_BENCH_IDLE", "60"))
    megabytes = int(os.environ.get("SGPT_BENCH_MEGABYTES", "6"))
    rows = []
    with tempfile.TemporaryDirectory() as directory:
        shutil.copytree(os.path.join(SOURCE_DIR, "demo"), directory, dirs_exist_ok=True)

        p = paging.measure(program, reference, directory, pairs)
        rows.append((f"{paging.LINES:,}-line SGPT.TXT through its {p['prompts']} More "
                     f"prompts, {pairs} pairs",
                     spread(p["door"], ms), "reference pager: " + spread(p["reference"], ms),
                     ratio_text(p["ratios"]), f"≤ {PAGING_GOAL:g} (median)",
                     met(p["ratio_median"] <= PAGING_GOAL)))
        rows.append(("the same against cat to a pty", "",
                     "cat: " + spread(p["cat"], ms), ratio_text(p["cat_ratios"]),
                     "(informative)", ""))

        m = resources.memory(program, directory, megabytes)
        above = (m["peak_kb"] - m["menu_kb"]) / 1024
        rows.append((f"peak memory, {m['size'] / 1e6:.1f} MB SGPT.TXT",
                     f"{m['peak_kb'] / 1024:.1f} MB", f"at the menu: {m['menu_kb'] / 1024:.1f} MB",
                     f"+{above:.2f} MB", f"flat: ≤ {MEMORY_GOAL_MB:g} MB above the menu's",
                     met(above <= MEMORY_GOAL_MB)))

        i = resources.idle(program, directory, idle_seconds)
        rows.append((f"wake-ups while idle at the menu ({i['seconds']:.0f} s)",
                     f"{i['wakes_per_second']:.2f} / s", "", "", f"≤ {WAKE_GOAL:g} / s",
                     met(i["wakes_per_second"] <= WAKE_GOAL)))
        rows.append((f"CPU while idle at the menu ({i['seconds']:.0f} s)",
                     f"{i['cpu_percent']:.4f} % of a core", "", "", f"≤ {CPU_GOAL:g} %",
                     met(i["cpu_percent"] <= CPU_GOAL)))

        s = resources.start_up(program, directory, pairs)
        rows.append((f"exec to the title screen, {pairs} pairs", spread(s["door"], ms),
                     "tput clear: " + spread(s["reference"], ms), ratio_text(s["ratios"]),
                     f"≤ {START_GOAL:g} (median)", met(s["ratio_median"] <= START_GOAL)))

        rows.extend(keystroke_echo.table_rows(build, directory))
        rows.extend(listing.table_rows(build, directory))
        rows.extend(listing.outputs_rows(build, directory))
        rows.extend(listing.probe_rows(build, directory))
        rows.extend(nodes.table_rows(build))
        rows.extend(remote.table_rows(build))

    print(f"make bench, {datetime.date.today().isoformat()}, {program}")
    print(f"(paging: {p['size']:,} bytes, door {p['door_bytes']:,} bytes to the terminal, "
          f"reference {p['reference_bytes']:,})")
    print(table(rows))


if __name__ == "__main__":
    main()
