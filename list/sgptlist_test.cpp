/*
 * Runs the sgptlist command line from its words to its exit status without touching disk, network
 * or terminal. A test fills a fake host with bulletin bytes, settings and canned probe answers,
 * and RunWith parses the arguments and hands the options and the host to RunList. What comes back
 * is the status and the two captured streams, while pages written to a named file and the targets
 * of a probe are read from the host afterwards. The host must be filled before the run, and it
 * keeps its state between runs of the same test, so later runs see the same listings.
 */
#include "list/sgptlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "list/listing_page.h"
#include "platform/pc/dos_error.h"
#include "testing/bulletin_fixtures.h"

namespace sgpt {
namespace {

// The board's files in memory; a missing file fails as the host's would.
class FakeListHost : public ListHost {
 public:
  // The error carries the path as it was passed in, which is how the expected message can name
  // SGPT.CFG, the default configuration, when no argument was given.
  BulletinPaths ReadPaths(std::string_view configPath) override {
    if (!config)
      throw DosError(error_code::kFileNotFound, "open", std::string(configPath));
    return *config;
  }
  DoorConfig ReadBoard(std::string_view) override { return {.bbsName = boardName}; }
  // Fixed, so texts that hold a time can be compared exactly: 03:15:42 shows up as "2027-01-04
  // 03:15" in the probe results.
  LocalDateTime Now() override { return {2027, 1, 4, 3, 15, 42}; }
  // A file made through the host, kept in `made` once committed.
  class MadeFile : public OutputFile {
   public:
    // Keeps a reference to the host, so a file made here must not outlive the host that made it.
    MadeFile(FakeListHost& host, std::string path)
        : host_(host), path_(std::move(path)) {}
    void Write(std::string_view bytes) override { bytes_ += bytes; }
    // Only here do the bytes reach `made`; a page written but never committed leaves no entry, and
    // a second commit to the same path replaces the first.
    void Commit() override { host_.made[path_] = bytes_; }

   private:
    FakeListHost& host_;
    std::string path_, bytes_;
  };
  std::unique_ptr<OutputFile> CreateOutput(std::string_view path) override {
    return std::make_unique<MadeFile>(*this, std::string(path));
  }
  // Answers a probe with `probed`, one result after the other, and keeps
  // what it was asked.
  class FakeProber : public BoardProber {
   public:
    // Gives exactly one result for each target, as many as were asked for: targets beyond the end
    // of `probed` get a default result, and surplus answers are ignored. Each call replaces what
    // `asked` and `askedLimits` held.
    std::vector<ProbeResult> Probe(std::span<const ProbeTarget> targets,
                                   const ProbeLimits& limits) override {
      asked.assign(targets.begin(), targets.end());
      askedLimits = limits;
      std::vector<ProbeResult> results(targets.size());
      for (size_t i = 0; i < targets.size() && i < probed.size(); ++i)
        results[i] = probed[i];
      return results;
    }
    // Matched to targets by position, not by host name, so the order must follow the order in
    // which the listings with addresses are probed.
    std::vector<ProbeResult> probed;
    std::vector<ProbeTarget> asked;
    ProbeLimits askedLimits;
  } prober;
  BoardProber& Prober() override { return prober; }
  ByteSource OpenImport(std::string_view path) override { return OpenBulletin(path); }
  ByteSource OpenBulletin(std::string_view dosPath) override {
    auto file = files.find(std::string(dosPath));
    if (file == files.end()) {
      throw DosError(error_code::kFileNotFound, "open", std::string(dosPath));
    }
    return BytesIn(file->second);
  }
  // Empty unless a test sets it, which stands for output that is not a terminal.
  std::optional<int> OutputWidth() override { return width; }
  // Removal runs on real files (listing_removal_test.cpp).
  std::unique_ptr<LockedBulletins> Lock(const BulletinNames&) override { return nullptr; }
  // No answer means there is no terminal to ask at.
  std::optional<bool> Confirm(std::string_view) override { return std::nullopt; }

  // These two paths are also the ones Save writes to; a test that changes the configuration still
  // has its listings saved under them.
  std::optional<BulletinPaths> config =
      BulletinPaths{"C:\\BBS\\BULL1.SCR", "C:\\BBS\\BULL1.BBS"};
  // Keyed by the exact DOS path, with no folding of case or slashes. A path that was never written
  // is a file that does not exist.
  std::map<std::string, std::string> files;
  std::optional<int> width;
  std::string boardName = "The Lamplight BBS";
  std::map<std::string, std::string> made;

  // Appends one entry to each chosen file, so call order sets the listing numbers. Passing false
  // leaves that file untouched, and if nothing else has written to it, it does not exist at all,
  // which the tests of unreadable files rely on.
  void Save(const BulletinListing& l, bool ansiFile = true, bool plainFile = true) {
    if (ansiFile) files["C:\\BBS\\BULL1.SCR"] += BulletinEntry(l, true);
    if (plainFile) files["C:\\BBS\\BULL1.BBS"] += BulletinEntry(l, false);
  }
};

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Refused arguments are recorded as a test failure and give status 2, which RunList does not
// return, so such a run cannot pass for a real one. EXPECT is used because ASSERT cannot return
// from a function that has a result.
RunResult RunWith(FakeListHost& host, std::vector<std::string_view> arguments) {
  ParsedListArguments parsed = ParseListArguments(arguments);
  EXPECT_TRUE(parsed.options) << parsed.error;
  if (!parsed.options) return {2, "", parsed.error};
  std::ostringstream out, err;
  const int status = RunList(*parsed.options, host, out, err);
  return {status, out.str(), err.str()};
}

TEST(SgptList, ListsEveryListingOfTheBulletins) {
  FakeListHost host;
  // Text ahead of the first entry, present in one bulletin only, must neither become a listing nor
  // shift the numbers: Night Owl is still 1.
  host.files["C:\\BBS\\BULL1.SCR"] = "My own header\r\n";
  host.Save(SampleListing("Night Owl"));
  host.Save(SampleListing("Dusk Till Dawn"));
  const RunResult run = RunWith(host, {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string header, first, second, more;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  // A fourth line would mean an extra listing or a summary; the table is the heading and the two
  // rows.
  EXPECT_FALSE(std::getline(lines, more));
  EXPECT_TRUE(first.starts_with("    1  Night Owl  ")) << first;
  EXPECT_TRUE(second.starts_with("    2  Dusk Till Dawn  ")) << second;
  EXPECT_TRUE(second.ends_with("2,400 to 19,200")) << second;
}

TEST(SgptList, SearchShowsTheMatchingListingsUnderTheirOwnNumbers) {
  FakeListHost host;
  host.Save(SampleListing("Night Owl"));
  host.Save(SampleListing("Dusk Till Dawn"));
  host.Save(SampleListing("The OWL's Nest"));
  // The lower-case search finds both "Owl" and "OWL". The matches keep numbers 1 and 3 rather than
  // being renumbered, since a number also tells --remove which listing is meant.
  const RunResult run = RunWith(host, {"--search", "owl", "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("{\"number\": 1, "), std::string::npos);
  EXPECT_EQ(run.out.find("{\"number\": 2, "), std::string::npos);
  EXPECT_NE(run.out.find("{\"number\": 3, "), std::string::npos);
  EXPECT_TRUE(run.out.starts_with("[\n  {")) << run.out;
  EXPECT_TRUE(run.out.ends_with("}\n]\n")) << run.out;
  // A search that finds nothing still gives a valid JSON array.
  EXPECT_EQ(RunWith(host, {"--json", "--search=nobody"}).out, "[]\n");
}

TEST(SgptList, CheckReportsWhatIsWrongAndSaysSoInItsStatus) {
  FakeListHost host;
  host.Save(SampleListing("Night Owl"));
  RunResult run = RunWith(host, {"--check"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1 listing, all whole and in both files\n");

  host.Save(SampleListing("Dusk Till Dawn"), true, false);
  host.files["C:\\BBS\\BULL1.BBS"] +=
      BulletinEntry(SampleListing("Torn"), false).substr(0, 150);
  run = RunWith(host, {"--check", "SGPT.CFG"});
  EXPECT_EQ(run.status, 1);
  // Torn is absent from the first bulletin too, yet it counts as one problem: one listing in a
  // single file and one torn entry make 2.
  EXPECT_EQ(run.out,
            "entry 2 (Dusk Till Dawn): in C:\\BBS\\BULL1.SCR (lines 14 to 22), not in "
            "C:\\BBS\\BULL1.BBS\n"
            "entry 3 (Torn): torn in C:\\BBS\\BULL1.BBS, lines 14 to 15\n"
            "3 listings, 2 problems\n");
}

TEST(SgptList, CheckReportsAFileThatCannotBeRead) {
  FakeListHost host;
  host.Save(SampleListing("Night Owl"), true, false);
  const RunResult run = RunWith(host, {"--check"});
  EXPECT_EQ(run.status, 1);
  // The check reports an unreadable bulletin on standard output and carries on with the other one.
  // Night Owl is not also reported as absent from the unreadable file, so the count stays at 1
  // problem.
  EXPECT_EQ(run.out,
            "C:\\BBS\\BULL1.BBS: cannot be read: File not found\n"
            "1 listing, 1 problem\n");
}

TEST(SgptList, FailuresAreOneLineNamingTheFile) {
  struct Case {
    const char* name;
    std::optional<BulletinPaths> config;
    bool plainThere;
    const char* err;
  } cases[] = {
      {"no SGPT.CFG", std::nullopt, true, "sgptlist: SGPT.CFG: File not found\n"},
      {"no bulletin named", BulletinPaths{"", "X.BBS"}, true,
       "sgptlist: SGPT.CFG: line 7 names no bulletin, so the door saves no listing\n"},
      {"a bulletin missing", BulletinPaths{"C:\\BBS\\BULL1.SCR", "C:\\BBS\\BULL1.BBS"},
       false, "sgptlist: C:\\BBS\\BULL1.BBS: File not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeListHost host;
    host.config = c.config;
    // The first bulletin is written in each case, so the failure comes from the configuration or
    // from the second bulletin alone.
    host.Save(SampleListing("Night Owl"), true, c.plainThere);
    const RunResult run = RunWith(host, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(SgptList, TheAnsiBulletinAloneWhenLineEightIsEmpty) {
  FakeListHost host;
  host.config = BulletinPaths{"C:\\BBS\\BULL1.SCR", ""};
  host.Save(SampleListing("Night Owl"), true, false);
  const RunResult run = RunWith(host, {"--check"});
  EXPECT_EQ(run.status, 0);
  // With one bulletin there is nothing to compare against, so the summary drops "and in both
  // files" and the absent second file is no problem.
  EXPECT_EQ(run.out, "1 listing, all whole\n");
}

TEST(SgptList, ArgumentsThatAreRefused) {
  // Covers options that exclude each other, options lacking their value, unknown words, repeated
  // options, and numbers that are not whole or start below 1.
  const std::vector<std::string_view> refused[] = {
      {"--json", "--check"},
      {"--search"},
      {"--frobnicate"},
      {"A.CFG", "B.CFG"},
      {"--check", "--search", "x"},
      {"--search", "a", "--search", "b"},
      {"--remove"},
      {"--remove", "0"},
      {"--remove", "x1"},
      {"--remove", "1", "--json"},
      {"--yes"},
      {"--remove", "1", "--search", "x"},
      {"--html", "--json"},
      {"--html="},
      {"--export"},
      {"--export", "ini"},
      {"--export=csv", "--html"},
  };
  for (const auto& arguments : refused) {
    const ParsedListArguments parsed = ParseListArguments(arguments);
    EXPECT_FALSE(parsed.options) << arguments[0];
    EXPECT_NE(parsed.error, "");
  }
  // The word after --search is taken as its text even when it looks like an option, so --json here
  // is searched for and does not select a mode.
  const ParsedListArguments parsed =
      ParseListArguments({"--search", "--json", "C:\\X.CFG"});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(*parsed.options->search, "--json");
  EXPECT_EQ(parsed.options->configPath, "C:\\X.CFG");
  const ParsedListArguments removal =
      ParseListArguments({"--remove", "7", "3", "7", "12", "B.CFG", "--yes"});
  ASSERT_TRUE(removal.options);
  // The numbers come out sorted and without repeats: 7 3 7 12 becomes 3 7 12. The first word that
  // is not a number ends the list and is read as the configuration path.
  EXPECT_EQ(removal.options->numbers, (std::vector<int>{3, 7, 12}));
  EXPECT_EQ(removal.options->configPath, "B.CFG");
  EXPECT_TRUE(removal.options->yes);
  // The word after --html is its page only when named as a page is: a page
  // never goes over the configuration.
  const std::pair<std::vector<std::string_view>,
                  std::pair<std::optional<std::string>, std::string>>
      pages[] = {
          {{"--html"}, {std::nullopt, "SGPT.CFG"}},
          {{"--html", "B.CFG"}, {std::nullopt, "B.CFG"}},
          {{"--html", "/srv/www/bbs.HTML", "B.CFG"}, {"/srv/www/bbs.HTML", "B.CFG"}},
          {{"--html", "list.htm"}, {"list.htm", "SGPT.CFG"}},
          {{"--html", "-", "B.CFG"}, {std::nullopt, "B.CFG"}},
          {{"--html=B.CFG"}, {"B.CFG", "SGPT.CFG"}},
      };
  // The first of each expected pair is the page path, empty for standard output, and the second is
  // the configuration path. A name joined with = is taken as the page whatever its ending, as
  // B.CFG shows.
  for (const auto& [arguments, expected] : pages) {
    const ParsedListArguments page = ParseListArguments(arguments);
    ASSERT_TRUE(page.options) << arguments[1];
    EXPECT_EQ(page.options->mode, ListOptions::Mode::kHtml);
    EXPECT_EQ(page.options->pagePath, expected.first);
    EXPECT_EQ(page.options->configPath, expected.second);
  }
}

TEST(SgptList, ThePageHoldsTheListingsASearchShowsUnderTheBoardsName) {
  FakeListHost host;
  host.boardName = "Joe's BBS";
  host.Save(SampleListing("Night Owl"));
  host.Save(SampleListing("Dusk <Till> Dawn"));
  host.Save(SampleListing("The OWL's Nest"));
  // The expected page is built with the same renderer, name and time as the run, so this test pins
  // which listings appear, their order, numbers and count, but not the markup itself.
  const ListingPage page("Joe's BBS", host.Now());
  RunResult run = RunWith(host, {"--html", "www/bbs.html", "--search", "owl"});
  EXPECT_EQ(run.status, 0);
  // A page sent to a file leaves standard output empty.
  EXPECT_EQ(run.out, "");
  auto entry = [&](int number, const char* name) {
    return page.Listing(
        {.number = number,
         .ansi = FoundEntry{.listing = ShownListing(SampleListing(name))}});
  };
  // The closing part is given the number of listings shown, 2 of the 3 saved, while the entries
  // keep numbers 1 and 3.
  EXPECT_EQ(host.made["www/bbs.html"], page.Opening() + entry(1, "Night Owl") +
                                           entry(3, "The OWL's Nest") + page.Closing(2));
  run = RunWith(host, {"--html"});
  EXPECT_EQ(run.out, page.Opening() + entry(1, "Night Owl") +
                         entry(2, "Dusk <Till> Dawn") + entry(3, "The OWL's Nest") +
                         page.Closing(3));
}

// Three listings: one with a telnet address for node 1, one with telephone
// numbers alone, one with an SSH address for node 2.
void SaveBoardsWithAddresses(FakeListHost& host) {
  BulletinListing owl = SampleListing("Night Owl");
  // An explicit port, to show it is carried through; the SSH address below gives none, and the
  // export fills in 22.
  owl.phoneNode1 = "bbs.example.org:2323";
  host.Save(owl);
  host.Save(SampleListing("Dusk Till Dawn"));
  BulletinListing nest = SampleListing("The Owl's Nest");
  nest.phoneNode2 = "ssh://nest.example.org";
  host.Save(nest);
}

TEST(SgptList, ExportsTheListingsForDialersAndSpreadsheets) {
  FakeListHost host;
  SaveBoardsWithAddresses(host);
  RunResult run = RunWith(host, {"--export", "syncterm"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      "[Night Owl]\n\tAddress=bbs.example.org\n\tPort=2323\n\tConnectionType=Telnet\n\n"
      "[The Owl's "
      "Nest]\n\tAddress=nest.example.org\n\tPort=22\n\tConnectionType=SSH\n\n");
  // The count goes to the error stream so that standard output holds nothing but the dialing
  // directory, and leaving a listing out does not change the status from 0.
  EXPECT_EQ(
      run.err,
      "sgptlist: 2 listings in the dialing directory; 1 listing left out: 1 gives only "
      "telephone numbers\n");
  run = RunWith(host, {"--export=syncterm", "--search", "nest"});
  // Only listings the search found are counted, so Dusk Till Dawn is not mentioned as left out.
  EXPECT_EQ(run.err, "sgptlist: 1 listing in the dialing directory\n");
  run = RunWith(host, {"--export", "csv", "--search", "dusk"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // CSV keeps a listing that has telephone numbers alone. The location is quoted because it holds
  // a comma, lines end in CR LF, speeds have no thousands separator, and the number stays 2
  // although it is the only row.
  EXPECT_EQ(run.out,
            "number,boardName,location,hours,phoneNode1,phoneNode2,sysopName,comment1,"
            "comment2,software,lowestBaud,highestBaud,note\r\n"
            "2,Dusk Till Dawn,\"Eastvale, ST\",24 hours,555-0100,555-0101,Sam Sysop,"
            "Files and doors,Since 1989,Wildcat,2400,19200,\r\n");
}

TEST(SgptList, AProbeMarksEveryListingWithAnAddressInTheTableTheJsonAndThePage) {
  FakeListHost host;
  SaveBoardsWithAddresses(host);
  ProbeResult up{.state = ProbeResult::State::kAnswering,
                 .connectTime = std::chrono::milliseconds(4),
                 .firstBytesTime = std::chrono::milliseconds(8),
                 .telnetNegotiated = true};
  ProbeResult refused{.state = ProbeResult::State::kRefusing};
  // Only listings 1 and 3 have an address, so the first answer belongs to Night Owl and the second
  // to The Owl's Nest.
  host.prober.probed = {up, refused};

  RunResult run = RunWith(host, {"--probe", "--probe-timeout", "2.5"});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(host.prober.asked.size(), 2u);
  EXPECT_EQ(host.prober.asked[0].host, "bbs.example.org");
  EXPECT_EQ(host.prober.asked[0].port, 2323);
  EXPECT_FALSE(host.prober.asked[0].ssh);
  EXPECT_EQ(host.prober.asked[1].host, "nest.example.org");
  EXPECT_TRUE(host.prober.asked[1].ssh);
  // The timeout is typed in seconds and may have a fraction: 2.5 becomes 2500 ms.
  EXPECT_EQ(host.prober.askedLimits.perBoard, std::chrono::milliseconds(2500));
  std::istringstream lines(run.out);
  std::vector<std::string> table;
  for (std::string line; std::getline(lines, line);) table.push_back(line);
  // The heading, three listings and the probe summary.
  ASSERT_EQ(table.size(), 5u);
  // The time shown is the connection plus the wait for the first bytes: 4 + 8 = 12 ms.
  EXPECT_TRUE(table[1].ends_with("  up 12 ms")) << table[1];
  // A listing that was not probed ends with its speeds and carries no mark.
  EXPECT_TRUE(table[2].ends_with("2,400 to 19,200")) << table[2];
  EXPECT_TRUE(table[3].ends_with("  refused")) << table[3];
  EXPECT_EQ(table[4], "Probed 2027-01-04 03:15: 2 boards, 1 answering, 1 refusing");

  // The search matches both boards that have an address, so the canned answers still line up with
  // them.
  run = RunWith(host, {"--probe", "--json", "--search", "owl"});
  EXPECT_NE(
      run.out.find("\"highestBaud\": 19200, \"probe\": {\"state\": \"answering\", "
                   "\"connectMs\": 4, \"firstBytesMs\": 8, \"telnetNegotiated\": true, "
                   "\"detail\": \"\", \"probedAt\": \"2027-01-04 03:15\"}}"),
      std::string::npos)
      << run.out;
  // A refused board has no connectMs or firstBytesMs, as there was no connection to time.
  EXPECT_NE(run.out.find("\"probe\": {\"state\": \"refusing\", \"detail\": \"\", "
                         "\"probedAt\": \"2027-01-04 03:15\"}}"),
            std::string::npos)
      << run.out;
  run = RunWith(host, {"--probe", "--json", "--search", "dusk"});
  // The key stays, with null, when a probe was asked for but the listing has no address to try.
  EXPECT_NE(run.out.find("\"probe\": null}"), std::string::npos) << run.out;

  run = RunWith(host, {"--probe", "--html"});
  // The page gives the sum, 12 ms, and the 4 ms connection time separately.
  EXPECT_NE(
      run.out.find("<div class=\"m u\">\u25CF answering in 12 ms (connected in 4 ms, "
                   "telnet, negotiated); probed 2027-01-04 03:15</div>\n"),
      std::string::npos);
  EXPECT_NE(run.out.find("<div class=\"m d\">\u2715 refusing connections; probed "
                         "2027-01-04 03:15</div>\n"),
            std::string::npos);
  // A probe cannot be combined with the check, and a timeout must be a number above zero.
  EXPECT_FALSE(ParseListArguments({"--probe", "--check"}).options);
  EXPECT_FALSE(ParseListArguments({"--probe-timeout", "0"}).options);
  EXPECT_FALSE(ParseListArguments({"--probe-timeout", "x"}).options);
}

}  // namespace
}  // namespace sgpt
