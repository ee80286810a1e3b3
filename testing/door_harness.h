#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "platform/linux/files/bulletin_files_posix.h"
#include "platform/linux/files/dos_files_posix.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/text_screen.h"
#include "services/caller_terminal_channel.h"
#include "testing/fake_clock.h"
#include "testing/fake_command_shell.h"
#include "testing/fake_hang_up.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_serial_line.h"
#include "testing/fake_view.h"
#include "testing/fake_wait.h"
#include "testing/temp_dir.h"

namespace sgpt {

// The host's settings that name an ANSI-BBS terminal on code page 437, so
// that the caller is asked nothing: the door's stream is then the screens'
// alone.
inline CallerTerminalSettings GivenAnsiBbsSettings() {
  return {"ansi-bbs", CallerTerminal::Charset::kCp437};
}

// One door on fakes: a scratch directory as its current directory (and as the
// drive root), a scripted keyboard, a caller on a fake line with CTS and
// carrier on, and a clock that moves a second whenever the door waits.
class DoorHarness {
 public:
  explicit DoorHarness(CallerTerminalSettings terminalSettings = GivenAnsiBbsSettings());

  // Each wait lets a second pass; a door that waits this often is taken as
  // hung, and the test fails instead of spinning.
  static constexpr int kMostWaits = 100000;

  // Runs the door with these arguments to its end; returns the exit status.
  int Run(std::string_view arguments, std::string_view dropFilePath = "");

  // Writes SGPT.CFG (eight lines and the closing empty line) and a drop file.
  void WriteConfig(const std::vector<std::string>& lines,
                   std::string_view name = "SGPT.CFG");
  // A DOOR.SYS of 52 lines with the given port, rate, graphics and page
  // length, CR LF line ends.
  static std::string DoorSys(std::string_view port, std::string_view graphics = "GR",
                             std::string_view pageLength = "24",
                             std::string_view minutes = "30");
  // A caller at the console from a COM0: DOOR.SYS, with these bulletin paths
  // and a BULL directory for them.
  void SetUpConsoleCaller(std::string_view ansiPath, std::string_view asciiPath);
  // The keys of a visit that enters a single-line listing of "Night Owl" and
  // saves it.
  void TypeSingleLineVisit();
  // A remote caller on COM1 with these drop-file settings.
  void SetUpRemoteCaller(std::string_view graphics = "GR",
                         std::string_view pageLength = "24",
                         std::string_view minutes = "30");

  // A prompt in bright white with the echo in light green, then ReadLine.
  void Ask(std::string_view prompt);
  // Ask at a prompt that must end the visit; how it ended.
  ExitStatus AskUntilExit(std::string_view prompt);

  // What the caller has received once the door has sent what it gathered,
  // as it does before every wait: for a test that calls a routine and looks
  // at the line before the door waits again.
  std::string& Sent();

  // A local screen row, trailing blanks removed.
  std::string Row(int row) const;
  // The non-blank rows of the text area, in order.
  std::vector<std::string> TextAreaLines() const;

  TempDir dir;
  TextScreen screen;
  FakeView view;
  FakeKeyboard keyboard;
  FakeClock clock;
  HostDosFiles files;
  HostBulletinFiles bulletins;
  FakeSerialChannel line;
  // The door's channel on `line`: the caller's terminal decided, as the line
  // opens, from its hint and the settings given to the harness.
  CallerTerminalChannel callerLine;
  FakeIoPorts ports;
  MemoryBiosDataArea bios;
  FakeWait wait;
  FakeCommandShell shell;
  FakeHangUp hangUp;
  Platform platform;
  Door door;
};

// The bytes a caller receives, spelled the way the door's screens are
// described: colours, cursor placing, line ends and screen clearing.
struct CallerStream {
  bool colour = true;

  std::string Colour(std::string_view sgr) const;  // "1;37;40" -> ESC [1;37;40m
  std::string Red() const { return Colour("0;31;40"); }
  std::string White() const { return Colour("0;37;40"); }
  std::string LightBlue() const { return Colour("1;34;40"); }
  std::string LightGreen() const { return Colour("1;32;40"); }
  std::string LightRed() const { return Colour("1;31;40"); }
  std::string Yellow() const { return Colour("1;33;40"); }
  std::string BrightWhite() const { return Colour("1;37;40"); }
  // The ordinary cursor placing: nothing for a monochrome caller.
  std::string Place(int row, int column) const;
  // The fixed form, sent to every caller.
  static std::string PlaceFixed(int row, int column);
  // Form feed through Emit, then the status bar's line of yellow blanks.
  std::string Clear() const;
  std::string PressEnter() const;
};

inline constexpr const char* kCrLf = "\r\n";

// The status with which `run` ended the visit; when it returned instead, a
// test failure and kReturnedToBbs.
ExitStatus ExitStatusOf(const std::function<void()>& run);

}  // namespace sgpt
