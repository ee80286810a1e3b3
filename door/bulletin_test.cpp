/*
 * Pins the exact bytes of a bulletin entry in both forms, then plays whole visits on DoorHarness:
 * keys are queued first, Run takes them to an exit status, and the files, screen rows or sent
 * bytes are examined afterwards. The expected text of SingleLine() also serves the visit tests, so
 * the keys TypeSingleLineVisit queues must produce that same listing. The tests of the bulletins'
 * lock act in the middle of a run through the wait's onWait hook, which they wrap rather than
 * replace. The last test skips Run and calls the preview directly.
 */
#include "door/bulletin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "door/screens.h"
#include "testing/door_harness.h"
#include "testing/fake_clock.h"
#include "testing/fake_wait.h"

namespace sgpt {
namespace {

// 0xC4 is the horizontal line of code page 437, so even the plain form is not pure ASCII.
const std::string kRule(79, '\xC4');
// The rules are blue, the labels white and the values green, all on black. With these sequences
// taken out, kSingleLineAnsi is kSingleLinePlain.
const std::string kBlue = "\x1B[34;40m", kWhite = "\x1B[37;40m", kGreen = "\x1B[32;40m";

// phoneNode2 stays empty so that the entry shows a blank second number. nodeCount never reaches
// the entry, since BulletinListingOf does not pass it on.
ListingRecord SingleLine() {
  ListingRecord l;
  l.boardName = "Night Owl";
  l.nodeCount = 1;
  l.location = "Eastvale, ST";
  l.hours = "24 hours";
  l.phoneNode1 = "555-0100";
  l.sysopName = "Sam Sysop";
  l.comment1 = "Files and doors";
  l.comment2 = "Since 1989";
  l.software = "Wildcat";
  l.lowestBaud = 2400;
  l.highestBaud = 19200;
  return l;
}

// Short values are padded: the phone number fills 14 columns, 8 characters and 6 blanks, and the
// missing second number is 14 blanks. The comments are not padded. 19200 becomes "19,200" by one
// comma inserted at 5 - 3 = 2.
const std::string kSingleLinePlain =
    "\r\n\r\n" + kRule + "\r\n" +
    "BBS Name:  Night Owl                    Phone Number (Node 1):  555-0100      \r\n"
    "BBS Location:  Eastvale, ST            Phone Number (Node 2):                \r\n"
    "SysOp's Name:  Sam Sysop               BBS Software:  Wildcat             \r\n"
    "Hours of Operation:  24 hours          Baud Rates Supported:  2,400 to 19,200\r\n"
    "Special Comments:\r\n"
    "Files and doors\r\n"
    "Since 1989\r\n" +
    kRule + "\r\n";

// Each comment line sets green again although the colour is green already. No reset follows the
// closing rule, so the entry leaves the caller's colour at blue.
const std::string kSingleLineAnsi =
    "\r\n\r\n" + kBlue + kRule + "\r\n" + kWhite + "BBS Name:  " + kGreen +
    "Night Owl                    " + kWhite + "Phone Number (Node 1):  " + kGreen +
    "555-0100      \r\n" + kWhite + "BBS Location:  " + kGreen +
    "Eastvale, ST            " + kWhite + "Phone Number (Node 2):  " + kGreen +
    "              \r\n" + kWhite + "SysOp's Name:  " + kGreen +
    "Sam Sysop               " + kWhite + "BBS Software:  " + kGreen +
    "Wildcat             \r\n" + kWhite + "Hours of Operation:  " + kGreen +
    "24 hours          " + kWhite + "Baud Rates Supported:  " + kGreen +
    "2,400 to 19,200\r\n" + kWhite + "Special Comments:\r\n" + kGreen +
    "Files and doors\r\n" + kGreen + "Since 1989\r\n" + kBlue + kRule + "\r\n";

TEST(BulletinEntry, BothFormsOfASingleLineListing) {
  EXPECT_EQ(BulletinEntry(SingleLine(), false), kSingleLinePlain);
  EXPECT_EQ(BulletinEntry(SingleLine(), true), kSingleLineAnsi);
}

TEST(BulletinEntry, LongValuesAreWrittenWholeAndPushTheLineRight) {
  ListingRecord l = SingleLine();
  l.boardName = std::string(30, 'B');
  l.phoneNode2 = "555-0200";
  const std::string plain = BulletinEntry(l, false);
  // A name of 30 characters gets no padding, but the four blanks before the next label stay: that
  // label now starts after 11 + 30 + 4 = 45 characters, and nothing is cut off.
  EXPECT_NE(plain.find("BBS Name:  " + l.boardName + "    Phone Number (Node 1):  "),
            std::string::npos);
  EXPECT_NE(plain.find("Phone Number (Node 2):  555-0200      \r\n"), std::string::npos);
}

TEST(BulletinVisit, TwoVisitsAppendTwoEntriesToEachFile) {
  DoorHarness h;
  h.SetUpConsoleCaller("bull\\bull1.scr", "BULL\\BULL1.BBS");
  // Text already in the file shows that a save appends: it must still stand in front of both
  // entries at the end.
  h.dir.WriteFile("BULL/BULL1.BBS", "Earlier bulletin text\r\n");
  h.TypeSingleLineVisit();
  EXPECT_EQ(h.Run("SGPT.CFG"), 0);

  // A new Door starts with a fresh session, while the shared platform keeps the files the first
  // visit wrote.
  Door second(h.platform);
  h.keyboard.PushText("\r\r1\r");
  // A board with three nodes is asked for a second phone number. The two bare Enters after the
  // SysOp's name leave both comments empty, as they are in `multi`.
  h.keyboard.PushText("Twin Peaks\rY\r3\rNorth, ST\rnights\r555-1\r555-2\rAl\r\r\rPCB\r");
  // The rate is typed with a unit behind it; the listing expected below keeps just the number,
  // 2400.
  h.keyboard.PushText("300\r2400 bps\rY\r\r\r\r");
  EXPECT_EQ(second.Run("SGPT.CFG"), 0);

  ListingRecord multi;
  multi.boardName = "Twin Peaks";
  multi.nodeCount = 3;
  multi.location = "North, ST";
  multi.hours = "nights";
  multi.phoneNode1 = "555-1";
  multi.phoneNode2 = "555-2";
  multi.sysopName = "Al";
  multi.software = "PCB";
  multi.lowestBaud = 300;
  multi.highestBaud = 2400;
  // A new file is created under the name as written; an existing one is
  // found whatever its letter case.
  EXPECT_EQ(h.dir.ReadFile("BULL/bull1.scr"),
            kSingleLineAnsi + BulletinEntry(multi, true));
  EXPECT_EQ(h.dir.ReadFile("BULL/BULL1.BBS"),
            "Earlier bulletin text\r\n" + kSingleLinePlain + BulletinEntry(multi, false));
  // SaveListing logs its lock notices here too, so a missing file also shows that neither save had
  // a notice to give.
  EXPECT_FALSE(h.dir.Exists("DPERR.LOG"));
}

TEST(BulletinVisit, EmptyBulletinLinesSkipTheirFiles) {
  struct Case {
    const char* ansi;
    const char* ascii;
    bool ansiWritten;
    bool asciiWritten;
  };
  // The two paths are not equals: an empty ANSI path ends SaveListing before anything is locked,
  // even with a plain path given, while an empty plain path leaves out just the plain entry.
  for (const Case& c :
       {Case{"", "BULL\\B.BBS", false, false}, Case{"BULL\\B.SCR", "", true, false}}) {
    DoorHarness h;
    h.SetUpConsoleCaller(c.ansi, c.ascii);
    h.TypeSingleLineVisit();
    EXPECT_EQ(h.Run("SGPT.CFG"), 0);
    EXPECT_EQ(h.dir.Exists("BULL/B.SCR"), c.ansiWritten);
    EXPECT_EQ(h.dir.Exists("BULL/B.BBS"), c.asciiWritten);
    EXPECT_EQ(h.Row(12), std::string(14, ' ') + "Returning to \xAENight Owl\xAF ...");
  }
}

// Another program holds the bulletins' lock for the whole visit: the door
// saves nothing, and ends on the host's hang-up or the caller's lost carrier
// as a carrier lost (nothing logged), or, past the wait's limit, with error
// 75 naming the lock file.
TEST(BulletinVisit, ALockHeldElsewhereEndsTheSaveOnAHangUpALostCarrierOrAtTheLimit) {
  enum class Ends { kHangUp, kCarrier, kLimit };
  for (const Ends ends : {Ends::kHangUp, Ends::kCarrier, Ends::kLimit}) {
    SCOPED_TRACE(static_cast<int>(ends));
    const bool hangUp = ends != Ends::kLimit;
    DoorHarness h;
    h.SetUpConsoleCaller("BULL\\B.SCR", "BULL\\B.BBS");
    if (ends == Ends::kCarrier) {
      // A caller on COM1, whose carrier the wait must watch.
      h.dir.WriteFile("DOOR.SYS", DoorHarness::DoorSys("COM1:"));
    }
    h.TypeSingleLineVisit();
    // Held until the end of the loop's pass, so it outlasts Run. It names no plain bulletin and
    // still shuts the door out, because the lock file is named after the ANSI path.
    const std::unique_ptr<LockedBulletins> other =
        h.bulletins.Lock("BULL\\B.SCR", "", {h.clock, h.wait, h.hangUp});
    // A recognizable number, by which the hook below tells the wait for the lock from the waits at
    // prompts.
    h.hangUp.descriptor = 42;
    int lockWaits = 0;
    bool shownCleared = true;
    const std::function<void()> passTime = h.wait.onWait;
    h.wait.onWait = [&] {
      passTime();
      // The wait for the lock watches the hang-up descriptor and the lock
      // file, with the cleared screen painted on the console.
      if (h.wait.descriptors.size() != 2 || h.wait.descriptors[0] != 42) return;
      // Gathered over the waits, so one wait with a stale or uncleared console fails the test even
      // if later ones are right.
      shownCleared = shownCleared &&
                     h.view.paintedGeneration() == h.screen.generation() &&
                     h.TextAreaLines().empty();
      // Exactly the fifth wait triggers the event, so it happens once and well inside the wait.
      // For kLimit nothing happens and the waiting runs on to its limit.
      if (++lockWaits != 5) return;
      if (ends == Ends::kHangUp) h.hangUp.raised = true;
      // 0x3FE is COM1's modem status register, 0x3F8 + 6. Leaving CTS alone in it clears the
      // carrier detect bit.
      if (ends == Ends::kCarrier) h.ports.registers[0x3FE] = uart::kCts;
    };
    EXPECT_EQ(h.Run("SGPT.CFG"), hangUp ? 2 : 1);
    EXPECT_GE(lockWaits, 5);
    EXPECT_TRUE(shownCleared);
    EXPECT_FALSE(h.dir.Exists("BULL/B.SCR"));
    EXPECT_FALSE(h.dir.Exists("BULL/B.BBS"));
    EXPECT_EQ(h.dir.Exists("DPERR.LOG"), !hangUp);
    if (!hangUp) {
      EXPECT_EQ(h.door.exitReport().errorCode, 75);
      EXPECT_EQ(h.door.exitReport().errorFile, "BULL\\B.SCR.lock");
    }
  }
}

// The lock goes once the listing is saved: another node's save never waits
// while this caller sits at the last "Press [ENTER]".
TEST(BulletinVisit, TheLockIsGivenUpOnceTheListingIsSaved) {
  DoorHarness h;
  h.SetUpConsoleCaller("BULL\\B.SCR", "BULL\\B.BBS");
  h.keyboard.PushText("\r\r1\r");
  h.keyboard.PushText("Night Owl\rn\rEastvale, ST\r24 hours\r555-0100\rSam Sysop\r");
  h.keyboard.PushText("Files and doors\rSince 1989\rWildcat\r2400\r19200\r");
  // All but the Enter at the "Returning to" screen.
  h.keyboard.PushText("y\r\r\r");
  // The other node has its own clock and wait, so that its attempt cannot move the time of the
  // visit under test.
  FakeClock otherClock;
  FakeWait otherWait;
  otherWait.onWait = [&] { otherClock.Advance(31); };
  bool tried = false;
  const std::function<void()> passTime = h.wait.onWait;
  h.wait.onWait = [&] {
    passTime();
    // Pushing keys or locking earlier would test the wrong moment: the attempt is made once, at
    // the first wait with the closing screen up.
    if (tried || h.Row(12).find("Returning to") == std::string::npos) return;
    tried = true;
    // The lock returned is a temporary and is released again at the end of this statement.
    EXPECT_NO_THROW(h.bulletins.Lock("BULL\\B.SCR", "BULL\\B.BBS",
                                     {otherClock, otherWait, h.hangUp}));
    // A lock won after some waiting would not throw either; the count proves that it was free at
    // once.
    EXPECT_EQ(otherWait.waits, 0);
    // The Enter withheld above, without which the visit would sit at its last prompt until the
    // time ran out.
    h.keyboard.PushText("\r");
  };
  EXPECT_EQ(h.Run("SGPT.CFG"), 0);
  // The expectations in the hook count for nothing if it never got that far.
  EXPECT_TRUE(tried);
  EXPECT_TRUE(h.dir.Exists("BULL/B.SCR"));
}

// With the lock free the save is no wait: the cleared screen goes out in
// the same write as the closing lines, so that a socket holding a small
// write until the one before is acknowledged never holds the last screen.
TEST(BulletinVisit, AFreeLockSendsTheClearedScreenWithTheClosingLines) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  h.dir.MakeDir("BULL");
  h.TypeSingleLineVisit();
  std::vector<size_t> writeStarts;
  // Notes how much had been sent when the hook ran, which is taken as the start of that write.
  h.line.onWrite = [&] { writeStarts.push_back(h.line.sent.size()); };
  EXPECT_EQ(h.Run("SGPT.CFG"), 0);
  // Without a save there would be no lock to take, and the check below would prove nothing.
  ASSERT_TRUE(h.dir.Exists("BULL/BULL1.SCR"));
  const size_t returning = h.line.sent.find("Returning to ");
  ASSERT_NE(returning, std::string::npos);
  size_t start = 0;
  for (const size_t s : writeStarts) {
    // Ends with the start of the write that holds the text: with writes from 0, 100 and 250 and
    // the text at 180, start is 100.
    if (s <= returning) start = s;
  }
  const std::string lastScreen = h.line.sent.substr(start, returning - start);
  // The form feed clears the caller's screen. Had showBeforeWaiting run, it would have gone out in
  // an earlier write and be missing here.
  EXPECT_NE(lastScreen.find('\f'), std::string::npos) << lastScreen;
}

TEST(BulletinVisit, ConsoleSessionStartedLocalWritesNoFile) {
  DoorHarness h;
  h.SetUpConsoleCaller("BULL\\B.SCR", "BULL\\B.BBS");
  h.TypeSingleLineVisit();
  // Both paths are configured, so it is the LOCAL argument alone that makes SaveListing return
  // before it takes the lock.
  EXPECT_EQ(h.Run("LOCAL"), 0);
  EXPECT_FALSE(h.dir.Exists("BULL/B.SCR"));
  EXPECT_FALSE(h.dir.Exists("BULL/B.BBS"));
  EXPECT_FALSE(h.dir.Exists("DPERR.LOG"));
  EXPECT_EQ(h.Row(12), std::string(14, ' ') + "Returning to \xAEYour Computer\xAF ...");
}

TEST(BulletinVisit, PreviewShowsTheListingAsTheBulletinWill) {
  DoorHarness h;
  h.door.StartUp("LOCAL");
  h.door.listing = SingleLine();
  try {
    // If no DoorExit came, the test would go on to the screen comparison, whose last line needs
    // the timeout's message.
    PreviewListing(h.door);  // no key comes: the first prompt times out
  } catch (const DoorExit& exit) {
    EXPECT_EQ(exit.status, ExitStatus::kInactivity);
  }
  // The title has 45 characters: of the 35 columns left, half is 17.5, which CentreText's rule
  // takes to the even 18. The preview has one blank after a label where the bulletin has two, and
  // its right-hand labels all start after 39 characters, as in 10 + 9 + 20 for the name.
  const std::vector<std::string> expected = {
      std::string(18, ' ') + "BBS LISTING FOR Night Owl WILL LOOK LIKE THIS",
      std::string(79, '\xCD'),
      kRule,
      "BBS Name: Night Owl" + std::string(20, ' ') + "BBS Phone (Node 1): 555-0100",
      "BBS Location: Eastvale, ST" + std::string(13, ' ') + "BBS Phone (Node 2):",
      "SysOp's Name: Sam Sysop" + std::string(16, ' ') + "BBS Software: Wildcat",
      "Hours of Operation: 24 hours" + std::string(11, ' ') +
          "Baud Rates Supported: 2,400 to 19,200",
      "Special Comments:",
      "Files and doors",
      "Since 1989",
      kRule,
      "Press [ENTER] to continue...No input in 5 minutes!  Returning to BBS.",
  };
  EXPECT_EQ(h.TextAreaLines(), expected);
}

}  // namespace
}  // namespace sgpt
