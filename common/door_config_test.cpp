#include "common/door_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/files/dos_files_posix.h"
#include "platform/pc/dos_error.h"
#include "testing/error_code_of.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

using Fields = std::vector<std::string>;

Fields FieldsOf(const DoorConfig& c) {
  return {c.bbsType,       c.bbsName,      c.sysopFirstName,
          c.sysopLastName, c.dropFilePath, c.lockedBaud};
}

// Wildcat 1.x board, locked at 19200, bulletin path typed with a trailing
// backslash.
const DoorConfig kWildcatConfig = {"1",     "The Dragon's Lair",    "Sam",
                                   "Jones", "C:\\WC\\CALLINFO.BBS", "19200"};
const BulletinPaths kWildcatBulletins = {"C:\\WC\\BULL\\\\BULLET7.SCR",
                                         "C:\\WC\\BULL\\\\BULLET7.BBS"};
const char kWildcatFile[] =
    "1\r\n"
    "The Dragon's Lair\r\n"
    "Sam\r\n"
    "Jones\r\n"
    "C:\\WC\\CALLINFO.BBS\r\n"
    "19200\r\n"
    "C:\\WC\\BULL\\\\BULLET7.SCR\r\n"
    "C:\\WC\\BULL\\\\BULLET7.BBS\r\n"
    "\r\n";

class DoorConfigTest : public ::testing::Test {
 protected:
  DoorConfigTest() : files_(dir_.path(), dir_.PathOf("door")) { dir_.MakeDir("door"); }

  TempDir dir_;
  HostDosFiles files_;
};

TEST_F(DoorConfigTest, WritesEightLinesAndAnEmptyOne) {
  EXPECT_EQ(DoorConfigText(kWildcatConfig, kWildcatBulletins), kWildcatFile);

  dir_.WriteFile("door/sgpt.cfg", std::string(500, 'x'));  // an older, longer file
  WriteDoorConfig(files_, kWildcatConfig, kWildcatBulletins);
  EXPECT_EQ(dir_.ReadFile("door/sgpt.cfg"), kWildcatFile);
}

// Records the calls, to show that the file is written once and whole.
class RecordingFiles : public DosFiles {
 public:
  std::unique_ptr<LineReader> OpenForReading(std::string_view) override {
    throw DosError(53, "not recorded");
  }
  void CreateOrReplace(std::string_view path, std::string_view bytes) override {
    calls.push_back("create " + std::string(path) + " " + std::string(bytes));
  }
  void Append(std::string_view path, std::string_view bytes) override {
    calls.push_back("append " + std::string(path) + " " + std::string(bytes));
  }
  std::vector<std::string> calls;
};

TEST(WriteDoorConfigTest, WritesTheWholeFileInOneCall) {
  RecordingFiles files;
  DoorConfig config = {"2", "B", "C", "D", "C:\\\\DOOR.SYS", "NO"};
  WriteDoorConfig(files, config, {"E.SCR", "E.BBS"});
  EXPECT_EQ(files.calls, std::vector<std::string>{
                             "create SGPT.CFG 2\r\nB\r\nC\r\nD\r\nC:\\\\DOOR.SYS\r\n"
                             "NO\r\nE.SCR\r\nE.BBS\r\n\r\n"});
}

TEST_F(DoorConfigTest, ReadsBackWhatTheSetupProgramWrites) {
  WriteDoorConfig(files_, kWildcatConfig, kWildcatBulletins);
  EXPECT_EQ(FieldsOf(ReadDoorConfig(files_, "SGPT.CFG")), FieldsOf(kWildcatConfig));
  BulletinPaths paths = ReadBulletinPaths(files_);
  EXPECT_EQ(paths.bulletinAnsiPath, kWildcatBulletins.bulletinAnsiPath);
  EXPECT_EQ(paths.bulletinAsciiPath, kWildcatBulletins.bulletinAsciiPath);
}

TEST_F(DoorConfigTest, TakesEachLineWholeAsItsValue) {
  // A quoted name with a comma, an empty locked rate, a hand-added remark on
  // line 5, LF-only line ends from a Linux editor, and junk after line 8.
  dir_.WriteFile("door/SGPT.CFG",
                 "2\n\"Bits, Bytes & Baud\"\n Al \nde la Cruz\n"
                 "C:\\BBS\\DOOR.SYS ; node 1\n\nC:\\B\\NEWS.SCR\nC:\\B\\NEWS.BBS\n"
                 "\njunk\r\nmore junk");
  EXPECT_EQ(FieldsOf(ReadDoorConfig(files_, "C:\\DOOR\\SGPT.CFG")),
            (Fields{"2", "\"Bits, Bytes & Baud\"", " Al ", "de la Cruz",
                    "C:\\BBS\\DOOR.SYS ; node 1", ""}));
  BulletinPaths paths = ReadBulletinPaths(files_);
  EXPECT_EQ(paths.bulletinAnsiPath, "C:\\B\\NEWS.SCR");
  EXPECT_EQ(paths.bulletinAsciiPath, "C:\\B\\NEWS.BBS");
}

// An overlong board name keeps its first bytes; the drop file and the
// bulletins are still read from their own lines.
TEST_F(DoorConfigTest, AnOverlongLineMovesNoLaterValue) {
  std::string file = kWildcatFile;
  file.insert(file.find("The Dragon's Lair") + 17, std::string(kMaxLineBytes, '!'));
  dir_.WriteFile("door/SGPT.CFG", file);
  DoorConfig expected = kWildcatConfig;
  expected.bbsName =
      ("The Dragon's Lair" + std::string(kMaxLineBytes, '!')).substr(0, kMaxLineBytes);
  EXPECT_EQ(FieldsOf(ReadDoorConfig(files_, "SGPT.CFG")), FieldsOf(expected));
  BulletinPaths paths = ReadBulletinPaths(files_);
  EXPECT_EQ(paths.bulletinAnsiPath, kWildcatBulletins.bulletinAnsiPath);
  EXPECT_EQ(paths.bulletinAsciiPath, kWildcatBulletins.bulletinAsciiPath);
}

TEST_F(DoorConfigTest, ShortFilesEndInInputPastEndOfFile) {
  struct Case {
    const char* bytes;
    int configCode;     // ReadDoorConfig
    int bulletinsCode;  // ReadBulletinPaths
  } cases[] = {
      {"", error_code::kInputPastEnd, error_code::kInputPastEnd},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n", error_code::kInputPastEnd, error_code::kInputPastEnd},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6", 0, error_code::kInputPastEnd},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", 0, error_code::kInputPastEnd},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", 0, 0},
      // Ctrl-Z ends a DOS text file, whatever follows it.
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\x1a"
       "7\r\n8\r\n",
       0, error_code::kInputPastEnd},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("door/SGPT.CFG", c.bytes);
    EXPECT_EQ(ErrorCodeOf([&] { ReadDoorConfig(files_, "SGPT.CFG"); }), c.configCode)
        << c.bytes;
    EXPECT_EQ(ErrorCodeOf([&] { ReadBulletinPaths(files_); }), c.bulletinsCode)
        << c.bytes;
  }
}

TEST_F(DoorConfigTest, BulletinPathsComeFromSgptCfgInTheCurrentDirectoryOnly) {
  EXPECT_EQ(ErrorCodeOf([&] { ReadDoorConfig(files_, "SGPT.CFG"); }),
            error_code::kFileNotFound);

  // The door was started with another file: it serves start-up, but the
  // bulletin paths are still looked for in SGPT.CFG.
  dir_.WriteFile("other/NODE2.CFG", kWildcatFile);
  EXPECT_EQ(FieldsOf(ReadDoorConfig(files_, "C:\\OTHER\\NODE2.CFG")),
            FieldsOf(kWildcatConfig));
  EXPECT_EQ(ErrorCodeOf([&] { ReadBulletinPaths(files_); }), error_code::kFileNotFound);

  dir_.WriteFile("sgpt.cfg", kWildcatFile);  // at the drive root: not the current one
  EXPECT_EQ(ErrorCodeOf([&] { ReadBulletinPaths(files_); }), error_code::kFileNotFound);
}

}  // namespace
}  // namespace sgpt
