#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen_view.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/wait.h"
#include "setup/setup_answers.h"

namespace sgpt {

// The setup program's dialogue at the local console: it asks for the host BBS,
// writes SGPT.CFG once the SysOp confirms the answers, asks for the door batch
// file, writes it once confirmed, and says where the two files belong.
//
// It owns none of the platform objects, so tests can run it against a scripted
// keyboard and an in-memory file store and read the screen's cells.
class Setup {
 public:
  // With `scriptedKeys` the keys come from a script of answers, and the
  // "Press any key" pauses take none.
  Setup(TextScreen& screen, ScreenView& view, Keyboard& keyboard, InputWait& wait,
        DosFiles& files, bool scriptedKeys = false);

  // Runs the whole dialogue and leaves the console as it was found. Returns 0
  // after the closing screen. Returns 1 when the keys run out before the
  // dialogue is done (scripted input that ends early), when the SysOp types
  // Ctrl-C (the console is raw, so this is the only way out of a setup
  // started by mistake), or when a file cannot be written; then one line on
  // `errors` says why (for input that ended, the question that was waiting)
  // and which files were written, and no answer that was not confirmed
  // reaches a file.
  int Run(std::ostream& errors);

  const SetupAnswers& answers() const { return answers_; }

 private:
  void Dialogue();

  // The steps, in the order the SysOp meets them.
  void ShowOpening();
  void ChooseBbsType();
  void DrawChoiceScreen();
  void AskBbsInfo();
  void AskLockedDte();
  void ShowBbsSummary();
  void CreateConfigFile();
  void AskBatchQuestions();
  void ShowBatchSummary();
  void CreateBatchFile();
  void ShowInstructions();
  void ShowClosing();

  // What every screen is made of.
  void ClearScreen();
  void WriteAt(int row, int column, colour::PcColour foreground, std::string_view text);
  void WriteBbsInfoHeading();
  void ShowValue(int row, std::string_view label, int arrowColumn, int valueColumn,
                 std::string_view value);
  std::string AskField(int row, std::string_view label, int arrowColumn,
                       int answerColumn);
  // A label with an example line under it; arrow and answer go on the example's
  // row.
  std::string AskFieldWithExample(int row, std::string_view label,
                                  std::string_view example, int arrowColumn,
                                  int answerColumn);
  // Writes `text` and the arrow on `row` and reads the answer to `question`.
  std::string AskOnRow(int row, std::string_view text, int arrowColumn, int answerColumn,
                       std::string_view question);
  // "ARE THESE CORRECT (Y/N)?" until Y or N; true for Y.
  bool Confirmed(int row);
  std::string ReadAnswer();
  std::string TypeLine();
  void EraseTypedCharacter(int cellIndex);
  void PressAnyKey();
  // The key of a pause, unless the keys are scripted.
  void TakePauseKey();
  void Bell();
  // The next key; blocks without spinning and paints the screen first. Throws
  // DosError 62 once the keyboard can never give another key, or on Ctrl-C.
  PcKey NextKey();

  // Runs `write`, which creates the file `name`; remembers the name for the
  // message when it fails and for the end-of-input message when it succeeds.
  void CreateFile(std::string_view name, const std::function<void()>& write);
  std::string FailureText(const DosError& error) const;

  TextScreen& screen_;
  ScreenView& view_;
  Keyboard& keyboard_;
  InputWait& wait_;
  DosFiles& files_;
  SetupAnswers answers_;
  std::vector<std::string> writtenFiles_;
  std::string failedFile_;
  bool interrupted_ = false;
  bool scriptedKeys_;
  // The question or pause the dialogue waits at, for the end-of-input message.
  std::string question_;
};

}  // namespace sgpt
