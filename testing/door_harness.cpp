#include "testing/door_harness.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace sgpt {

// Each part is built from earlier ones: files from dir, bulletins from files, callerLine from line
// and clock, platform from all of these and door from platform. Members are initialised in the
// order the class declares them, so that order must match.
DoorHarness::DoorHarness(CallerTerminalSettings terminalSettings)
    : files(dir.path(), dir.path()),
      bulletins(files),
      callerLine(line, std::move(terminalSettings), clock),
      platform{screen, view, keyboard, clock, files,  callerLine,
               ports,  bios, wait,     shell, hangUp, bulletins},
      door(platform) {
  // Each wait moves the clock on by one, so time passes for the door without the test really
  // waiting. The throw breaks a loop that would otherwise never end, as when the queued keys run
  // out.
  wait.onWait = [this] {
    if (wait.waits > kMostWaits) {
      // The door turns any exception into a run-time error, so the failure
      // is recorded here, where it is seen.
      ADD_FAILURE() << "the door waited for input forever";
      throw std::runtime_error("the door waited for input forever");
    }
    clock.Advance(1);
  };
  // Both ports start with clear-to-send and carrier detect raised, as with a caller connected; a
  // test can lower them afterwards.
  ports.registers[0x3FE] = uart::kCts | uart::kCarrierDetect;
  ports.registers[0x2FE] = uart::kCts | uart::kCarrierDetect;
}

int DoorHarness::Run(std::string_view arguments, std::string_view dropFilePath) {
  return door.Run(arguments, dropFilePath);
}

// Output may still be gathered in the door, so it is sent on before the line is looked at. The
// reference is to the live buffer: a test may clear it between steps, and must call again to see
// later output.
std::string& DoorHarness::Sent() {
  door.SendGathered();
  return line.sent;
}

void DoorHarness::WriteConfig(const std::vector<std::string>& lines,
                              std::string_view name) {
  std::string text;
  for (const std::string& line : lines) text += line + kCrLf;
  text += kCrLf;
  dir.WriteFile(name, text);
}

std::string DoorHarness::DoorSys(std::string_view port, std::string_view graphics,
                                 std::string_view pageLength, std::string_view minutes) {
  std::vector<std::string> lines = {std::string(port),
                                    "2400",
                                    "8",
                                    "1",
                                    "19200",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Jane Caller",
                                    "Eastvale, ST",
                                    "555-0100",
                                    "555-0101",
                                    "SECRET",
                                    "50",
                                    "12",
                                    "12-01-92",
                                    "1800",
                                    std::string(minutes),
                                    std::string(graphics),
                                    std::string(pageLength),
                                    "N",
                                    "1,2",
                                    "1",
                                    "12-31-99",
                                    "42",
                                    "Z",
                                    "3",
                                    "7",
                                    "0",
                                    "9999",
                                    "01-02-70",
                                    "C:\\WILDCAT\\",
                                    "C:\\WILDCAT\\",
                                    "Sam Sysop",
                                    "Janie",
                                    "00:00",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "7",
                                    "0",
                                    "12-01-92",
                                    "14:00",
                                    "13:00",
                                    "99",
                                    "0",
                                    "10",
                                    "20",
                                    "",
                                    "3",
                                    "4"};
  std::string text;
  for (const std::string& line : lines) text += line + kCrLf;
  return text;
}

// The drop file's name in the config must match the file written next. The two paths fill the
// config's last two lines, and BULL is made so that bulletins can be placed there.
void DoorHarness::SetUpConsoleCaller(std::string_view ansiPath,
                                     std::string_view asciiPath) {
  WriteConfig({"2", "Night Owl", "Sam", "Sysop", "DOOR.SYS", "NO", std::string(ansiPath),
               std::string(asciiPath)});
  dir.WriteFile("DOOR.SYS", DoorSys("COM0:"));
  dir.MakeDir("BULL");
}

// Queues the whole visit's keys in the order of the door's prompts, so a prompt added, removed or
// moved there shifts every later answer. Only one phone number is typed.
void DoorHarness::TypeSingleLineVisit() {
  keyboard.PushText("\r\r1\r");
  keyboard.PushText("Night Owl\rn\rEastvale, ST\r24 hours\r555-0100\rSam Sysop\r");
  keyboard.PushText("Files and doors\rSince 1989\rWildcat\r2400\r19200\r");
  keyboard.PushText("y\r\r\r\r");
}

// Unlike the console set-up, this makes no BULL directory, though both bulletin paths lie in it.
void DoorHarness::SetUpRemoteCaller(std::string_view graphics,
                                    std::string_view pageLength,
                                    std::string_view minutes) {
  WriteConfig({"2", "Night Owl", "Sam", "Sysop", "DOOR.SYS", "NO", "BULL\\BULL1.SCR",
               "BULL\\BULL1.BBS"});
  dir.WriteFile("DOOR.SYS", DoorSys("COM1:", graphics, pageLength, minutes));
}

void DoorHarness::Ask(std::string_view prompt) {
  door.WriteInColour(colour::kBrightWhite, prompt);
  // The empty text is written for its colour alone, which the caller's typing then takes.
  door.WriteInColour(colour::kLightGreen, "");
  door.ReadLine();
}

ExitStatus DoorHarness::AskUntilExit(std::string_view prompt) {
  return ExitStatusOf([&] { Ask(prompt); });
}

// For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
// erased and the result is empty.
std::string DoorHarness::Row(int row) const {
  std::string text(screen.RowText(row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> DoorHarness::TextAreaLines() const {
  std::vector<std::string> lines;
  for (int row = 1; row <= 23; ++row) {
    if (!Row(row).empty()) lines.push_back(Row(row));
  }
  return lines;
}

// Gives nothing for a caller without colour, so one expected text can serve both kinds of caller.
std::string CallerStream::Colour(std::string_view sgr) const {
  return colour ? "\x1B[" + std::string(sgr) + "m" : "";
}

std::string CallerStream::Place(int row, int column) const {
  return colour ? PlaceFixed(row, column) : "";
}

std::string CallerStream::PlaceFixed(int row, int column) {
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// On a terminal that homes on FF this ends at row 3, column 1: CR LF goes to row 2, the 79 blanks
// fill it short of the margin, and the last CR LF moves down once more.
std::string CallerStream::Clear() const {
  return "\f\r\n" + Yellow() + std::string(79, ' ') + kCrLf;
}

std::string CallerStream::PressEnter() const {
  return BrightWhite() + "Press [" + LightGreen() + "ENTER" + BrightWhite() +
         "] to continue...";
}

// Only DoorExit is caught; any other exception goes on to the test. When run returns normally the
// test is marked as failed, and the status returned then is just a filler.
ExitStatus ExitStatusOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const DoorExit& exit) {
    return exit.status;
  }
  ADD_FAILURE() << "the visit went on";
  return ExitStatus::kReturnedToBbs;
}

}  // namespace sgpt
