// Removal on real files in a scratch directory, under the bulletins' own
// lock, with the disk failing where a test asks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/bulletin_entry.h"
#include "list/sgptlist.h"
#include "platform/linux/files/bulletin_files_posix.h"
#include "platform/linux/files/dos_files_posix.h"
#include "services/bulletin_intent.h"
#include "testing/bulletin_fixtures.h"
#include "testing/fake_clock.h"
#include "testing/fake_hang_up.h"
#include "testing/fake_wait.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

// What a kill leaves: the program stops at a write, with nothing undone.
struct Crash {};

// A disk that takes `room` more bytes and then is full, or a program
// killed at its write numbered `crashAt`.
class FillingDisk : public BulletinDiskCalls {
 public:
  ssize_t Write(int fd, const char* bytes, size_t size) override {
    if (crashAt != 0 && ++writes == crashAt) throw Crash{};
    if (room >= size) {
      room -= size;
      return BulletinDiskCalls::Write(fd, bytes, size);
    }
    if (room > 0) {
      const ssize_t written = BulletinDiskCalls::Write(fd, bytes, room);
      room = 0;
      return written;
    }
    errno = ENOSPC;
    return -1;
  }
  size_t room = SIZE_MAX;
  int crashAt = 0;
  int writes = 0;
};

class ScratchHost : public ListHost {
 public:
  ScratchHost() : files(dir.path(), dir.path()), bulletins(files, disk) {}

  static constexpr const char* kAnsi = "C:\\BULL\\BULL1.SCR";
  static constexpr const char* kPlain = "C:\\BULL\\BULL1.BBS";
  BulletinPaths ReadPaths(std::string_view) override { return {kAnsi, plainPath}; }
  DoorConfig ReadBoard(std::string_view) override { return {.bbsName = "Scratch BBS"}; }
  LocalDateTime Now() override { return clock.Now(); }
  // Nothing here makes a page.
  std::unique_ptr<OutputFile> CreateOutput(std::string_view path) override {
    ADD_FAILURE() << "a page made at " << path;
    return nullptr;
  }
  // As sgptlist's own host reads them: the pair as the next holder of its
  // lock will find it.
  ByteSource OpenImport(std::string_view path) override { return files.OpenBytes(path); }
  ByteSource OpenBulletin(std::string_view dosPath) override {
    files.OpenBytes(dosPath);
    std::shared_ptr<ByteReader> finished = bulletins.ReadFinished(
        kAnsi, plainPath, dosPath == kAnsi ? Bulletin::kAnsi : Bulletin::kPlain);
    return [finished](std::span<char> buffer) { return finished->Read(buffer); };
  }
  // Nothing here probes.
  class NoProber : public BoardProber {
    std::vector<ProbeResult> Probe(std::span<const ProbeTarget>,
                                   const ProbeLimits&) override {
      ADD_FAILURE() << "a probe";
      return {};
    }
  } noProber;
  BoardProber& Prober() override { return noProber; }
  std::optional<int> OutputWidth() override { return std::nullopt; }
  std::unique_ptr<LockedBulletins> Lock(const BulletinNames& names) override {
    return bulletins.Lock(names.ansi, names.plain, {clock, wait, hangUp});
  }
  std::optional<bool> Confirm(std::string_view question) override {
    asked.emplace_back(question);
    return answer ? answer() : std::nullopt;
  }

  std::string plainPath = kPlain;
  TempDir dir;
  HostDosFiles files;
  FillingDisk disk;
  HostBulletinFiles bulletins;
  FakeClock clock;
  FakeWait wait;
  FakeHangUp hangUp;
  std::function<std::optional<bool>()> answer;
  std::vector<std::string> asked;
};

// The two bulletins as pieces: a SysOp's header, four listings (the plain
// file after a transfer with LF line ends), a listing torn in the plain
// file, text after them.
struct Board {
  std::vector<std::string> ansi, plain;
  Board() {
    ansi.push_back("\x1B[1;33mOur boards\x1B[0m\r\n");
    plain.push_back("OUR BOARDS\n-- call them --");
    for (const char* name : {"One", "Two", "Three", "Four"}) {
      ansi.push_back(BulletinEntry(SampleListing(name), true));
      plain.push_back(LfOnly(BulletinEntry(SampleListing(name), false)));
    }
    plain.push_back(BulletinEntry(SampleListing("Torn"), false).substr(0, 170));
    ansi.push_back("\r\nThat's all!\r\n");
  }
  // The files without the pieces numbered in `gone`.
  static std::string Joined(const std::vector<std::string>& pieces,
                            std::vector<size_t> gone = {}) {
    std::string file;
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) file += pieces[i];
    }
    return file;
  }
  void WriteTo(const TempDir& dir) const {
    dir.WriteFile("BULL/BULL1.SCR", Joined(ansi));
    dir.WriteFile("BULL/BULL1.BBS", Joined(plain));
  }
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunWith(ScratchHost& host, std::vector<std::string_view> arguments) {
  ParsedListArguments parsed = ParseListArguments(arguments);
  EXPECT_TRUE(parsed.options) << parsed.error;
  std::ostringstream out, err;
  const int status = RunList(*parsed.options, host, out, err);
  return {status, out.str(), err.str()};
}

Outcome Remove(ScratchHost& host, std::vector<std::string_view> arguments) {
  arguments.insert(arguments.begin(), "--remove");
  return RunWith(host, arguments);
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.PathOf("BULL"))) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListingRemoval, EveryOtherByteOfBothFilesStays) {
  ScratchHost host;
  const Board board;
  board.WriteTo(host.dir);
  ::chmod(host.dir.PathOf("BULL/BULL1.SCR").c_str(), 0640);
  // Listing 2 from both files, 5 (torn) from the plain one, 4 from both.
  const Outcome outcome = Remove(host, {"4", "2", "5", "--yes"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "Removed entry 2 (Two).\nRemoved entry 4 (Four).\nRemoved entry 5 (Torn).\n");
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi, {2, 4}));
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.BBS"), Board::Joined(board.plain, {2, 4, 5}));
  struct stat st;
  ASSERT_EQ(::stat(host.dir.PathOf("BULL/BULL1.SCR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(host.asked.empty());
  EXPECT_EQ(Names(host.dir),
            (std::vector<std::string>{"BULL1.BBS", "BULL1.SCR", "BULL1.SCR.lock"}));
}

TEST(ListingRemoval, AsksNamingEachListingAndRemovesOnlyOnYes) {
  struct Case {
    const char* name;
    std::function<std::optional<bool>()> answer;
    int status;
  } cases[] = {
      {"yes", [] { return true; }, 0},
      {"no", [] { return false; }, 1},
      {"no terminal to ask at", [] { return std::nullopt; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHost host;
    const Board board;
    board.WriteTo(host.dir);
    host.answer = c.answer;
    const Outcome outcome = Remove(host, {"3", "1"});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(
        outcome.out.starts_with("  entry 1 (One), Eastvale, ST, SysOp Sam Sysop\n"
                                "  entry 3 (Three), Eastvale, ST, SysOp Sam Sysop\n"))
        << outcome.out;
    EXPECT_EQ(host.asked, std::vector<std::string>{"Remove these 2 listings? [y/N] "});
    const bool removed = c.status == 0;
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"),
              removed ? Board::Joined(board.ansi, {1, 3}) : Board::Joined(board.ansi));
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.BBS"),
              removed ? Board::Joined(board.plain, {1, 3}) : Board::Joined(board.plain));
  }
}

TEST(ListingRemoval, NothingIsRemovedWhenTheListingsChangedWhileAsked) {
  ScratchHost host;
  Board board;
  board.WriteTo(host.dir);
  // While the SysOp reads the question, another tool takes listing 1 away:
  // number 2 is now another listing.
  host.answer = [&] {
    host.dir.WriteFile("BULL/BULL1.SCR", Board::Joined(board.ansi, {1}));
    host.dir.WriteFile("BULL/BULL1.BBS", Board::Joined(board.plain, {1}));
    return true;
  };
  const Outcome outcome = Remove(host, {"2"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "sgptlist: the bulletins changed while you were asked; nothing removed; list "
            "them again\n");
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi, {1}));
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.BBS"), Board::Joined(board.plain, {1}));
}

// The names in the reading commands' order of the listings in `json`.
std::vector<std::string> BoardNamesIn(const std::string& json) {
  std::vector<std::string> names;
  const std::string label = "\"boardName\": \"";
  for (size_t at = json.find(label); at != std::string::npos; at = json.find(label, at)) {
    at += label.size();
    names.push_back(json.substr(at, json.find('"', at) - at));
  }
  return names;
}

// With a change cut short and not yet finished (here the removal of listing
// One, its record written, its new versions not yet in place), the reading
// commands show the listings as they will be once it is finished: a number
// the SysOp reads is the listing a removal under the lock finds there. A
// script may name the board too, and nothing is removed when the listing at
// that number under the lock is another.
TEST(ListingRemoval, ListingsAreNumberedAsTheyWillBeOnceAChangeCutShortIsFinished) {
  struct Case {
    const char* removed;
    int status;
    std::vector<size_t> gone;  // pieces gone from both files after it
    const char* err;
  };
  const Case cases[] = {
      {"2", 0, {1, 3}, ""},
      {"2=Three", 0, {1, 3}, ""},
      {"2=Two", 1, {1}, "sgptlist: listing 2 is Three, not Two; nothing removed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    ScratchHost host;
    const Board board;
    board.WriteTo(host.dir);
    host.dir.WriteFile("BULL/BULL1.SCR.sgpt-new", Board::Joined(board.ansi, {1}));
    host.dir.WriteFile("BULL/BULL1.BBS.sgpt-new", Board::Joined(board.plain, {1}));
    const std::string ansi = host.dir.PathOf("BULL/BULL1.SCR");
    const std::string plain = host.dir.PathOf("BULL/BULL1.BBS");
    host.dir.WriteFile(
        "BULL/BULL1.SCR.lock",
        EncodeBulletinIntent({BulletinIntent::Kind::kRewrite,
                              {{ansi, 0, HostBulletinFiles::NewVersionName(ansi)},
                               {plain, 0, HostBulletinFiles::NewVersionName(plain)}}}));
    const Outcome json = RunWith(host, {"--json"});
    EXPECT_EQ(BoardNamesIn(json.out),
              (std::vector<std::string>{"Two", "Three", "Four", "Torn"}));
    EXPECT_EQ(BoardNamesIn(RunWith(host, {"--json", "--search", "Three"}).out),
              std::vector<std::string>{"Three"});
    const Outcome outcome = Remove(host, {c.removed, "--yes"});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi, c.gone));
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.BBS"), Board::Joined(board.plain, c.gone));
  }
}

// A number without a listing removes nothing, and the message names the
// first such number asked for.
TEST(ListingRemoval, ANumberWithoutAListingRemovesNothing) {
  const std::pair<std::vector<std::string_view>, int> cases[] = {
      {{"2", "9"}, 9}, {{"7", "6"}, 6}, {{"6", "2", "8"}, 6}};
  for (const auto& [numbers, missing] : cases) {
    SCOPED_TRACE(missing);
    ScratchHost host;
    const Board board;
    board.WriteTo(host.dir);
    std::vector<std::string_view> arguments = numbers;
    arguments.push_back("--yes");
    const Outcome outcome = Remove(host, arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "sgptlist: there is no listing " + std::to_string(missing) +
                               "; the bulletins hold 5; nothing removed\n");
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi));
  }
}

// With line 8 empty the door saves to the ANSI bulletin alone, and so a
// removal changes that one alone.
TEST(ListingRemoval, WithOneBulletinConfiguredItAloneChanges) {
  ScratchHost host;
  host.plainPath = "";
  const Board board;
  host.dir.WriteFile("BULL/BULL1.SCR", Board::Joined(board.ansi));
  const Outcome outcome = Remove(host, {"2", "--yes"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi, {2}));
  EXPECT_EQ(Names(host.dir), (std::vector<std::string>{"BULL1.SCR", "BULL1.SCR.lock"}));
}

TEST(ListingRemoval, AFullDiskLeavesBothFilesAsTheyWere) {
  const Board board;
  const size_t total =
      Board::Joined(board.ansi).size() + Board::Joined(board.plain).size();
  // The disk fills at every point of the removal: in the intent record, in
  // either new file, at its very end.
  for (size_t room = 0; room < total + 200; room += 97) {
    SCOPED_TRACE(room);
    ScratchHost host;
    board.WriteTo(host.dir);
    host.disk.room = room;
    const Outcome outcome = Remove(host, {"1", "3", "--yes"});
    if (outcome.status == 0) {
      EXPECT_GT(room, total / 2);  // the two new files were written whole
      EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi, {1, 3}));
      EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.BBS"), Board::Joined(board.plain, {1, 3}));
      continue;
    }
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.ends_with(": Disk full\n")) << outcome.err;
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi));
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.BBS"), Board::Joined(board.plain));
    EXPECT_EQ(Names(host.dir),
              (std::vector<std::string>{"BULL1.BBS", "BULL1.SCR", "BULL1.SCR.lock"}));
  }
}

TEST(ListingCheck, ReadsUnderTheLockWhereASaveCutShortIsFinished) {
  // A door killed at each write of its save in turn; the check that comes
  // next finds every listing whole and in both files, as the next door
  // would leave them.
  const BulletinListing saved = SampleListing("Saved");
  bool finished = false;
  for (int at = 1; !finished; ++at) {
    SCOPED_TRACE(at);
    ScratchHost host;
    host.dir.WriteFile("BULL/BULL1.SCR", BulletinEntry(SampleListing("One"), true));
    host.dir.WriteFile("BULL/BULL1.BBS", BulletinEntry(SampleListing("One"), false));
    host.disk.crashAt = at;
    try {
      host.Lock({"C:\\BULL\\BULL1.SCR", "C:\\BULL\\BULL1.BBS"})
          ->Append(BulletinEntry(saved, true), BulletinEntry(saved, false));
      finished = true;
    } catch (const Crash&) {
    }
    host.disk.crashAt = 0;
    const Outcome outcome = RunWith(host, {"--check"});
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with("all whole and in both files\n")) << outcome.out;
    ASSERT_LT(at, 20);
  }
}

}  // namespace
}  // namespace sgpt

namespace sgpt {
namespace {

Outcome Import(ScratchHost& host, std::vector<std::string_view> arguments) {
  arguments.insert(arguments.begin(), "--import");
  return RunWith(host, arguments);
}

BulletinListing Named(const char* name, const char* phone) {
  BulletinListing l = SampleListing(name);
  l.phoneNode1 = phone;
  return l;
}

// Another board's ANSI bulletin: a listing this board has (Two), two new
// ones (the second twice), one torn, and Three under another number (a
// listing of its own).
std::string OtherBoardsBulletin() {
  return "\x1B[1;36mTheir boards\x1B[0m\r\n" + BulletinEntry(SampleListing("two"), true) +
         BulletinEntry(Named("Five", "bbs.example.org:2323"), true) +
         BulletinEntry(Named("Three", "555-0199"), true) +
         LfOnly(BulletinEntry(Named("Five", "BBS.example.org:2323"), true)) +
         BulletinEntry(SampleListing("Six"), true) +
         BulletinEntry(SampleListing("Cut"), true).substr(0, 200);
}

TEST(ListingImport, AppendsTheListingsNotYetListedAsTheDoorWritesThem) {
  ScratchHost host;
  const Board board;
  board.WriteTo(host.dir);
  host.dir.WriteFile("OTHER.SCR", OtherBoardsBulletin());
  Outcome outcome = Import(host, {"OTHER.SCR", "--dry-run"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi));
  EXPECT_TRUE(outcome.out.ends_with("3 listings would be added, 3 skipped.\n"))
      << outcome.out;

  outcome = Import(host, {"OTHER.SCR"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "Skipped \"two\" (555-0100): already listed as entry 2.\n"
            "Skipped \"Five\" (BBS.example.org:2323): in OTHER.SCR twice.\n"
            "Skipped \"Cut\" (555-0100): torn in the file.\n"
            "Added \"Five\" (bbs.example.org:2323).\n"
            "Added \"Three\" (555-0199).\n"
            "Added \"Six\" (555-0100).\n"
            "3 listings added, 3 skipped.\n");
  const BulletinListing added[] = {Named("Five", "bbs.example.org:2323"),
                                   Named("Three", "555-0199"), SampleListing("Six")};
  std::string ansi = Board::Joined(board.ansi), plain = Board::Joined(board.plain);
  for (const BulletinListing& l : added) {
    ansi += RenderBulletinEntry(l, EntryForm::kAnsi);
    plain += RenderBulletinEntry(l, EntryForm::kPlain);
  }
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), ansi);
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.BBS"), plain);
  // Once added, they are listed: a second import adds nothing.
  outcome = Import(host, {"OTHER.SCR"});
  EXPECT_TRUE(outcome.out.ends_with("0 listings added, 6 skipped.\n")) << outcome.out;
  EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), ansi);
}

TEST(ListingImport, ADialingDirectoryGivesEachBoardItsAddress) {
  ScratchHost host;
  const Board board;
  board.WriteTo(host.dir);
  host.dir.WriteFile("syncterm.lst",
                     "; exported\n[Night Owl]\n\tAddress        = owl.example.org\n"
                     "\tPort           = 2323\n\tConnectionType = Telnet\n\n"
                     "[Caf\xC3\xA9 \xE2\x98\x95]\nAddress=cafe.example.org\nPort=22\n"
                     "ConnectionType=SSH\n"
                     "[Old Line]\nAddress=555-0123\nConnectionType=Modem\n"
                     "[Rlogin Place]\nAddress=rl.example.org\nConnectionType=RLogin\n"
                     "[Plain]\r\nAddress=plain.example.org\r\n");
  const Outcome outcome = Import(host, {"syncterm.lst"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(
      outcome.out,
      "Skipped \"Rlogin Place\" (): a connection of type RLogin, which the form has no "
      "way to give.\n"
      "Added \"Night Owl\" (owl.example.org:2323).\n"
      "Added \"Caf\u00E9 ?\" (ssh://cafe.example.org).\n"
      "Added \"Old Line\" (555-0123).\n"
      "Added \"Plain\" (plain.example.org).\n"
      "4 listings added, 1 skipped.\n");
  // A board from a dialing directory: its name and address, the rates the
  // door writes when none are given.
  auto dialed = [](const char* name, const char* phone) {
    BulletinListing l{.boardName = name, .phoneNode1 = phone};
    l.lowestBaud = l.highestBaud = "0";
    return RenderBulletinEntry(l, EntryForm::kAnsi);
  };
  EXPECT_TRUE(host.dir.ReadFile("BULL/BULL1.SCR")
                  .ends_with(dialed("Caf\x82 ?", "ssh://cafe.example.org") +
                             dialed("Old Line", "555-0123") +
                             dialed("Plain", "plain.example.org")));
}

TEST(ListingImport, AKillAtAnyWriteLeavesAllOfTheNewListingsInBothFilesOrNone) {
  const std::string ansi = BulletinEntry(SampleListing("One"), true);
  const std::string plain = BulletinEntry(SampleListing("One"), false);
  std::string ansiAfter = ansi, plainAfter = plain;
  for (const BulletinListing& l :
       {SampleListing("two"), Named("Five", "bbs.example.org:2323"),
        Named("Three", "555-0199"), SampleListing("Six")}) {
    ansiAfter += RenderBulletinEntry(l, EntryForm::kAnsi);
    plainAfter += RenderBulletinEntry(l, EntryForm::kPlain);
  }
  bool finished = false;
  for (int at = 1; !finished; ++at) {
    SCOPED_TRACE(at);
    ScratchHost host;
    host.dir.WriteFile("BULL/BULL1.SCR", ansi);
    host.dir.WriteFile("BULL/BULL1.BBS", plain);
    host.dir.WriteFile("OTHER.SCR", OtherBoardsBulletin());
    host.disk.crashAt = at;
    try {
      finished = Import(host, {"OTHER.SCR"}).status == 0;
    } catch (const Crash&) {
    }
    host.disk.crashAt = 0;
    // The next holder of the lock finishes or drops what the kill left.
    host.Lock({"C:\\BULL\\BULL1.SCR", "C:\\BULL\\BULL1.BBS"});
    const std::string nowAnsi = host.dir.ReadFile("BULL/BULL1.SCR");
    const std::string nowPlain = host.dir.ReadFile("BULL/BULL1.BBS");
    EXPECT_TRUE((nowAnsi == ansi && nowPlain == plain) ||
                (nowAnsi == ansiAfter && nowPlain == plainAfter));
    if (finished) {
      EXPECT_EQ(nowAnsi, ansiAfter);
    }
    ASSERT_LT(at, 30);
  }
}

TEST(ListingImport, AFullDiskLeavesBothFilesAsTheyWere) {
  const Board board;
  for (size_t room : {0, 100, 1500, 3000}) {
    SCOPED_TRACE(room);
    ScratchHost host;
    board.WriteTo(host.dir);
    host.dir.WriteFile("OTHER.SCR", OtherBoardsBulletin());
    host.disk.room = room;
    const Outcome outcome = Import(host, {"OTHER.SCR"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.ends_with(": Disk full\n")) << outcome.err;
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.SCR"), Board::Joined(board.ansi));
    EXPECT_EQ(host.dir.ReadFile("BULL/BULL1.BBS"), Board::Joined(board.plain));
  }
}

}  // namespace
}  // namespace sgpt
