"""Process test of `make install`, which configures and builds a release of
its own before it installs: the one process test that builds the programs,
so `make test` leaves it out and `make test-install` (and CI) runs it."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixtures import SOURCE, check_installed  # noqa: E402


class MakeInstallTest(unittest.TestCase):
    @unittest.skipUnless(shutil.which("man"), "needs man-db")
    def test_make_install(self):
        with tempfile.TemporaryDirectory() as scratch:
            prefix = os.path.join(scratch, "make")
            subprocess.run(["make", "-C", SOURCE, "install", "PREFIX=" + prefix,
                            "BUILD=" + os.path.join(scratch, "build")],
                           check=True, capture_output=True, timeout=280)
            check_installed(self, prefix)
            self.assertEqual(sorted(os.listdir(os.path.join(prefix, "bin"))),
                             ["sgpt", "sgptlist", "sgptset"])


if __name__ == "__main__":
    unittest.main()
