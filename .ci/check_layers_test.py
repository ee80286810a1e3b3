#!/usr/bin/env python3
"""Tests .ci/check_layers on a scratch copy of the tree: the copy as it is
passes, and each probe below, one at a time, fails the check naming the
probe's file."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
CHECKER = os.path.join(TOP, ".ci", "check_layers")

# (file the probe adds, its text)
REFUSED = [
    ("door/probe.cpp", '#include "../platform/linux/hang_up_posix.h"\n'),
    ("door/probe.cpp", '#include "platform/linux/console/console_ncurses.h"\n'),
    ("door/probe.cpp", "#include <platform/linux/wait_posix.h>\n"),
    ("platform/pc/probe.h", '#include "door/door.h"\n'),
    ("platform/term/probe.h", '#include "../../services/bulletin_files.h"\n'),
    ("door/probe.cpp", "#include <unistd.h>\n"),
    ("door/probe.cpp", "#include <curses.h>\n"),
    ("door/probe.cpp", '#include "termios.h"\n'),
    ("services/probe.cpp", "#  include <sys/stat.h>\n"),
    ("common/probe.cpp", "#include <fstream>\n"),
    ("common/probe.cpp", "#define HOST <unistd.h>\n#include HOST\n"),
    # Through the include root of the build tree, whose links lead back.
    ("door/probe.cpp", '#include "build/core-include/door/../platform/linux/wait_posix.h"\n'),
    ("door/screens/probe.cpp", '#include "../../platform/linux/wait_posix.h"\n'),
    ("platform/linux/probe.cpp", '#include "door/door.h"\n'),
    ("platform/linux/probe.cpp", '#include "platform/linux/programs/list_host_posix.h"\n'),
    ("newfolder/probe.cpp", "#include <vector>\n"),
]

ALLOWED = [
    ("door/probe.cpp", '#include "door.h"\n#include <vector>\n#include "services/bulletin_files.h"\n'),
    ("door/probe_test.cpp", '#include <unistd.h>\n#include "platform/linux/wait_posix.h"\n'),
    ("door/main.cpp", '#include "platform/linux/wait_posix.h"\n'),
    ("platform/linux/probe.cpp", '#include <unistd.h>\n#include "services/watch_protocol.h"\n'),
    ("door/probe.cpp", '/* #include <unistd.h> */\n// #include <curses.h>\n'),
]


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="check_layers_")
        cls.top = os.path.join(cls.scratch, "tree")
        ignore = shutil.ignore_patterns(".git", "build*", "fuzz", "bench", "demo", "man")
        shutil.copytree(TOP, cls.top, ignore=ignore, symlinks=True)
        # An include root as CMake makes one: links to the core folders.
        root = os.path.join(cls.top, "build", "core-include")
        os.makedirs(root)
        os.symlink(os.path.join(cls.top, "door"), os.path.join(root, "door"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def run_checker(self):
        return subprocess.run([sys.executable, CHECKER, self.top], capture_output=True, text=True)

    def with_probe(self, path, text):
        full = os.path.join(self.top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        original = None
        if os.path.exists(full):
            with open(full) as kept:
                original = kept.read()
        with open(full, "w") as probe:
            probe.write(text)
        try:
            return self.run_checker()
        finally:
            if original is None:
                os.remove(full)
            else:
                with open(full, "w") as kept:
                    kept.write(original)

    def test_the_tree_as_it_is_passes(self):
        result = self.run_checker()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_probe_fails_naming_its_file(self):
        for path, text in REFUSED:
            with self.subTest(path=path, text=text):
                result = self.with_probe(path, text)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(path + ":", result.stdout)

    def test_what_the_table_allows_passes(self):
        for path, text in ALLOWED:
            with self.subTest(path=path, text=text):
                result = self.with_probe(path, text)
                self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
