/*
 * Feeds drop files of the three formats through the reader and compares all 81 places of the
 * result, so a value that lands in a wrong place shows as well as a missing one. Most tests write
 * a file into a temporary directory and read it back by its DOS path, which covers path lookup,
 * line ends and format choice together. The last three call the CALLINFO.BBS rearrangement
 * directly on lines set in memory.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/linux/files/dos_files_posix.h"
#include "platform/pc/dos_error.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

using Lines = std::vector<std::string>;

// Turns the places into a vector that can be compared and printed whole. Places count from 1 and
// the vector from 0, so place 20 is found at index 19.
Lines PlacesOf(const CallerInfo& info) {
  Lines places;
  for (int line = 1; line <= CallerInfo::kPlaces; ++line) places.push_back(info[line]);
  return places;
}

// All 81 places: `first` from place 1 on, the rest empty.
Lines Places(Lines first) {
  // New elements are empty strings, as are the places of lines a drop file lacks.
  first.resize(CallerInfo::kPlaces);
  return first;
}

std::string Join(const Lines& lines, std::string_view lineEnd) {
  std::string bytes;
  // The last line gets its line end too.
  for (const std::string& line : lines) bytes += line + std::string(lineEnd);
  return bytes;
}

// A DOOR.SYS as a Linux board writes it for a remote caller.
const Lines kDoorSys = {
    "COM1:",
    "14400",
    "8",
    "1",
    "38400",
    "Y",
    "Y",
    "Y",
    "Y",
    "JOHN Q CALLER",
    "AUSTIN, TX",
    "512 555-1212",
    "512 555-1213",
    "SECRET",
    "30",
    "117",
    "03/14/94",
    "2820",
    "47",
    "GR",
    "24",
    "N",
    "1,2,3",
    "1",
    "12/31/99",
    "42",
    "Z",
    "12",
    "34",
    "0",
    "9999",
    "07/04/70",
    "C:\\WC\\",
    "C:\\WC\\GEN\\",
    "SAM JONES",
    "JQC",
    "00:00",
    "Y",
    "N",
    "Y",
    "7",
    "0",
    "03/14/94",
    "14:22",
    "09:10",
    "0",
    "0",
    "120",
    "3400",
    "Likes doors",
    "5",
    "17",
};

// A CALLINFO.BBS as Wildcat 2.x writes it.
const Lines kCallInfo = {
    "JOHN Q CALLER",
    "0",
    "AUSTIN, TX",
    "30",
    "47",
    "COLOR",
    "SECRET",
    "42",
    "2820",
    "14:22",
    "14:22 03/14/94",
    "1,2,3",
    "0",
    "0",
    "0",
    "0",
    "512 555-1212",
    "03/14/94",
    "EXPERT",
    "Z",
    "03/10/94",
    "117",
    "24",
    "1234",
    "12",
    "34",
    "8",
    "REMOTE",
    "COM2",
    "07/04/70",
    "19200",
    "Y",
    "CONNECT 2400/ARQ",
    "03/14/94 14:22",
    "1",
    "3",
};

// kCallInfo in DOOR.SYS numbering.
const Lines kCallInfoRearranged = {
    "COM2:",
    "2400",
    "8",
    "",
    "",
    "GR",
    "",
    "",
    "",
    "JOHN Q CALLER",
    "AUSTIN, TX",
    "512 555-1212",
    "",
    "SECRET",
    "30",
    "117",
    "03/14/94",
    "",
    "47",
    "GR",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "12",
    "34",
    "",
    "",
    "07/04/70",
    "CONNECT 2400/ARQ",
    "03/14/94 14:22",
    "1",
    "3",
};

class DropFileTest : public ::testing::Test {
 protected:
  // The first path is the root that drive paths such as C:\BBS are looked up under; the second is
  // the current directory, where a bare DROP.TXT is found. The "door" directory is made only in
  // the body, after files_ has been given its path.
  DropFileTest() : files_(dir_.path(), dir_.PathOf("door")) { dir_.MakeDir("door"); }

  // Must stay declared before files_, whose initializer uses it: members are built in the order of
  // their declaration.
  TempDir dir_;
  HostDosFiles files_;
};

TEST_F(DropFileTest, ReadsALowerCaseDoorSysWithLfLineEndsAsWritten) {
  dir_.WriteFile("bbs/node1/door.sys", Join(kDoorSys, "\n"));
  // Only the exact text "1" selects the CALLINFO.BBS format, so "01" and an empty type still leave
  // the lines as they are.
  for (const char* bbsType : {"2", "", "01", "3"}) {
    CallerInfo info = ReadDropFile(files_, "C:\\BBS\\NODE1\\DOOR.SYS", bbsType);
    EXPECT_EQ(PlacesOf(info), Places(kDoorSys)) << "type " << bbsType;
  }
}

TEST_F(DropFileTest, RearrangesACallInfoBbsIntoDoorSysNumbering) {
  dir_.WriteFile("wc/CALLINFO.BBS", Join(kCallInfo, "\r\n"));
  CallerInfo info = ReadDropFile(files_, "C:\\WC\\CALLINFO.BBS", "1");
  EXPECT_EQ(PlacesOf(info), Places(kCallInfoRearranged));
}

TEST_F(DropFileTest, LeavesMissingLinesEmpty) {
  struct Case {
    std::string bytes;
    const char* bbsType;
    Lines places;
  } cases[] = {
      {"", "2", {}},
      {"COM0:\r\n0\r\n8", "2", {"COM0:", "0", "8"}},
      // An empty rate code counts as code 0.
      {"", "1", {":", "2400"}},
      {"SYSOP\r\n5\r\nHERE\r\n100\r\n999\r\n",
       "1",
       {":",    "5", "", "", "",    "", "", "", "",    "SYSOP",
        "HERE", "",  "", "", "100", "", "", "", "999", ""}},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("door/DROP.TXT", c.bytes);
    EXPECT_EQ(PlacesOf(ReadDropFile(files_, "DROP.TXT", c.bbsType)), Places(c.places))
        << c.bytes;
  }
}

TEST_F(DropFileTest, KeepsTheFirst81LinesOfALongerFile) {
  Lines lines;
  // Each line carries its own number, so a moved line shows where it came from. "L1" is neither a
  // comm type nor a port, so type "2" changes nothing.
  for (int i = 1; i <= 90; ++i) lines.push_back("L" + std::to_string(i));
  dir_.WriteFile("door/DOOR.SYS", Join(lines, "\r\n"));
  Lines first81(lines.begin(), lines.begin() + 81);
  EXPECT_EQ(PlacesOf(ReadDropFile(files_, "DOOR.SYS", "2")), first81);

  // A CALLINFO.BBS keeps its lines from 33 on in their places.
  Lines rearranged = PlacesOf(ReadDropFile(files_, "DOOR.SYS", "1"));
  EXPECT_EQ(rearranged[0], "L29:");
  // Index 32 is place 33, the first place past every target of the rearrangement.
  EXPECT_EQ(Lines(rearranged.begin() + 32, rearranged.end()),
            Lines(first81.begin() + 32, first81.end()));
}

// A line longer than a line may be keeps its first bytes and its place; no
// later line moves (a caller's name of 4,097 bytes once put the password
// where the F2 screen shows the security level).
TEST_F(DropFileTest, AnOverlongLineKeepsItsPlaceAndMovesNoOther) {
  // Exactly as long as a line may be. The file gets two bytes more, so the expected value shows
  // both that the line is cut and where.
  const std::string kept(kMaxLineBytes, 'N');
  struct Case {
    const char* bbsType;
    Lines lines;
    size_t longLine;  // from 0
    Lines places;
    size_t longPlace;
  } cases[] = {
      {"2", kDoorSys, 9, kDoorSys, 9},               // the caller's name
      {"1", kCallInfo, 2, kCallInfoRearranged, 10},  // the location
  };
  for (const Case& c : cases) {
    Lines lines = c.lines;
    lines[c.longLine] = kept + "NN";
    Lines places = c.places;
    places[c.longPlace] = kept;
    dir_.WriteFile("door/DROP.TXT", Join(lines, "\r\n"));
    EXPECT_EQ(PlacesOf(ReadDropFile(files_, "DROP.TXT", c.bbsType)), Places(places))
        << "type " << c.bbsType;
  }
}

TEST_F(DropFileTest, AMissingFileOrDirectoryIsReported) {
  try {
    ReadDropFile(files_, "C:\\WC\\CALLINFO.BBS", "1");
    // Reached only when nothing was thrown; without it a read that succeeded would pass the test
    // unnoticed.
    FAIL() << "no error";
  } catch (const DosError& error) {
    EXPECT_EQ(error.code(), error_code::kPathNotFound);
  }
  // With the directory there, the same path now fails at the file, so the error changes from path
  // not found to file not found.
  dir_.MakeDir("wc");
  try {
    ReadDropFile(files_, "C:\\WC\\CALLINFO.BBS", "1");
    FAIL() << "no error";
  } catch (const DosError& error) {
    EXPECT_EQ(error.code(), error_code::kFileNotFound);
  }
}

// All 81 places empty but those given.
Lines PlacesWith(std::map<int, std::string> given) {
  Lines places(CallerInfo::kPlaces);
  // A place outside 1 to 81 throws from at() and so fails the test instead of being lost.
  for (const auto& [place, value] : given) places.at(place - 1) = value;
  return places;
}

TEST_F(DropFileTest, ReadsDoor32SysOfThreeHostsIntoDoorSysNumbering) {
  struct Case {
    const char* hostPath;  // where the host writes it
    const char* dosPath;   // what SGPT.CFG line 5 says
    const char* lineEnd;
    Lines lines;
    Lines places;
  } cases[] = {
      // A telnet node: upper-case name, CR LF, ANSI.
      {"bbs/node3/DOOR32.SYS",
       "C:\\BBS\\NODE3\\DOOR32.SYS",
       "\r\n",
       {"2", "7", "115200", "Lantern BBS 1.12", "42", "John Q Caller", "Jaycee", "30",
        "47", "1", "3"},
       PlacesWith({{1, "COM1:"},
                   {2, "115200"},
                   {3, "8"},
                   {4, "3"},
                   {10, "John Q Caller"},
                   {15, "30"},
                   {19, "47"},
                   {20, "GR"},
                   {26, "42"},
                   {36, "Jaycee"}})},
      // A console caller: lower-case name, LF only, plain ASCII.
      {"door/door32.sys",
       "DOOR32.SYS",
       "\n",
       {"0", "0", "0", "Hearth 0.9/Linux", "1", "Sysop Sam", "Sam", "255", "999", "0",
        "1"},
       PlacesWith({{1, "COM0:"},
                   {2, "0"},
                   {3, "8"},
                   {4, "1"},
                   {10, "Sysop Sam"},
                   {15, "255"},
                   {19, "999"},
                   {20, "NG"},
                   {26, "1"},
                   {36, "Sam"}})},
      // A dial-up node on a serial line, with a trailing blank line and a
      // line more than DOOR32.SYS has.
      {"door/Door32.Sys",
       "door32.SYS",
       "\n",
       {"1", "4", "2400", "Old Mill 2.0", "7", "Ann Other", "annie", "10", "15", "4", "2",
        "", "extra"},
       PlacesWith({{1, "COM1:"},
                   {2, "2400"},
                   {3, "8"},
                   {4, "2"},
                   {10, "Ann Other"},
                   {15, "10"},
                   {19, "15"},
                   {20, "GR"},
                   {26, "7"},
                   {36, "annie"}})},
  };
  for (const Case& c : cases) {
    dir_.WriteFile(c.hostPath, Join(c.lines, c.lineEnd));
    // The file name decides before the type is looked at, so type "1" must not turn these files
    // into a CALLINFO.BBS.
    for (const char* bbsType : {"1", "2"}) {
      DropFile dropFile = ReadDropFileAndChannel(files_, c.dosPath, bbsType);
      EXPECT_EQ(PlacesOf(dropFile.callerInfo), c.places)
          << c.hostPath << " type " << bbsType;
      // Stops the test here, because the next lines dereference the optional.
      ASSERT_TRUE(dropFile.door32.has_value()) << c.hostPath;
      EXPECT_EQ(dropFile.door32->commType, c.lines[0]);
      EXPECT_EQ(dropFile.door32->handle, c.lines[1]);
    }
  }
}

TEST_F(DropFileTest, Door32CommTypeAndEmulationOfAnyValue) {
  struct Case {
    const char* commType;
    const char* emulation;
    // Comm types are compared as text, so " 2" and "02" name no port although both would read as
    // the number 2.
    const char* port;
    // The emulation is read as a number: "00" is 0, and "x" or an empty line counts as 0, so each
    // of them gives "NG".
    const char* graphics;
  } cases[] = {
      {"0", "1", "COM0:", "GR"}, {"1", "2", "COM1:", "GR"}, {"2", "3", "COM1:", "GR"},
      {"2", "4", "COM1:", "GR"}, {"3", "0", "", "NG"},      {"", "", "", "NG"},
      {" 2", "x", "", "NG"},     {"02", "00", "", "NG"},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("door/DOOR32.SYS", std::string(c.commType) +
                                          "\r\n5\r\n\r\n\r\n\r\n\r\n\r\n" + "\r\n\r\n" +
                                          c.emulation + "\r\n");
    CallerInfo info = ReadDropFile(files_, "DOOR32.SYS", "2");
    EXPECT_EQ(info[1], c.port) << c.commType;
    EXPECT_EQ(info[20], c.graphics) << c.emulation;
  }
  // An empty DOOR32.SYS names no port and no emulation.
  dir_.WriteFile("door/DOOR32.SYS", "");
  DropFile empty = ReadDropFileAndChannel(files_, "DOOR32.SYS", "2");
  // The data bits are set whatever the file holds, and a missing emulation counts as 0, so these
  // two places are filled even for an empty file.
  EXPECT_EQ(PlacesOf(empty.callerInfo), PlacesWith({{3, "8"}, {20, "NG"}}));
  EXPECT_EQ(empty.door32->handle, "");
}

// A board that names its DOOR32.SYS otherwise (node1.sys) has it read as one
// by its first two lines, unless SGPT.CFG says CALLINFO.BBS.
TEST_F(DropFileTest, ADoor32SysIsOneByNameOrByItsFirstTwoLines) {
  const Lines door32 = {"2", "7",  "38400", "Lantern", "42", "John",
                        "J", "30", "47",    "1",       "3"};
  CallerInfo raw;
  for (size_t i = 0; i < door32.size(); ++i) raw[static_cast<int>(i) + 1] = door32[i];
  // The expected places come from MapDoor32 itself: this test is about which files are recognised,
  // not about how they are mapped.
  const Lines mapped = PlacesOf(MapDoor32(raw));
  for (const char* name :
       {"NODE1.SYS", "node1.door32.sys", "DOOR32.SYS.BAK", "DOOR.SYS"}) {
    // None of these names is exactly DOOR32.SYS, so the content has to decide, even for a file
    // called DOOR.SYS.
    dir_.WriteFile(std::string("door/") + name, Join(door32, "\n"));
    DropFile dropFile = ReadDropFileAndChannel(files_, name, "2");
    EXPECT_EQ(PlacesOf(dropFile.callerInfo), mapped) << name;
    EXPECT_EQ(dropFile.format, DropFileFormat::kDoor32Sys) << name;
    ASSERT_TRUE(dropFile.door32.has_value()) << name;
    EXPECT_EQ(dropFile.door32->handle, "7");
    // The same bytes again: type "1" rules out the check by content, and no channel is handed
    // over.
    DropFile callInfo = ReadDropFileAndChannel(files_, name, "1");
    EXPECT_EQ(callInfo.format, DropFileFormat::kCallInfo) << name;
    EXPECT_FALSE(callInfo.door32.has_value()) << name;
  }
  for (const char* path :
       {"DOOR32.SYS", "C:DOOR32.SYS", "C:\\X\\door32.sys", "/x/Door32.sys"}) {
    // A backslash, a slash or a drive's colon each end the part before the name, so "C:DOOR32.SYS"
    // counts too.
    EXPECT_TRUE(IsDoor32Path(path)) << path;
  }
  // Only the last component counts; a directory of that name does not.
  EXPECT_FALSE(IsDoor32Path("C:\\DOOR32.SYS\\DOOR.SYS"));

  struct Case {
    const char* line1;
    const char* line2;
    // A handle may have one leading minus sign, but digits must follow: "-1" passes while "-" and
    // an empty line do not.
    bool door32;
  } cases[] = {
      {"0", "5", true},     {"1", "0", true},   {"2", "-1", true},
      {"2", "", false},     {"2", "x", false},  {"2", "-", false},
      {"3", "5", false},    {" 2", "5", false}, {"COM1:", "38400", false},
      {"COM1", "0", false}, {"", "", false},
  };
  for (const Case& c : cases) {
    CallerInfo lines;
    lines[1] = c.line1;
    lines[2] = c.line2;
    EXPECT_EQ(LooksLikeDoor32(lines), c.door32) << c.line1 << " / " << c.line2;
  }
}

// WWIV writes "COM1" on line 1; a DOOR.SYS port without its colon is the
// port with it. A CALLINFO.BBS port gets its colon as it always has.
TEST_F(DropFileTest, ADoorSysPortWithoutItsColonGetsIt) {
  struct Case {
    const char* line1;
    // The colon is added only after a capital "COM" followed by nothing but digits. "COM12" gets
    // it; "com1", "COM" and "COM1 " with its trailing blank stay as written.
    const char* port;
  } cases[] = {
      {"COM1", "COM1:"},   {"COM0", "COM0:"},  {"COM2", "COM2:"},
      {"COM12", "COM12:"}, {"COM1:", "COM1:"}, {"com1", "com1"},
      {"COM", "COM"},      {"COM1 ", "COM1 "}, {"COMX", "COMX"},
  };
  for (const Case& c : cases) {
    Lines lines = kDoorSys;
    lines[0] = c.line1;
    dir_.WriteFile("door/DOOR.SYS", Join(lines, "\n"));
    DropFile dropFile = ReadDropFileAndChannel(files_, "DOOR.SYS", "2");
    EXPECT_EQ(dropFile.format, DropFileFormat::kDoorSys);
    Lines expected = kDoorSys;
    expected[0] = c.port;
    EXPECT_EQ(PlacesOf(dropFile.callerInfo), Places(expected)) << c.line1;
  }
}

TEST(RearrangeCallInfoTest, ConvertsTheDisplayLine) {
  struct Case {
    const char* line6;
    const char* graphics;  // becomes line 20
    const char* left;      // stays on line 6
  } cases[] = {
      {"COLOR", "GR", "GR"},    {"MONO", "NG", "NG"},
      {"color", "", "color"},   {"Mono", "", "Mono"},
      {"COLOR ", "", "COLOR "}, {"GR", "", "GR"},
      {"NG", "", "NG"},         {"", "", ""},
  };
  for (const Case& c : cases) {
    CallerInfo info;
    info[6] = c.line6;
    // Shows that the graphics place is always overwritten: an unknown display value must leave it
    // empty, not with what it held before.
    info[20] = "stale";
    RearrangeCallInfo(info);
    EXPECT_EQ(info[20], c.graphics) << c.line6;
    EXPECT_EQ(info[6], c.left) << c.line6;
  }
}

TEST(RearrangeCallInfoTest, TurnsRateCodesIntoRates) {
  struct Case {
    // The code is compared as a number, so "  3", "4 " and "1.0" are known codes and "LOCAL"
    // counts as 0. A number that is no code, such as "0.5" or "38400", passes through as its
    // original text.
    const char* code;
    const char* rate;
  } cases[] = {
      {"0", "2400"},   {"1", "300"},    {"2", "1200"},     {"3", "9600"},
      {"4", "19200"},  {"5", "5"},      {"6", "6"},        {"7", "7"},
      {"  3", "9600"}, {"4 ", "19200"}, {"1.0", "300"},    {"0.5", "0.5"},
      {"-1", "-1"},    {"", "2400"},    {"LOCAL", "2400"}, {"38400", "38400"},
  };
  for (const Case& c : cases) {
    CallerInfo info;
    info[2] = c.code;
    RearrangeCallInfo(info);
    EXPECT_EQ(info[2], c.rate) << c.code;
  }
}

TEST(RearrangeCallInfoTest, AppendsAColonToThePort) {
  for (const char* port : {"COM0", "COM1", "COM2", "", "COM2:"}) {
    CallerInfo info;
    info[29] = port;
    RearrangeCallInfo(info);
    // The colon is added without looking at the text, so an empty port becomes ":" and "COM2:"
    // becomes "COM2::".
    EXPECT_EQ(info[1], std::string(port) + ":");
    EXPECT_EQ(info[29], "") << "line 26 moves there and is empty";
  }
}

}  // namespace
}  // namespace sgpt
