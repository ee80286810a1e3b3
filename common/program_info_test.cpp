#include "common/program_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace sgpt {
namespace {

DoorCommandLine Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "sgpt");
  return ParseDoorCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(DoorCommandLineTest, OptionsBeforeTheConfigurationFileAndTheRestAsItStands) {
  struct Case {
    std::vector<const char*> arguments;
    DoorCommandLine expected;
  } cases[] = {
      {{"SGPT.CFG"}, {"SGPT.CFG", "", std::nullopt}},
      {{"local"}, {"local", "", std::nullopt}},
      {{}, {"", "", std::nullopt}},
      {{"--drop-file", "/bbs/node2/door32.sys", "--line", "tcp:127.0.0.1:2323",
        "SGPT.CFG"},
       {"SGPT.CFG", "/bbs/node2/door32.sys", "tcp:127.0.0.1:2323"}},
      {{"--line=-", "--drop-file=C:\\BBS\\DOOR.SYS", "SGPT.CFG"},
       {"SGPT.CFG", "C:\\BBS\\DOOR.SYS", "-"}},
      // Only the front: later words are the configuration file's name, as
      // the whole text after the program name always was.
      {{"MY", "--line", "-"}, {"MY --line -", "", std::nullopt}},
      {{"", "SGPT.CFG"}, {" SGPT.CFG", "", std::nullopt}},
      // A board's placeholder left empty gives no option.
      {{"--drop-file", "", "--line", "", "SGPT.CFG"}, {"SGPT.CFG", "", std::nullopt}},
      // Without its value an option leaves nothing to name the file.
      {{"SGPT.CFG", "--drop-file"}, {"SGPT.CFG --drop-file", "", std::nullopt}},
      {{"--drop-file"}, {"", "", std::nullopt}},
      {{"--line-speed", "SGPT.CFG"}, {"--line-speed SGPT.CFG", "", std::nullopt}},
      // Each setting of the environment as an option, in the order given;
      // an empty one is not given.
      {{"--caller-term", "xterm", "--caller-charset=utf-8", "--telnet", "0",
        "--watch-dir", "/run/sgpt", "--com1", "-", "--com2=/dev/ttyUSB1", "--com0", "",
        "--line", "-", "SGPT.CFG"},
       {"SGPT.CFG",
        "",
        "-",
        {{"SGPT_CALLER_TERM", "xterm"},
         {"SGPT_CALLER_CHARSET", "utf-8"},
         {"SGPT_TELNET", "0"},
         {"SGPT_WATCH_DIR", "/run/sgpt"},
         {"SGPT_COM1", "-"},
         {"SGPT_COM2", "/dev/ttyUSB1"}}}},
      {{"--watch-dir", "/run/sgpt", "--watch", "1"},
       {"--watch 1", "", std::nullopt, {{"SGPT_WATCH_DIR", "/run/sgpt"}}}},
      {{"--com1", "-", "--com1", "/dev/ttyS3", "SGPT.CFG"},
       {"SGPT.CFG", "", std::nullopt, {{"SGPT_COM1", "-"}, {"SGPT_COM1", "/dev/ttyS3"}}}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string("[") + argument + "]";
    EXPECT_EQ(Parse(c.arguments), c.expected) << shown;
  }
}

}  // namespace
}  // namespace sgpt
