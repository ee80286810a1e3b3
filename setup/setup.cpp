/*
 * Leads the SysOp through a fixed sequence of screens and writes the door's configuration and
 * batch file. Answers gather in answers_, and each file is written only after its summary was
 * confirmed. Drawing goes to screen_, which is painted when NextKey has to wait, when CreateFile
 * starts and at the end of Run. Keys pass from NextKey through TypeLine to ReadAnswer; the end of
 * input or a Ctrl-C is thrown as a DosError that unwinds to Run. question_, failedFile_,
 * writtenFiles_ and interrupted_ record how far things got, for FailureText to word.
 */
#include "setup/setup.h"

#include <chrono>

#include "common/door_config.h"
#include "common/goblet_emblem.h"
#include "common/text_routines.h"
#include "platform/pc/dos_error_text.h"
#include "setup/batch_file.h"
#include "setup/read_answer.h"

namespace sgpt {
namespace {

// Nothing in the setup runs on a timer: a key, the end of scripted input, a
// hang-up and a resize (its signal) all end the wait early. The bound only
// keeps a lost wake-up from stalling the setup for long.
constexpr std::chrono::milliseconds kKeyWait{1000};

constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
// Terminals send 8 or 127 for the Backspace key, so TypeLine treats both alike.
constexpr uint8_t kDelete = 127;

constexpr int kBlinkingBrightWhite = colour::kBrightWhite + colour::kBlink;

constexpr int kLabelColumn = 5;
constexpr std::string_view kArrow = "===>";

// One row of the choice box: left edge, a 3-column cell, a divider, a
// 30-column cell, right edge.
std::string BoxRow(uint8_t left, uint8_t fill, uint8_t divider, uint8_t right) {
  // 36 columns in all, the width DrawChoiceScreen also gives its plain rows with 34 between two
  // edges.
  return Repeat(1, left) + Repeat(3, fill) + Repeat(1, divider) + Repeat(30, fill) +
         Repeat(1, right);
}

}  // namespace

Setup::Setup(TextScreen& screen, ScreenView& view, Keyboard& keyboard, InputWait& wait,
             DosFiles& files, bool scriptedKeys)
    : screen_(screen),
      view_(view),
      keyboard_(keyboard),
      wait_(wait),
      files_(files),
      scriptedKeys_(scriptedKeys) {}

// Gives 0 when both files were written and the dialogue came to its end, 1 after a DosError. Other
// exceptions pass through to the caller.
int Setup::Run(std::ostream& errors) {
  try {
    Dialogue();
  } catch (const DosError& error) {
    view_.Suspend();
    errors << "sgptset: " << FailureText(error) << "\n";
    return 1;
  }
  // ShowClosing clears the screen after its last key, and nothing has painted since; without this
  // the cleared screen would not be shown.
  view_.Paint(screen_);
  view_.Suspend();
  return 0;
}

// The BBS type comes first because later questions depend on it, and a no at a summary repeats
// only the questions of that block. The configuration file is on the disk before the batch
// questions start, so input that ends there leaves one file written.
void Setup::Dialogue() {
  ShowOpening();
  ChooseBbsType();
  do {
    AskBbsInfo();
    ShowBbsSummary();
  } while (!Confirmed(20));
  CreateConfigFile();
  do {
    AskBatchQuestions();
    ShowBatchSummary();
  } while (!Confirmed(12));
  CreateBatchFile();
  ShowInstructions();
  ShowClosing();
}

// A name in failedFile_ means a write failed; otherwise the input ended or was interrupted. Ctrl-C
// in the batch questions gives "setup interrupted; SGPT.CFG was written, the batch file was not".
std::string Setup::FailureText(const DosError& error) const {
  if (!failedFile_.empty()) {
    std::string text = "Cannot write " + failedFile_ + ": " + DosErrorText(error.code());
    if (!writtenFiles_.empty()) text += "; " + writtenFiles_.front() + " was written";
    return text;
  }
  std::string text =
      interrupted_ ? "setup interrupted; " : "input ended at " + question_ + "; ";
  switch (writtenFiles_.size()) {
    case 0:
      return text + "nothing was written";
    case 1:
      return text + writtenFiles_[0] + " was written, the batch file was not";
    default:
      return text + writtenFiles_[0] + " and " + writtenFiles_[1] + " were written";
  }
}

void Setup::ShowOpening() {
  ClearScreen();
  WriteAt(11, 1, colour::kLightBlue,
          CentreText("Set-up Program for Signpost Door Utility."));
  WriteAt(13, 1, colour::kBrightWhite,
          CentreText("Used to create SGPT.CFG and DOORxx or LIVExx.BAT files"));
  PressAnyKey();
}

// Only the answers 1, 2 and 3 are taken; anything else beeps and redraws the screen, which removes
// the wrong answer.
void Setup::ChooseBbsType() {
  while (true) {
    DrawChoiceScreen();
    screen_.MoveTo(18, 49);
    screen_.SetColour(colour::kLightRed, colour::kBlack);
    question_ = "the question: Enter Your Choice:";
    std::string choice = ReadAnswer();
    if (choice == "1" || choice == "2" || choice == "3") {
      answers_.bbsType = choice == "1"   ? BbsType::kWildcat1
                         : choice == "2" ? BbsType::kWildcat3
                                         : BbsType::kOther;
      answers_.dropFileKind = DropFileKindFor(answers_.bbsType);
      return;
    }
    Bell();
  }
}

void Setup::DrawChoiceScreen() {
  ClearScreen();
  const std::string top = Repeat(1, 201) + Repeat(34, 205) + Repeat(1, 187);
  const std::string blank = Repeat(1, 186) + Repeat(34, ' ') + Repeat(1, 186);
  const std::string choiceRow = BoxRow(186, ' ', 179, 186);
  const std::string divider = BoxRow(199, 196, 197, 182);
  const std::string rows[] = {top,       blank,     BoxRow(204, 205, 209, 185),
                              choiceRow, divider,   choiceRow,
                              divider,   choiceRow, BoxRow(200, 205, 207, 188)};
  // Nine rows from 8 to 16. The choice rows have the indexes 3, 5 and 7 and so stand on 11, 13 and
  // 15, where the loop below puts the digits and names.
  for (int i = 0; i < 9; ++i) WriteAt(8 + i, 22, colour::kBlue, rows[i]);
  WriteAt(9, 32, colour::kLightGreen, "BBS CONFIGURATION");
  const std::string_view names[] = {"Wildcat Version 1.xx or 2.xx",
                                    "Wildcat Version 3.xx", "Other BBS Than Wildcat"};
  for (int i = 0; i < 3; ++i) {
    WriteAt(11 + 2 * i, 24, colour::kLightRed,
            std::string(1, static_cast<char>('1' + i)));
    WriteAt(11 + 2 * i, 28, colour::kLightCyan, names[i]);
  }
  WriteAt(18, 30, colour::kBrightWhite, "Enter Your Choice: ");
}

void Setup::WriteBbsInfoHeading() {
  WriteAt(2, 36, colour::kLightBlue, "BBS INFO");
  WriteAt(3, 36, colour::kBrightWhite, Repeat(8, 205));
}

void Setup::AskBbsInfo() {
  ClearScreen();
  WriteBbsInfoHeading();
  answers_.bbsName = AskField(6, "BBS NAME", 14, 19);
  answers_.sysopFirstName = AskField(8, "SYSOP'S FIRST NAME", 24, 29);
  answers_.sysopLastName = AskField(10, "SYSOP'S LAST NAME", 23, 28);
  if (answers_.bbsType == BbsType::kWildcat1) {
    answers_.dropFileDirectory =
        AskFieldWithExample(12, "PATH TO CALLINFO.BBS", "(Ex: D:\\WILDCAT)", 22, 27);
  } else {
    std::string_view example =
        answers_.bbsType == BbsType::kOther ? "(Ex: D:\\PCBOARD)" : "(Ex: D:\\WILDCAT)";
    answers_.dropFileDirectory =
        AskFieldWithExample(12, "PATH TO DOOR.SYS", example, 22, 27);
  }
  AskLockedDte();
  // The baud question, when it was asked, used this row.
  screen_.MoveTo(17, kLabelColumn);
  screen_.Write(Repeat(70, ' '));
  answers_.bulletinDirectory =
      AskFieldWithExample(17, "PATH TO BULLETINS", "(Ex: D:\\BULLETIN)", 22, 27);
  answers_.bulletinName =
      AskFieldWithExample(20, "NAME OF BULLETIN", "(Ex: BULL12)", 18, 23);
}

// Leaves either the baud rate, as the text that was typed, or the word NO in lockedDte. An answer
// that is neither yes nor no beeps and is asked again.
void Setup::AskLockedDte() {
  while (true) {
    if (std::optional<bool> locked =
            YesNoAnswer(AskField(15, "LOCKED DTE (Y/N)", 22, 27))) {
      answers_.lockedDte = *locked ? AskField(17, "BAUD RATE TO LOCK AT", 26, 31) : "NO";
      return;
    }
    Bell();
  }
}

void Setup::ShowBbsSummary() {
  ClearScreen();
  WriteBbsInfoHeading();
  ShowValue(6, "BBS NAME", 14, 19, answers_.bbsName);
  ShowValue(8, "SYSOP'S FIRST NAME", 24, 29, answers_.sysopFirstName);
  ShowValue(10, "SYSOP'S LAST NAME", 23, 28, answers_.sysopLastName);
  if (answers_.bbsType == BbsType::kWildcat1) {
    ShowValue(12, "PATH TO CALLINFO.BBS", 26, 31, DropFilePath(answers_));
  } else {
    ShowValue(12, "PATH TO DOOR.SYS", 22, 27, DropFilePath(answers_));
  }
  ShowValue(14, "LOCKED DTE", 16, 21, answers_.lockedDte);
  ShowValue(16, "PATH TO BULLETINS", 23, 28, UpperCase(answers_.bulletinDirectory));
  ShowValue(18, "NAME OF BULLETINS", 23, 28, UpperCase(answers_.bulletinName));
}

void Setup::CreateConfigFile() {
  ClearScreen();
  WriteAt(10, 32, colour::kBrightWhite, "CREATING");
  WriteAt(10, 41, colour::kLightBlue, kConfigFileName);
  WriteAt(12, 32, colour::kLightGreen, "One moment please");
  // The conversion of the answers runs inside the callback as well, so a DosError from it is
  // reported as a failure to write this file.
  CreateFile(kConfigFileName, [this] {
    WriteDoorConfig(files_, DoorConfigFrom(answers_), BulletinPathsFrom(answers_));
  });
  PressAnyKey();
}

void Setup::AskBatchQuestions() {
  ClearScreen();
  answers_.batchPrefix =
      BatchPrefixFor(AskField(6, "DOES YOUR SYSTEM USE DOORxx.BAT (Y/N)", 43, 48));
  answers_.doorNumber = AskField(8, "WHAT NUMBER WILL THIS DOOR USE", 36, 41);
  answers_.doorDrive = AskField(10, "ENTER THE DRIVE FOR SGPT.EXE", 38, 43);
  answers_.doorDirectory = AskFieldWithExample(12, "ENTER THE PATH TO SGPT.EXE",
                                               "(Ex: WILDCAT\\DOORS\\SGPT)", 32, 37);
  answers_.bbsDrive = AskField(15, "ENTER THE DRIVE FOR THE BBS PROGRAM", 41, 46);
  answers_.bbsDirectory =
      AskFieldWithExample(17, "ENTER PATH TO THE BBS PROGRAM", "(Ex: WILDCAT)", 19, 24);
  // The command that restarts the BBS is asked for only when the type does not settle it; the
  // empty one leaves an empty line in the batch file.
  switch (answers_.bbsType) {
    case BbsType::kWildcat1:
      answers_.bbsCommand = "CAT";
      break;
    case BbsType::kWildcat3:
      answers_.bbsCommand = "";
      break;
    case BbsType::kOther:
      answers_.bbsCommand = AskFieldWithExample(20, "ENTER THE COMMAND TO CALL BBS",
                                                "(EX: CAT for Wildcat)", 27, 32);
      break;
  }
}

void Setup::ShowBatchSummary() {
  ClearScreen();
  WriteAt(2, 27, colour::kLightBlue, "INFORMATION FOR " + BatchFileName(answers_));
  WriteAt(3, 27, colour::kBrightWhite, Repeat(26, 205));
  ShowValue(6, "PATH TO SGPT.EXE", 26, 31, DoorPathText(answers_));
  ShowValue(8, "PATH TO THE BBS PROGRAM", 29, 34, BbsPathText(answers_));
  ShowValue(10, "COMMAND TO CALL THE BBS PROGRAM", 37, 42,
            UpperCase(answers_.bbsCommand));
}

void Setup::CreateBatchFile() {
  const std::string name = BatchFileName(answers_);
  ClearScreen();
  WriteAt(10, 31, colour::kBrightWhite, "CREATING");
  WriteAt(10, 40, colour::kLightBlue, name);
  WriteAt(12, 32, colour::kLightGreen, "One moment please");
  CreateFile(name, [&] { files_.CreateOrReplace(name, BatchFileText(answers_)); });
  PressAnyKey();
}

void Setup::ShowInstructions() {
  const std::string name = BatchFileName(answers_);
  ClearScreen();
  WriteAt(6, kLabelColumn, colour::kLightGreen,
          "Set up of SGPT.CFG and " + name + " files is complete.  You must");
  WriteAt(7, kLabelColumn, colour::kLightGreen,
          "now move the file " + name + " to the same directory as Wildcat and");
  WriteAt(8, kLabelColumn, colour::kLightGreen,
          "move the file SGPT.CFG into the same directory as SGPT.EXE.");
  WriteAt(10, kLabelColumn, colour::kBrightWhite,
          "Please note that if you are using a BBS OTHER THAN Wildcat, you may have");
  WriteAt(11, kLabelColumn, colour::kBrightWhite,
          "to make some minor, cosmetic changes to " + name + ", in order for");
  WriteAt(12, kLabelColumn, colour::kBrightWhite, "it to work properly with your BBS.");
  PressAnyKey();
}

void Setup::ShowClosing() {
  ClearScreen();
  WriteAt(3, 13, colour::kBrightWhite,
          "Thank you for choosing a Quorvel Systems door product!");
  // The goblet stands on rows 5 to 16.
  constexpr int kGobletTop = 5;
  for (const EmblemRow& part : kGobletEmblem) {
    // part.row counts from 0 at the goblet's top, so row 0 lands on 5 and row 11 on 16.
    WriteAt(kGobletTop + part.row, part.column, colour::kLightBlue, part.text);
  }
  WriteAt(18, kLabelColumn, colour::kBrightWhite,
          "Once you've compared us to the competition...");
  WriteAt(19, kLabelColumn, colour::kBrightWhite, "The choice becomes ");
  WriteAt(19, 24, colour::kLightBlue, "QUORVEL");
  WriteAt(19, 32, colour::kBrightWhite, "clear!  Quorvel Systems International!");
  screen_.MoveTo(22, 1);
  // Drawn here and not by PressAnyKey, as this prompt blinks on blue; TakePauseKey still gives it
  // the same rules as the other pauses.
  screen_.SetColour(kBlinkingBrightWhite, colour::kBlue);
  screen_.Write("Press any key to continue...");
  screen_.NewLine();
  screen_.SetColour(colour::kCyan, colour::kBlack);
  TakePauseKey();
  ClearScreen();
}

void Setup::ClearScreen() { screen_.ClearWindow(); }

// Ends with NewLine, which moves the cursor off the text; whoever reads an answer next must place
// the cursor and choose the colour again, as AskOnRow does.
void Setup::WriteAt(int row, int column, colour::PcColour foreground,
                    std::string_view text) {
  screen_.MoveTo(row, column);
  screen_.SetColour(foreground, colour::kBlack);
  screen_.Write(text);
  screen_.NewLine();
}

void Setup::ShowValue(int row, std::string_view label, int arrowColumn, int valueColumn,
                      std::string_view value) {
  WriteAt(row, kLabelColumn, colour::kLightGreen, label);
  WriteAt(row, arrowColumn, colour::kBrightWhite, kArrow);
  WriteAt(row, valueColumn, colour::kLightBlue, value);
}

std::string Setup::AskField(int row, std::string_view label, int arrowColumn,
                            int answerColumn) {
  return AskOnRow(row, label, arrowColumn, answerColumn, label);
}

// Uses two rows: the label on the first, the example with the arrow and the answer on the second.
// The label and not the example is passed on as the question, for the failure message.
std::string Setup::AskFieldWithExample(int row, std::string_view label,
                                       std::string_view example, int arrowColumn,
                                       int answerColumn) {
  WriteAt(row, kLabelColumn, colour::kLightGreen, label);
  return AskOnRow(row + 1, example, arrowColumn, answerColumn, label);
}

std::string Setup::AskOnRow(int row, std::string_view text, int arrowColumn,
                            int answerColumn, std::string_view question) {
  WriteAt(row, kLabelColumn, colour::kLightGreen, text);
  WriteAt(row, arrowColumn, colour::kBrightWhite, kArrow);
  screen_.MoveTo(row, answerColumn);
  screen_.SetColour(colour::kLightBlue, colour::kBlack);
  // Set before the reading starts, since input may end in the middle of it: FailureText then says
  // "input ended at the question: BBS NAME".
  question_ = "the question: " + std::string(question);
  return ReadAnswer();
}

bool Setup::Confirmed(int row) {
  while (true) {
    WriteAt(row, kLabelColumn, colour::kBrightWhite, "ARE THESE CORRECT (Y/N)?");
    screen_.MoveTo(row, 30);
    screen_.SetColour(colour::kLightBlue, colour::kBlack);
    question_ = "the question: ARE THESE CORRECT (Y/N)?";
    if (std::optional<bool> yes = YesNoAnswer(ReadAnswer())) return *yes;
    Bell();
    screen_.MoveTo(row, kLabelColumn);
    // Blanks columns 5 to 54, the prompt and the answer after it, before the prompt is written
    // again.
    screen_.Write(Repeat(50, ' '));
  }
}

// Reads until ParseAnswerItem can take the line as one item: Owl, The without quotes is turned
// down and typed again on the line after the notice. An empty line is an answer like any other.
std::string Setup::ReadAnswer() {
  while (true) {
    std::string line = TypeLine();
    screen_.NewLine();
    if (std::optional<std::string> answer = ParseAnswerItem(line)) return *answer;
    screen_.Write("Redo from start");
    screen_.NewLine();
  }
}

// Echoes the typed characters at the cursor in the current colour. The cell of
// the line's first character is tracked as an index into the screen, so that
// Backspace finds the cell to blank even after the line wrapped or scrolled.
std::string Setup::TypeLine() {
  constexpr int kCells = TextScreen::kRows * TextScreen::kColumns;
  // Counts cells from 0 across the rows: an answer at row 6, column 19 starts at 5 * 80 + 18 =
  // 418.
  int origin = (screen_.row() - 1) * TextScreen::kColumns + screen_.column() - 1;
  std::string line;
  while (true) {
    PcKey key = NextKey();
    if (key.extended()) continue;
    uint8_t character = key.character;
    if (character == kEnter) return line;
    if (character == kBackspace || character == kDelete) {
      if (!line.empty()) {
        line.pop_back();
        // After pop_back the size is the index of the removed character: deleting the B of AB
        // blanks cell origin + 1.
        EraseTypedCharacter(origin + static_cast<int>(line.size()));
      }
      continue;
    }
    // Control characters other than Tab are dropped. None of the bytes the screen acts on gets
    // through, so each echoed character fills one cell, as the index arithmetic requires.
    if (character < ' ' && character != kTab) continue;
    if (line.size() >= kMaxAnswerLength) {
      Bell();
      continue;
    }
    // Past the last cell the screen scrolls up one row under the line.
    if (origin + static_cast<int>(line.size()) >= kCells) origin -= TextScreen::kColumns;
    line.push_back(static_cast<char>(character));
    screen_.Write(std::string_view(&line.back(), 1));
  }
}

void Setup::EraseTypedCharacter(int cellIndex) {
  if (cellIndex < 0) return;  // scrolled off the top; nothing left to blank
  int row = cellIndex / TextScreen::kColumns + 1;
  int column = cellIndex % TextScreen::kColumns + 1;
  screen_.MoveTo(row, column);
  screen_.Write(" ");
  // The blank moved the cursor on; it goes back so that the next character fills this cell.
  screen_.MoveTo(row, column);
}

void Setup::PressAnyKey() {
  WriteAt(22, 1, colour::kBrightWhite, "Press ");
  WriteAt(22, 7, colour::kLightGreen, "any key ");
  WriteAt(22, 15, colour::kBrightWhite, "to continue");
  WriteAt(22, 26, colour::kLightBlue, "...");
  TakePauseKey();
}

void Setup::TakePauseKey() {
  // A script holds the answers only: its next line belongs to the next
  // question.
  if (scriptedKeys_) return;
  question_ = "the pause: Press any key to continue...";
  NextKey();
}

void Setup::Bell() { view_.Beep(); }

// Polls before it looks for the end of input, so keys that are already there are still handed out.
// It paints only when none is waiting, and with that the screen is up to date whenever the setup
// waits for the SysOp.
PcKey Setup::NextKey() {
  while (true) {
    if (std::optional<PcKey> key = keyboard_.Poll()) {
      if (key->character != kCtrlC) return *key;
      // The end of input throws the same code; this flag is what lets FailureText tell the two
      // apart.
      interrupted_ = true;
      throw DosError(error_code::kInputPastEnd, "the SysOp interrupted the setup");
    }
    if (keyboard_.AtEnd() || keyboard_.HungUp()) {
      throw DosError(error_code::kInputPastEnd, "the setup's input ended");
    }
    view_.Paint(screen_);
    const int descriptors[] = {keyboard_.WaitDescriptor()};
    const WaitResult result = wait_.WaitForInput(descriptors, kKeyWait);
    // Index 0 is the keyboard, the only descriptor waited on. A hang-up is noted and not thrown
    // here, so the loop polls once more before it gives up; a timeout does neither and goes round
    // again.
    if (result.HungUp(0)) {
      keyboard_.NoteHangUp();
    } else if (result.Readable(0)) {
      keyboard_.NoteInputReady();
    }
  }
}

// Runs write and keeps the record for FailureText: a DosError leaves the name in failedFile_ and
// goes on to Run unchanged, and writtenFiles_ gets the name only after write has returned.
void Setup::CreateFile(std::string_view name, const std::function<void()>& write) {
  // The SysOp sees "CREATING" while the disk works.
  view_.Paint(screen_);
  try {
    write();
  } catch (const DosError&) {
    failedFile_ = std::string(name);
    throw;
  }
  writtenFiles_.emplace_back(name);
}

}  // namespace sgpt
