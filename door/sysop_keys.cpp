// The SysOp's keys: the key check, chat, drop to a shell, the caller's record
// and sending the caller back.
#include "door/sysop_keys.h"

#include <utility>

#include "door/chat_word.h"
#include "door/door.h"
#include "door/scoped_flag.h"

namespace sgpt {
namespace {

using shift_state::kAlt;
using shift_state::kCursorBlock;
using shift_state::kNumLock;

// F8 needs no case of its own in the chat: the table binds it to kTypeEscape, CheckSysopKeys
// queues it as ESC, and ChatWithCaller ends on ESC.
constexpr uint8_t kF8 = 0x42;
constexpr char kEscape = 27;
// The size is tested before each push, so the 4,096th waiting key is kept and the 4,097th is
// dropped.
constexpr size_t kMostWaitingKeys = 4096;
constexpr int64_t kSecondsToAnswerAfterChat = 240;

// Alt-D, Up and Down fire only with exactly their shift state, hence the
// NumLock twins; the function keys fire with any.
constexpr SysopKey kSysopKeys[] = {
    {kAlt, scan_code::kAltD, SysopAction::kDropToDos},
    {kAlt | kNumLock, scan_code::kAltD, SysopAction::kDropToDos},
    {kCursorBlock, scan_code::kUp, SysopAction::kAddFiveMinutes},
    {kCursorBlock, scan_code::kDown, SysopAction::kTakeFiveMinutes},
    {kCursorBlock | kNumLock, scan_code::kUp, SysopAction::kAddFiveMinutes},
    {kCursorBlock | kNumLock, scan_code::kDown, SysopAction::kTakeFiveMinutes},
    {0, scan_code::kUp, SysopAction::kAddFiveMinutes},
    {0, scan_code::kDown, SysopAction::kTakeFiveMinutes},
    {std::nullopt, scan_code::kF2, SysopAction::kShowCallerRecord},
    {std::nullopt, scan_code::kF7, SysopAction::kChatWithCaller},
    {std::nullopt, scan_code::kF10, SysopAction::kReturnCallerToBbs},
    {std::nullopt, kF8, SysopAction::kTypeEscape},
};

// Texts for the SysOp's eyes only: the local screen, in a colour pair.
void WriteLocalIn(TextScreen& screen, colour::PcColour foreground,
                  colour::PcColour background, std::string_view text) {
  // The colours stay set afterwards, so whoever writes next in another colour must set it.
  screen.SetColour(foreground, background);
  screen.Write(text);
}

void WriteLocalLineIn(TextScreen& screen, colour::PcColour foreground,
                      colour::PcColour background, std::string_view text) {
  WriteLocalIn(screen, foreground, background, text);
  screen.NewLine();
}

}  // namespace

// The braces build a string of two characters and keep the leading zero; a C string would end at
// it. F1, scan code 0x3B, gives code 0 and then ";".
std::string KeyText(const PcKey& key) {
  if (!key.extended()) return std::string(1, static_cast<char>(key.character));
  return std::string{'\0', static_cast<char>(key.scan)};
}

std::span<const SysopKey> SysopKeyTable() { return kSysopKeys; }

// A key that carries a character never matches, so a typed "d" is not Alt-D. The first row that
// fits wins. Up with shift state 0xA0 (cursor block and NumLock) has a row, but with 0x20 (NumLock
// alone, the keypad's 8) it has none and stays an ordinary key.
std::optional<SysopAction> SysopActionOf(const PcKey& key) {
  if (!key.extended()) return std::nullopt;
  for (const SysopKey& bound : kSysopKeys) {
    if (bound.scan == key.scan && (!bound.shift || *bound.shift == key.shift)) {
      return bound.action;
    }
  }
  return std::nullopt;
}

// Drains the keyboard in typing order: bound keys act at once, even in the middle of a typed line,
// and the rest wait in localKeys_ for NextLocalKey. `first` is a key the caller has already polled
// and is handled before any other.
void Door::CheckSysopKeys(std::optional<PcKey> first) {
  if (!sysopKeysEnabled_ || session.inErrorHandler) return;
  for (std::optional<PcKey> key = first ? first : platform_.keyboard.Poll(); key;
       key = platform_.keyboard.Poll()) {
    std::optional<SysopAction> action = SysopActionOf(*key);
    // Without its action F7 falls through to the queue as an ordinary key.
    if (action == SysopAction::kChatWithCaller && !chatEnabled_) action.reset();
    if (action && *action != SysopAction::kTypeEscape) {
      RunSysopAction(*action);
      continue;
    }
    if (action) key = PcKey{.character = kEscape};
    // Like the PC's keyboard buffer, a full queue takes no more keys.
    if (localKeys_.size() < kMostWaitingKeys) localKeys_.push_back(*key);
  }
}

// The guard repeats the one in CheckSysopKeys because Poll takes the key off the keyboard: a key
// polled here and then refused there would be lost.
void Door::CheckSysopKeysBeforeOutput() {
  Session& s = session;
  if (!sysopKeysEnabled_ || s.inErrorHandler) return;
  // Nearly every check finds no key waiting, and then nothing need be held
  // aside.
  if (const std::optional<PcKey> first = platform_.keyboard.Poll())
    CheckSysopKeysHoldingOutput(*first);
}

// An action writes its own lines through the same output fields and screen colours as the text it
// interrupts. Both are set aside here and put back afterwards, so a "hello" about to go out when
// Alt-D is pressed follows the shell's lines whole and in its own colour.
void Door::CheckSysopKeysHoldingOutput(const PcKey& first) {
  Session& s = session;
  TextScreen& screen = platform_.screen;
  const int foreground = screen.foreground();
  const int background = screen.background();
  // The exchange also empties the field, so the action's lines do not begin with the interrupted
  // text.
  std::string text = std::exchange(s.output.OutText, {});
  const bool noLineEnd = std::exchange(s.output.noLineEnd, false);
  std::string ansi = std::exchange(s.output.pendingAnsi, {});
  CheckSysopKeys(first);
  s.output.OutText = std::move(text);
  s.output.noLineEnd = noLineEnd;
  s.output.pendingAnsi = std::move(ansi);
  screen.SetColour(foreground, background);
}

// Each action has its own running flag, so a second F7 inside a chat does nothing while Alt-D
// still opens a shell there.
void Door::RunSysopAction(SysopAction action) {
  bool& running = actionRunning_[static_cast<size_t>(action)];
  // The key of an action already running is used up.
  if (running) return;
  const ScopedFlag runs(running);
  switch (action) {
    case SysopAction::kDropToDos:
      return DropToDos();
    case SysopAction::kAddFiveMinutes:
      return AddFiveMinutes();
    case SysopAction::kTakeFiveMinutes:
      return TakeFiveMinutes();
    case SysopAction::kShowCallerRecord:
      return ShowCallerRecord();
    case SysopAction::kChatWithCaller:
      return ChatWithCaller();
    case SysopAction::kReturnCallerToBbs:
      return ReturnCallerToBbs();
    case SysopAction::kTypeEscape:
      return;
  }
}

// A key counts as input when it is taken here, not when it was queued; an empty queue leaves
// lastInputSeconds_ alone.
std::optional<PcKey> Door::NextLocalKey() {
  if (localKeys_.empty()) return std::nullopt;
  PcKey key = localKeys_.front();
  localKeys_.pop_front();
  lastInputSeconds_ = TimeOfDaySeconds();
  return key;
}

// This looks at the keyboard, not at localKeys_, so ask NextLocalKey first or keys still queued
// would be passed over.
bool Door::NoMoreLocalKeys() const {
  return platform_.keyboard.AtEnd() || platform_.keyboard.HungUp();
}

// Handles one key a pass, the caller's before the SysOp's, and echoes it to both screens in the
// typist's colour. The time limit stands still meanwhile, and the text and prompt that were
// interrupted are taken up again at the end.
void Door::ChatWithCaller() {
  Session& s = session;
  const int64_t remaining = s.time.endSeconds - TimeOfDaySeconds();
  const std::string kept = s.output.OutText;
  s.output.noLineEnd = false;
  std::string chatWord;
  // Rubs out the last `count` characters typed, on both screens.
  const auto rubOut = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      WriteLocal(s.localBackspace);
      SendToModem(s.remoteBackspace);
    }
  };
  EndLine();
  EndLine();
  WriteInColour(colour::kLightGreen, "Sysop CHAT active...");
  EndLine();
  WriteLocalLineIn(platform_.screen, colour::kBrightWhite, colour::kBlack,
                   "Sysop, press F8 to exit.");
  EndLine();
  platform_.screen.SetColour(colour::kYellow, colour::kBlack);
  platform_.screen.MoveTo(platform_.screen.row(), 1);
  CheckCarrier();
  for (;;) {
    RunChecks(Checkpoint::kChatPass);
    std::string typed;
    bool fromCaller = false;
    std::optional<std::string> callerKey;
    // In local mode or with the line closed there is no caller to read, and the local keyboard
    // alone drives the chat.
    if (!s.localMode && line_.IsOpen()) callerKey = callerKeys_.NextKey();
    if (callerKey) {
      typed = *callerKey;
      fromCaller = true;
    } else {
      RunChecks(Checkpoint::kBeforeLocalKey);
      std::optional<PcKey> key = NextLocalKey();
      // A console that can never give a key again cannot end the chat.
      if (!key && NoMoreLocalKeys()) break;
      if (!key) {
        PaintAndWait();
        continue;
      }
      // Only the local keyboard can end the chat this way; an ESC from the caller took the other
      // branch and is echoed.
      if (key->character == kEscape) break;
      typed = KeyText(*key);
    }
    // This comes before the backspace test so that an erased letter leaves the word too: "abcd", a
    // backspace and "ef" carry "abcef".
    chatWord = ChatWordAfter(std::move(chatWord), typed);
    if (typed == "\b") {
      rubOut(1);
      continue;
    }
    s.output.OutText.clear();
    ShowInColour(fromCaller ? colour::kLightRed : colour::kLightBlue);
    WriteLocal(typed);
    SendToModem(typed);
    if (typed == s.CR) SendToModem(s.LF);
    // An empty result still starts a new row; no result means no wrap. After 60 letters and a
    // blank, an 11-letter word reaches column 72 and is rubbed out and written again below. After
    // 59 and a blank, a 12-letter word is broken there instead, with nothing carried.
    if (const std::optional<std::string> carried =
            ChatWordToCarry(chatWord, platform_.screen.column())) {
      rubOut(carried->size());
      platform_.screen.NewLine();
      WriteLocal(*carried);
      SendToModem(s.CR + s.LF + *carried);
      // The carried letters now stand on the new row, so the next word is gathered from nothing.
      chatWord.clear();
    }
  }
  // With the end at second 1140 and a chat from 10 to 430, 1130 seconds remain and the end moves
  // to 1560. Minutes added or taken with the arrow keys during the chat are overwritten here.
  s.time.endSeconds = TimeOfDaySeconds() + remaining;
  // The prompt's earlier deadline ran on during the chat, so a new one is counted from its end.
  s.input.inputDeadline = ElapsedSeconds() + kSecondsToAnswerAfterChat;
  EndLine();
  // What the caller had typed before the chat is dropped; the answer starts afresh.
  s.input.InputLine.clear();
  WriteInColour(colour::kLightGreen,
                "Sysop CHAT Deactivated.  Press <ENTER> to continue...");
  EndLine();
  EndLine();
  s.output.OutText = kept;
  Emit();
}

void Door::ReturnCallerToBbs() {
  Session& s = session;
  // The first writes what OutText held: at a prompt, the last key typed
  // shows once more.
  Emit();
  EndLine();
  WriteInColour(colour::kLightRed, "Sysop has requested that you return to ");
  WriteInColour(colour::kYellow, s.DoorConfig.bbsName);
  EndLine();
  EndLine();
  s.output.lineCount = 1;
  EndLine();
  WriteInColour(colour::kBrightWhite,
                "\xAE Closing Door and Returning you to your BBS -- Please Wait \xAF");
  EndLine();
  // From inside a chat this leaves the chat as well, so its closing lines are not sent.
  EndProcess(ExitStatus::kSentBackBySysop);
}

void Door::DropToDos() {
  Session& s = session;
  TextScreen& screen = platform_.screen;
  EndLine();
  EndLine();
  WriteInColour(colour::kYellow, "Sysop has dropped to DOS.  Please wait...");
  EndLine();
  screen.ClearWindow();
  // Centres the banner, whose fixed text takes 25 columns: an eight-letter name gives (54 - 8) / 2
  // = 23, and the banner fills columns 23 to 55.
  screen.MoveTo(1, (54 - static_cast<int>(s.productName.size())) / 2);
  WriteLocalIn(screen, colour::kYellow, colour::kBlue, " Type");
  WriteLocalIn(screen, colour::kBrightWhite, colour::kBlue, " EXIT ");
  WriteLocalLineIn(screen, colour::kYellow, colour::kBlue,
                   "to return to " + s.productName + " ");
  // The banner is on the console when the shell's prompt comes up below it.
  platform_.view.Paint(screen);
  // The door stands still while the shell runs, so the notice must go out to the caller first.
  SendGathered();
  const bool ran = platform_.shell.RunInteractive();
  ReadAnew();
  screen.SetColour(colour::kYellow, colour::kBlack);
  screen.ClearWindow();
  DrawStatusBar();
  // A hang-up raised while the shell ran ends the visit here, before the caller is told that the
  // SysOp is back.
  CheckCarrier();
  // Without a shell the door goes on; the SysOp is told why nothing ran.
  if (!ran) {
    WriteLocalLineIn(screen, colour::kLightRed, colour::kBlack,
                     "No command shell could be started on this console.");
    screen.SetColour(colour::kYellow, colour::kBlack);
  }
  EndLine();
  WriteInColour(colour::kYellow, "Sysop has returned from DOS, You may now resume...");
  EndLine();
  s.output.OutText = " ";
  Emit();
  // Set last, because the lines written above would otherwise count towards it.
  s.output.lineCount = 0;
}

// The record goes to the local screen alone; a remote caller gets just a notice before and after
// it.
void Door::ShowCallerRecord() {
  Session& s = session;
  TextScreen& screen = platform_.screen;
  if (!s.localMode) {
    SendToModem(s.LF + s.LF + "Please wait while " + s.DoorConfig.sysopFirstName +
                " views your user record." + s.CR + s.LF);
  }
  screen.ClearWindow();
  screen.MoveTo(1, 1);
  screen.SetCursorVisible(true);
  screen.NewLine();
  WriteLocalIn(screen, colour::kLightCyan, colour::kBlack, "Displaying user status for ");
  WriteLocalLineIn(screen, colour::kLightRed, colour::kBlack, s.callerName);
  screen.NewLine();
  struct Row {
    const char* label;
    int line;
  };
  constexpr Row kRows[] = {
      {"   Security Level      : ", door_sys::kSecurityLevel},
      {"   Location            : ", door_sys::kLocation},
      {"   Users Password      : ", door_sys::kPassword},
      {"   Date of Birth       : ", door_sys::kBirthDate},
      {"   Phone Number        : ", door_sys::kHomePhone},
      {"   Total Uploads       : ", door_sys::kUploads},
      {"   Total Downloads     : ", door_sys::kDownloads},
      {"   Total Times On      : ", door_sys::kTimesOn},
      {"   Last called on      : ", door_sys::kLastCallDate},
  };
  for (const Row& row : kRows) {
    const std::string& value = s.CallerInfo[row.line];
    WriteLocalIn(screen, colour::kLightCyan, colour::kBlack, row.label);
    // The mask keeps the password's length: six characters show as six asterisks.
    WriteLocalLineIn(
        screen, colour::kYellow, colour::kBlack,
        row.line == door_sys::kPassword ? std::string(value.size(), '*') : value);
  }
  WriteLocalLineIn(screen, colour::kLightCyan, colour::kBlack, "");
  WriteLocalIn(screen, colour::kLightRed, colour::kBlack, "[Press any Key]");
  // Any key ends the wait, a SysOp key too: it is used up without its action.
  // A console that can never give a key again cannot end it either.
  while (!NextLocalKey() && !platform_.keyboard.Poll() && !NoMoreLocalKeys()) {
    // The carrier is not watched here, but the host taking the node back
    // must not wait for the SysOp's key.
    if (HostHungUp()) DropCarrier();
    // The caller's bytes stay unread during this wait. Watching the line would find them ready at
    // once on every pass, and the loop would spin instead of sleeping.
    PaintAndWait(/*watchLine=*/false);
  }
  screen.ClearWindow();
  if (!s.localMode) {
    SendToModem("\a" + std::string("Sysop is finished.  The ") + s.productName +
                " will now resume." + s.CR + s.LF);
  }
  WriteLocalLineIn(screen, colour::kLightRed, colour::kBlack,
                   s.productName + " has sucessfully resumed.");
  screen.SetColour(colour::kYellow, colour::kBlack);
}

}  // namespace sgpt
