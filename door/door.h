#pragma once

// The door: the Door class whose routines run the visit over the state in
// door/session.h.
//
// How a visit runs. Run() calls StartUp, then the first screen (the intro,
// door/screens.h). The screens call one another through ScreenIo and never
// return to Run. Every end of a visit is an exit routine that runs its exit
// steps (the line closed, DTR, the BIOS bytes) and throws DoorExit: the
// normal end (ExitToBbs), the time limit (ExitOnTimeLimit, from the time
// check), inactivity, a lost carrier or a host hang-up and F10 (EndProcess),
// and the error handler (HandleRunTimeError), which a failure thrown
// anywhere below Run reaches. Run catches the DoorExit and returns its
// status.
//
// What runs nested. The output routines (Emit, ShowColoured), the CTS wait
// and the input waits run the door's checks (which, and in which order:
// RunChecks, door/checks.cpp), the SysOp key check first; a SysOp key's
// action runs there and then, inside the routine that was interrupted: F2,
// F7 and Alt-D write to the screens themselves (with Emit, so another
// action may run inside them), Up and Down redraw the minutes figure; they
// return, and the interrupted output then goes out whole. F10 ends the
// visit from inside it. The time checks at the end of Emit may end the
// visit there too. An action never runs inside itself.
//
// The routines communicate through Session's fields, as the door always
// has; the few that take arguments take what their caller chooses (a colour
// and a text, a place, an error code). The caller's line is reached only
// through CallerLine, the other platform objects only through Platform.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "door/caller_keys.h"
#include "door/caller_line.h"
#include "door/door_exit.h"
#include "door/screen_io.h"
#include "door/session.h"
#include "door/sysop_keys.h"
#include "platform/pc/platform.h"
#include "services/console_service.h"

namespace sgpt {

// One line of DPERR.LOG, CR LF included.
std::string ErrorLogLine(std::string_view productName, int code, int line,
                         const LocalDateTime& when);
// A line of DPERR.LOG that is no error: a word for the SysOp about how the
// visit went on (`text` without its line end).
std::string NoticeLogLine(std::string_view productName, std::string_view text,
                          const LocalDateTime& when);

// One door instance: the session, the listing and the platform it runs on;
// how a visit runs is told at the top of this file. The screens reach it
// through ScreenIo.
class Door : public ScreenIo, private CallerByteSource {
 public:
  explicit Door(Platform& platform);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Start-up to exit; returns the exit status. `dropFilePath`, when not
  // empty, is the drop file in place of the one SGPT.CFG names.
  int Run(std::string_view arguments, std::string_view dropFilePath = "");
  // How the last Run exited.
  const ExitReport& exitReport() const { return exitReport_; }

  Session session;
  ListingRecord listing;

  // The steps below are public for the tests, which run a visit a piece at
  // a time; the rest of the door is private.

  // Start-up and exits.
  // Fills Session from the command line, SGPT.CFG and the drop file (at
  // `dropFilePath` when that is not empty), opens the line and fixes
  // endSeconds; a failure is thrown for Run's error handler.
  void StartUp(std::string_view arguments, std::string_view dropFilePath = "");
  // The normal end: the closing line on both screens, the line closed, DTR
  // raised after the close, the BIOS bytes restored; throws DoorExit 0.
  [[noreturn]] void ExitToBbs() override;
  // After "TIME LIMIT EXCEEDED!": the line closed keeping DTR's value, the
  // BIOS bytes restored; throws DoorExit 3.
  [[noreturn]] void ExitOnTimeLimit();
  // The clock's time of day as read once per screen: the first ask after a
  // screen went to the caller or the door waited reads it, the asks of the
  // pieces of text after it take that reading (ReadAnew).
  int64_t TimeOfDaySeconds() {
    return screenSeconds_ ? *screenSeconds_ : ReadTimeOfDaySeconds();
  }
  // Whole seconds on the clock's monotonic reading, read as TimeOfDaySeconds
  // is: what the limits that are durations count on (the inactivity limit,
  // five minutes without a byte taken). The caller's time limit stays on the
  // time of day.
  int64_t ElapsedSeconds() {
    return screenElapsed_ ? *screenElapsed_ : ReadElapsedSeconds();
  }
  // Returns while the carrier is there; otherwise shows the carrier-lost
  // message locally and ends the visit with status 2. A hang-up of the host
  // counts as a lost carrier in every session, the console's included.
  void CheckCarrier();
  // CheckCarrier for a piece of text: once per screen (ReadAnew).
  void CheckCarrierOncePerScreen() {
    if (!std::exchange(lineLooked_, true)) CheckCarrier();
  }
  // What the output routines send to the caller is gathered, and goes out
  // in one write when the door is about to wait, when it ends, or when
  // kMostGathered bytes are waiting: one write a screen. This sends it now,
  // once CTS is on, and returns when the line has taken it (WaitUntilSent).
  void SendGathered();
  static constexpr size_t kMostGathered = 4096;
  // Appends the DPERR.LOG line, shows the messages for `code` on both
  // screens, closes the line keeping DTR's value and leaves the BIOS bytes
  // patched; throws DoorExit 1 (or the exit of a carrier lost or a time
  // limit reached while the messages went out).
  [[noreturn]] void HandleRunTimeError(int code, int line);

  // Output.
  // After the key check and the minutes figure, writes OutText to both
  // screens (ending the line unless noLineEnd), the queued pendingAnsi first
  // to the caller; then the page pause when lineCount reaches the page
  // exactly and the time checks; empties OutText and clears noLineEnd.
  void Emit() override;
  // `text` in one of the PC colours of the screens: sets OutText and shows
  // it through that colour's routine (bright white for a colour without
  // one), without a line end.
  void WriteInColour(colour::PcColour foreground, std::string_view text) override;
  // The cursor to a place on both screens; the caller's move goes out at
  // once, as an ANSI sequence (none in monochrome).
  void PlaceCursor(int row, int column) override;

  // Input and paging.
  // Sends what OutText holds (no line end), then reads a line into
  // InputLine: keys typed ahead first, then the console's and the caller's,
  // each echoed to both screens, Backspace erasing, Enter ending it. The text
  // after a ';' is typed ahead for the next reads, ';' as Enter. Minutes
  // without a key end the visit (status 4). lineCount starts again.
  void ReadLine() override;
  // "Press [ENTER] to continue..." and a ReadLine; lineCount starts again.
  void PressEnter() override;
  // Unless nonStop, asks until the answer's last character is C, N or none
  // (N sets nonStop); either way lineCount starts again.
  void MorePrompt() override;

  // Time and status bar.
  // Clears the whole screen and draws the status bar and key legend on rows
  // 24 and 25, then leaves rows 1 to 23 writable with the cursor at the top.
  void DrawStatusBar() override;
  // Up and Down: the caller's end time five minutes later or earlier, no
  // bound either way; the figure on the status bar follows at once.
  void AddFiveMinutes();
  void TakeFiveMinutes();

  // The rest of what the screens use (ScreenIo).
  Session& sessionRecord() override { return session; }
  ListingRecord& listingRecord() override { return listing; }
  DosFiles& files() override { return platform_.files; }
  void EndLine() override;
  void ClearScreen() override;
  void PlaceCursorEvenInMonochrome(int row, int column) override;
  void Beep() override;
  // Appends the listing's entries to the bulletins SGPT.CFG names (read
  // again now, so that a SysOp's change applies without a restart), under
  // their lock; a hang-up while another program holds it is a lost carrier.
  void SaveListing() override;

 private:
  // The places in the output routines and the waits where the door runs its
  // checks (the SysOp's keys, the minutes figure, the carrier, the page
  // pause, the time and inactivity limits). Which checks run at each, in
  // which order, is read in RunChecks (door/checks.cpp).
  enum class Checkpoint {
    kBeforeText,      // ShowColoured, before the text
    kBeforeLine,      // Emit, before the line
    kAfterLocalText,  // ShowColoured, between the local and the caller's half
    kAfterLine,       // Emit, once the line has gone to both screens
    kPromptPass,      // ReadLine, each pass of its wait
    kChatPass,        // the chat, each pass of its wait
    kBeforeLocalKey,  // ReadLine and the chat, before the console's key
    kAfterEcho,       // ReadLine, after a key's echo
    kCtsWaitPass,     // the CTS wait, each pass
  };
  void RunChecks(Checkpoint point);
  // The line count at which a caller's page pauses: the drop file's screen
  // length less 2.
  double CallerPageThreshold();
  // No key at a prompt for the inactivity limit: the message, then the
  // exit with status 4.
  [[noreturn]] void EndOnInactivity();

  // Serial line.
  // Works out port, registers, speed and settings from the drop file and
  // SGPT.CFG, patches the BIOS COM2 word for COM2, sets up colour or
  // monochrome and opens the line.
  void OpenModemChannel();
  // Before anything goes to the caller: asks a colour caller's terminal
  // what it is, as the line does, and waits for its answers (and a telnet
  // client's terminal type) a second at most, not at all once all are in.
  // A hang-up meanwhile ends the visit as a lost carrier.
  void AskCallersTerminal();
  void TakeCommTypeZeroSocket();
  // The stderr detail of a drop file whose port line names no port: the
  // file, the format it was read as and the line as written.
  std::string RefusedPortLine() const;
  // Returns once CTS is on (at once locally and in the error handler); a
  // carrier lost or a host hang-up while it waits ends the visit as
  // CheckCarrier does.
  void WaitForCts();
  // Whether CTS is on, or the line is not one to wait for.
  bool CtsOn();
  // Whether the host has ended the call: its hang-up signal in any session,
  // or in a console session the SysOp's terminal gone.
  bool HostHungUp();
  // Whether the caller's line has lost its carrier (never in a console
  // session, nor before the port is set up).
  bool CarrierLost();
  // Gathers the bytes for the caller (SendGathered); CTS is looked at when
  // they go out, so what is gathered while CTS is off waits for it whole.
  void SendToModem(std::string_view bytes);
  // SendToModem of `text` with the CR that ends its line, as one text.
  void SendLineToModem(std::string_view text);

  // Output.
  // After the key check, writes OutText without a line end, paging or time
  // checks: locally in the colour set, to the caller after pendingAnsi;
  // empties both.
  void ShowColoured();
  // The colour routine of `foreground` (bright white's for a colour without
  // one of its own): sets its local colour on black, replaces pendingAnsi
  // with its sequence (empty in monochrome) and shows OutText through
  // ShowColoured.
  void ShowInColour(colour::PcColour foreground);
  // The colour routines' sequences: ANSI colour codes, or all empty (mono).
  void SetupColour();
  void SetupMono();
  void PlaceCursorWith(std::string_view escape, int row, int column);
  void WriteLocal(std::string_view text);
  void WriteLocalLine(std::string_view text);

  // Input.
  // Paints the console and sleeps until input or the next second, or
  // `longest` if that comes first. A wait that leaves the caller's bytes
  // unread must not watch the line (`watchLine` false): it would find it
  // ready at once, again and again.
  void PaintAndWait(bool watchLine = true,
                    std::chrono::milliseconds longest = std::chrono::milliseconds::max());
  // Returns once the line has taken every byte it holds for the caller. A
  // caller who takes none for the inactivity limit ends the visit as the
  // limit does at a prompt (status 4), the caller's time running out ends it
  // as past the limit (status 3), a hang-up as a lost carrier.
  void WaitUntilSent();
  [[noreturn]] void EndOnStalledLine();
  // The next key typed at the local keyboard that was no SysOp key, as the
  // key check kept it; the check runs first, so that no SysOp key is taken
  // for a typed one.
  std::optional<PcKey> NextLocalKey();
  // The caller's next byte (CallerByteSource, for callerKeys_): waiting at
  // most `longest` for it, after sending what is gathered.
  std::optional<char> NextByte(std::chrono::milliseconds longest) override;
  // The console's keyboard has ended or hung up: no key comes again.
  bool NoMoreLocalKeys() const;

  // Time and status bar.
  // Redraws the status bar's minutes figure when it changed; the cursor
  // stays where it was, rows 1 to 23 writable, the local colour 14 on 0.
  void RefreshMinutes();
  // RefreshMinutes's drawing of a figure that changed.
  void DrawMinutesFigure(const std::string& figure);
  // Past the caller's end time (once start-up has fixed it): OutText again
  // in light red, "TIME LIMIT EXCEEDED!" on both screens, exit status 3.
  void CheckTimeLimit();
  [[noreturn]] void EndPastTheLimit();
  // In the last three minutes, each time the whole minutes left change: the
  // warning line on both screens, the bell to the caller, OutText again.
  void CheckTimeWarning();
  // The warning of CheckTimeWarning for `minutes` left.
  void WarnOfMinutesLeft(int64_t minutes);
  // The whole minutes the status bar shows, and their text in its five
  // columns.
  int64_t BarMinutes();
  const std::string& MinutesFigure();
  // The end time a visit starting at `start` gets from the minutes the drop
  // file grants: one minute less than granted.
  int64_t GrantedEndSeconds(int64_t start) const;

  // SysOp keys. The key check takes every key waiting at the local keyboard:
  // a SysOp key's action runs at once, nested in what the door was doing
  // (never while the same action runs); other keys wait, in order, for the
  // door's input routines.
  // `first`, when given, is the first key, already taken from the keyboard.
  void CheckSysopKeys(std::optional<PcKey> first = std::nullopt);
  // The key check as the output routines run it: the interrupted output's
  // text, queued sequence and local colour are held aside while an action
  // runs, so that they still go out whole, and in their colour, after it.
  void CheckSysopKeysBeforeOutput();
  // The key check of the output routines once `first` was found waiting.
  void CheckSysopKeysHoldingOutput(const PcKey& first);
  // Runs the key's action, unless that action is running already (the key
  // is then used up).
  void RunSysopAction(SysopAction action);
  // F7: both sides type until ESC (or F8) at the console; the chat's time is
  // given back, InputLine is emptied and a waiting ReadLine has 240 seconds.
  void ChatWithCaller();
  // F10: the closing lines, then the exit with status 5.
  [[noreturn]] void ReturnCallerToBbs();
  // Alt-D: the console's shell between two lines to the caller; the status
  // bar is drawn again. Without a shell one local line says so.
  void DropToDos();
  // F2: the caller's record on the local screen (password masked) until any
  // key; the caller is told to wait and when it is over.
  void ShowCallerRecord();

  // Exits.
  // The other ends (inactivity, carrier lost, F10): the line closed, DTR
  // raised after the close, the BIOS bytes left patched; throws DoorExit.
  [[noreturn]] void EndProcess(ExitStatus status);
  // Shows the carrier-lost message locally and ends the visit (status 2).
  [[noreturn]] void DropCarrier();
  // A console session without a terminal ends at once, nothing shown or
  // logged: DoorExit 1 with exitReport().noConsole set.
  [[noreturn]] void RefuseWithoutConsole();
  // Offers the console to the SysOp's other terminals under the drop file's
  // node, once the visit is set up.
  void ServeConsole();
  // The visit as the SysOp's tools list it, at this moment.
  VisitFacts Facts();
  // One byte from the caller's line (only after HasInput said so); the
  // visit's idle time starts again.
  char ReadCallerByte();

  Platform& platform_;
  CallerLine line_;
  ExitReport exitReport_;
  // The time checks apply once start-up has fixed the caller's end time; a
  // failure before that must not be taken for a used-up limit.
  bool timeLimitFixed_ = false;
  // What the drop file was read as, for the stderr line of a refused port.
  DropFileFormat dropFileFormat_ = DropFileFormat::kDoorSys;
  // Set when the visit ends because the caller stopped taking bytes: what is
  // still sent goes only as far as the line takes it at once.
  bool lineAbandoned_ = false;
  // Set while SendGathered waits for CTS: a wait inside sends nothing
  // before CTS is on.
  bool inCtsWait_ = false;
  // Start-up enables the SysOp keys once the session is set up; F7 only
  // with a caller on a line.
  bool sysopKeysEnabled_ = false;
  bool chatEnabled_ = false;
  std::array<bool, kSysopActionCount> actionRunning_{};
  std::deque<PcKey> localKeys_;
  // The caller's keys, from the bytes NextByte reads.
  CallerKeyReader callerKeys_{*this};
  // When a key last reached the door from either side, for the idle time.
  int64_t lastInputSeconds_ = 0;
  // The checks of every piece of text (the time, the carrier and the host's
  // hang-up) ask the clock and the line once per screen: a screen is built
  // in far less than the second the time checks count in, and sent before
  // the door waits. Each screen sent and each wait (a shell, the bulletins'
  // lock, the opening of the line) starts a new reading.
  void ReadAnew();
  // The clock's readings for a new screen.
  int64_t ReadTimeOfDaySeconds();
  int64_t ReadElapsedSeconds();
  std::optional<int64_t> screenSeconds_;
  std::optional<int64_t> screenElapsed_;
  bool lineLooked_ = false;
  // The last minutes figure built, for the minutes it was built for.
  struct {
    std::optional<int64_t> minutes;
    std::string text;
  } figure_;
  // The screen length's text CallerPageThreshold last read, and its answer.
  struct {
    std::optional<std::string> text;
    double threshold = 0;
  } pageLength_;
};

}  // namespace sgpt
