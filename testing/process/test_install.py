"""Process test of installing the programs with their manual pages by
`cmake --install` from the tests' build. test_make_install.py does the same
through `make install`."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixtures import BUILD, check_installed  # noqa: E402


class InstallTest(unittest.TestCase):
    @unittest.skipUnless(shutil.which("man"), "needs man-db")
    def test_cmake_install(self):
        with tempfile.TemporaryDirectory() as scratch:
            prefix = os.path.join(scratch, "cmake")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                           capture_output=True, timeout=120)
            check_installed(self, prefix)


if __name__ == "__main__":
    unittest.main()
