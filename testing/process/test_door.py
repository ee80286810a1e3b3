"""Process tests of build/sgpt: the real door at a pseudo-terminal as a
console session (a DOOR.SYS naming COM0:), taken through menu, form, review,
preview and save, and twenty such doors saving into the same bulletin files
at the same moment."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_visit import (assert_whole_entries, Door, expected_entry, Listing,  # noqa: E402
                        make_door_directory, numbered_listings, read_file, RETURNING_ROWS,
                        save_together, walk_to_thanks)


class DoorAtTerminalTest(unittest.TestCase):
    def test_listing_is_appended_to_both_bulletins(self):
        listing = Listing(
            name="Night Owl", nodes="3", location="Eastvale, ST", hours="24 hours",
            phone1="555-201-0100", phone2="555-201-0101", sysop="Sam Spade",
            comment1="Files, doors and a friendly message base.",
            comment2="  Callers welcome!", software="Wildcat 3.0", lowest=2400,
            highest=19200)
        # An entry saved earlier stays in front of the new one; the plain
        # file does not exist yet and is created.
        earlier = b"\x1b[37;40mEarlier listings\r\n"
        with tempfile.TemporaryDirectory() as directory:
            make_door_directory(directory)
            with open(os.path.join(directory, "BULL", "BULL1.SCR"), "wb") as file:
                file.write(earlier)
            door = Door(directory)
            walk_to_thanks(door, listing)
            self.assertFalse(os.path.exists(os.path.join(directory, "BULL", "BULL1.BBS")))

            door.child.send("\r")
            door.wait_for_rows("the Returning to screen", RETURNING_ROWS)
            # Both entries are in place before the caller leaves the door.
            self.assertEqual(read_file(directory, "BULL", "BULL1.SCR"),
                             earlier + expected_entry(listing, ansi=True))
            self.assertEqual(read_file(directory, "BULL", "BULL1.BBS"),
                             expected_entry(listing, ansi=False))
            door.child.send("\r")
            self.assertEqual(door.finish(), 0)

            self.assertEqual(read_file(directory, "BULL", "BULL1.SCR"),
                             earlier + expected_entry(listing, ansi=True))
            self.assertEqual(read_file(directory, "BULL", "BULL1.BBS"),
                             expected_entry(listing, ansi=False))
            self.assertEqual(sorted(os.listdir(directory)), ["BULL", "DOOR.SYS", "SGPT.CFG"])
            # Beside the bulletins, their lock file, with no change left
            # recorded in it.
            self.assertEqual(sorted(os.listdir(os.path.join(directory, "BULL"))),
                             ["BULL1.BBS", "BULL1.SCR", "BULL1.SCR.lock"])
            self.assertEqual(read_file(directory, "BULL", "BULL1.SCR.lock"), b"")

    def test_twenty_doors_saving_at_once_leave_twenty_whole_entries(self):
        count = 20
        listings = numbered_listings(count)
        with tempfile.TemporaryDirectory() as directory:
            make_door_directory(directory)
            doors = [Door(directory) for _ in range(count)]
            statuses, failures = save_together(doors, listings, timeout=120)
            self.assertEqual(failures, [])
            self.assertEqual(statuses, [0] * count)
            assert_whole_entries(self, directory, listings)


if __name__ == "__main__":
    unittest.main()
