/*
 * Puts the door into failure after failure and checks what each leaves behind: the exit code 1, a
 * line in DPERR.LOG, the messages on the screen or on the caller's line, and a closed port. Most
 * tests go through h.Run, as a real start would; one calls HandleRunTimeError itself and catches
 * the DoorExit it throws. The log line carries the time, so a test that compares it whole sets the
 * harness clock before the run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <stdexcept>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

const std::string kNotify = "Please notify SYSOP: Pgm failure in Signpost";
// The space after \xAE is needed: a hex escape takes in every hex digit that follows, so the C of
// Closing would otherwise become part of it.
const std::string kClosing =
    "\xAE Closing Door and Returning to your BBS -- Please Wait \xAF";

// A console visit that saves a listing into these bulletin files.
void SetUpConsoleVisit(DoorHarness& h, std::string_view ansiPath,
                       std::string_view asciiPath) {
  h.SetUpConsoleCaller(ansiPath, asciiPath);
  h.TypeSingleLineVisit();
}

// One row of the table below. setUp prepares a fresh harness before the door runs with `arguments`
// as its command line; `code` is expected in DPERR.LOG. It is a plain function pointer, so lambdas
// in the table must capture nothing.
struct FailureCase {
  const char* name;
  void (*setUp)(DoorHarness&);
  const char* arguments;
  int code;
  std::vector<std::string> lines;  // the text area's non-blank rows afterwards
};

// The double spaces are meant: the handler's text already ends in a space and the number's text
// brings one of its own, so 53 gives "Error  53 in line  0". In the log line only the number's own
// space stands there.
std::string ErrorLine(int code) {
  return "Error  " + std::to_string(code) + " in line  0";
}

void PermissionDenied(DoorHarness& h) {
  SetUpConsoleVisit(h, "BULL.SCR", "BULL.BBS");
  if (geteuid() == 0) {
    // Permission bits do not stop root; a kernel file does.
    std::filesystem::create_symlink("/sys/kernel/notes", h.dir.PathOf("BULL.SCR"));
  } else {
    // The file must exist before its permissions are cut to read-only; the door can then find it
    // but not open it for writing, which gives 70.
    h.dir.WriteFile("BULL.SCR", "");
    std::filesystem::permissions(h.dir.PathOf("BULL.SCR"),
                                 std::filesystem::perms::owner_read);
  }
}

// Codes 53, 57, 64 and 70 have a message of their own, which comes before kNotify; the rows for
// 61, 62, 75 and 76 start with kNotify at once. A code added to the handler's list needs its extra
// line here too.
const FailureCase kFailures[] = {
    {"missing configuration",
     [](DoorHarness&) {},
     "NOSUCH.CFG",
     53,
     {"File not found", kNotify, ErrorLine(53), kClosing}},
    {"empty command line",
     [](DoorHarness&) {},
     "  ",
     64,
     {"Invalid command line parameters.", "Bad file name specified", kNotify,
      ErrorLine(64), kClosing}},
    {"short configuration",
     [](DoorHarness& h) { h.dir.WriteFile("SGPT.CFG", "2\r\nOwl\r\nSam\r\n"); },
     "SGPT.CFG",
     62,
     {kNotify, ErrorLine(62), kClosing}},
    {"missing drop file",
     [](DoorHarness& h) {
       // Here the directory is missing as well as the file, so the code is 76; a missing file
       // alone, as in the first case, gives 53.
       h.WriteConfig({"2", "Owl", "Sam", "Sysop", "C:\\NOWHERE\\DOOR.SYS", "NO", "", ""});
     },
     "SGPT.CFG",
     76,
     {kNotify, ErrorLine(76), kClosing}},
    {"port that will not open",
     [](DoorHarness& h) {
       h.SetUpRemoteCaller();
       h.line.failOpenWith = 57;
     },
     "SGPT.CFG",
     57,
     {"Comm Port I/O Error", kNotify, ErrorLine(57), kClosing}},
    {"bulletin directory missing",
     [](DoorHarness& h) { SetUpConsoleVisit(h, "NODIR\\BULL.SCR", "NODIR\\BULL.BBS"); },
     "SGPT.CFG",
     76,
     {kNotify, ErrorLine(76), kClosing}},
    {"bulletin name DOS cannot have",
     [](DoorHarness& h) { SetUpConsoleVisit(h, "BU?LL.SCR", "BULL.BBS"); },
     "SGPT.CFG",
     64,
     {"Bad file name specified", kNotify, ErrorLine(64), kClosing}},
    {"bulletin file read-only",
     PermissionDenied,
     "SGPT.CFG",
     70,
     {"Permission denied", kNotify, ErrorLine(70), kClosing}},
    {"disk full",
     [](DoorHarness& h) {
       SetUpConsoleVisit(h, "BULL.SCR", "BULL.BBS");
       // /dev/full opens like a normal file but refuses every write for lack of space, so this
       // failure comes while writing, not on opening.
       std::filesystem::create_symlink("/dev/full", h.dir.PathOf("BULL.SCR"));
     },
     "SGPT.CFG",
     61,
     {kNotify, ErrorLine(61), kClosing}},
    {"bulletin name is a directory",
     [](DoorHarness& h) {
       SetUpConsoleVisit(h, "BULL", "BULL.BBS");
       h.dir.MakeDir("BULL");
     },
     "SGPT.CFG",
     75,
     {kNotify, ErrorLine(75), kClosing}},
    {"configuration is a FIFO",
     [](DoorHarness& h) { ASSERT_EQ(mkfifo(h.dir.PathOf("SGPT.CFG").c_str(), 0644), 0); },
     "SGPT.CFG",
     75,
     {kNotify, ErrorLine(75), kClosing}},
    {"drop file is a device",
     [](DoorHarness& h) {
       h.WriteConfig({"2", "Owl", "Sam", "Sysop", "DOOR.SYS", "NO", "", ""});
       // /dev/zero never ends and never yields a line end, so reading a line from it would not
       // finish; the visit has to end with 75 instead.
       std::filesystem::create_symlink("/dev/zero", h.dir.PathOf("DOOR.SYS"));
     },
     "SGPT.CFG",
     75,
     {kNotify, ErrorLine(75), kClosing}},
    {"instructions missing",
     [](DoorHarness& h) {
       h.dir.WriteFile("SGPT.CFG", "");
       // The two Enters pass the title and the intro; "2" at the main menu then asks for the
       // instructions, whose file SGPT.TXT was not written.
       h.keyboard.PushText("\r\r2\r");
     },
     "LOCAL",
     53,
     {"File not found", kNotify, ErrorLine(53), kClosing}},
};

TEST(ErrorHandler, EveryFailureIsLoggedShownAndEndsTheVisit) {
  for (const FailureCase& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    // Each case needs its own harness: DPERR.LOG is appended to, so a shared directory would leave
    // earlier lines in the file that is compared whole below.
    DoorHarness h;
    h.clock.date = {1992, 1, 15, 0, 0, 0};
    // Seconds since midnight: 50400 + 180 + 27 = 50607, which the log shows as 14:03:27.
    h.clock.Set(14 * 3600 + 3 * 60 + 27);
    failure.setUp(h);
    EXPECT_EQ(h.Run(failure.arguments), 1);
    EXPECT_EQ(h.dir.ReadFile("DPERR.LOG"),
              "Signpost ERROR " + std::to_string(failure.code) +
                  " at line 0 on 01-15-1992 at 14:03:27\r\n");
    EXPECT_EQ(h.TextAreaLines(), failure.lines);
  }
}

// Failures the door does not expect end the visit like any run-time error:
// out of memory with BASIC's own code for it, anything else as an internal
// error.
TEST(ErrorHandler, UnexpectedExceptionsAreRunTimeErrors) {
  // The exception is thrown from inside the door's wait for input. The int in the last case is no
  // std::exception, so it shows that the door also catches what has no common base class.
  struct Case {
    const char* name;
    void (*fail)();
    int code;
    const char* stderrLine;
  } cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, 7,
       "sgpt: Out of memory (logged in DPERR.LOG)"},
      {"library failure", [] { throw std::runtime_error("regex too big"); }, 51,
       "sgpt: Internal error (logged in DPERR.LOG)"},
      {"anything at all", [] { throw 42; }, 51,
       "sgpt: Internal error (logged in DPERR.LOG)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.clock.date = {1992, 1, 15, 0, 0, 0};
    h.clock.Set(14 * 3600 + 3 * 60 + 27);
    h.wait.onWait = c.fail;
    EXPECT_EQ(h.Run("LOCAL"), 1);
    EXPECT_EQ(h.dir.ReadFile("DPERR.LOG"),
              "Signpost ERROR " + std::to_string(c.code) +
                  " at line 0 on 01-15-1992 at 14:03:27\r\n");
    // The failure came at the title's Enter prompt; the messages follow it.
    std::vector<std::string> lines = h.TextAreaLines();
    // Without three rows, lines.end() - 3 below would point before the start of the vector, so the
    // test must stop here.
    ASSERT_GE(lines.size(), 3u);
    // The prompt leaves the cursor on its own row, so the first message continues that row. The
    // rows above belong to the title and are not compared.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"    Press [ENTER] to continue..." + kNotify,
                                        ErrorLine(c.code), kClosing}));
    EXPECT_EQ(ExitReportLine("sgpt", h.door.exitReport(), ""), c.stderrLine);
  }
}

TEST(ErrorHandler, LaterFailuresAddLinesBelowEarlierOnes) {
  DoorHarness h;
  h.dir.WriteFile("DPERR.LOG",
                  "Signpost ERROR 53 at line 0 on 01-14-1992 at 09:00:00\r\n");
  // Only the time is set here; the date in the expected line is the one the harness clock starts
  // with.
  h.clock.Set(10 * 3600);
  EXPECT_EQ(h.Run("NOSUCH.CFG"), 1);
  EXPECT_EQ(h.dir.ReadFile("DPERR.LOG"),
            "Signpost ERROR 53 at line 0 on 01-14-1992 at 09:00:00\r\n"
            "Signpost ERROR 53 at line 0 on 01-15-1992 at 10:00:00\r\n");
}

TEST(ErrorHandler, RemoteCallerSeesTheMessagesEvenWithCtsOff) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  h.line.CallerTypes("\r\r2\r");  // SGPT.TXT is missing
  h.door.StartUp("SGPT.CFG");
  // Carrier detect alone is set, so the caller is still there while CTS is off; the messages must
  // go out without waiting for it.
  h.ports.registers[0x3FE] = uart::kCarrierDetect;  // CTS drops
  // 0A has bit 0, DTR, clear. Closing the line must set that bit and keep the rest, 0A | 01 = 0B,
  // which the check on the port writes below expects.
  h.ports.registers[0x3FC] = 0x0A;
  // Drops what the start-up sent, so that the comparison covers the handler's output alone.
  h.Sent().clear();
  try {
    h.door.HandleRunTimeError(53, 0);
  } catch (const DoorExit& exit) {
    EXPECT_EQ(exit.status, ExitStatus::kRunTimeError);
  }
  const CallerStream c;
  // The second line end after the error line is the handler's blank line before its closing
  // message.
  EXPECT_EQ(h.Sent(), "File not found\r\n" + kNotify + kCrLf + ErrorLine(53) + kCrLf +
                          kCrLf + c.BrightWhite() + kClosing + kCrLf);
  EXPECT_EQ(h.ports.writes, "3FC=0B;");  // the register's other bits kept, DTR set
  EXPECT_FALSE(h.line.IsOpen());
}

TEST(ErrorHandler, AFailedLineWriteStillEndsTheVisit) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  // Every write fails, so the handler's own messages fail as well as the output that brought it
  // in; it must still log, close the line and end the visit.
  h.line.failWritesWith = 57;
  EXPECT_EQ(h.Run("SGPT.CFG"), 1);
  // The first 25 characters end just before the line number and the time, which this test does not
  // fix.
  EXPECT_EQ(h.dir.ReadFile("DPERR.LOG").substr(0, 25), "Signpost ERROR 57 at line");
  EXPECT_FALSE(h.line.IsOpen());
}

}  // namespace
}  // namespace sgpt
