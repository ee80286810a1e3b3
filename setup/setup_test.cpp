/*
 * Drives the setup dialogue with typed keys and checks what it leaves behind: the files' bytes,
 * the screen's cells, the cursor, the stored answers, the error line and the status.
 * BbsInfoAnswers and BatchAnswers turn answers into key strings, WholeDialogue joins them with the
 * keys of the pauses, and Rig plays them into a Setup on fakes. Since the rig's keyboard ends with
 * its keys, cutting a script short freezes the dialogue at the screen under test, and Run then
 * returns 1. ExpectScreen compares that screen cell by cell with a list of Shown texts.
 */
#include "setup/setup.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/files/dos_files_posix.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_files.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_view.h"
#include "testing/fake_wait.h"
#include "testing/memory_files.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

std::string Chars(int count, uint8_t code) {
  return std::string(static_cast<size_t>(count), static_cast<char>(code));
}
std::string Char(uint8_t code) { return Chars(1, code); }
std::string Spaces(int count) { return Chars(count, ' '); }

// A text the screen should show: its place and colour (16 and up: blinking).
struct Shown {
  int row;
  int column;
  int colour;
  std::string text;
  int background = 0;
};

// Compares the whole screen with the texts: every other cell must be blank on
// black. A blank cell's foreground cannot be seen and is not compared.
void ExpectScreen(const TextScreen& screen, const std::vector<Shown>& texts) {
  std::array<std::string, TextScreen::kRows> rows;
  rows.fill(Spaces(TextScreen::kColumns));
  std::array<std::array<TextScreen::Cell, TextScreen::kColumns>, TextScreen::kRows>
      cells{};
  for (auto& row : cells) row.fill(TextScreen::Cell{});
  // Texts are laid down in list order, so a later one replaces the cells it covers, blanks
  // included. ChoiceScreen uses this to put its labels inside a box drawn first.
  for (const Shown& shown : texts) {
    for (size_t i = 0; i < shown.text.size(); ++i) {
      // A text must fit on its row: nothing here wraps or clips it, and the index would run past
      // column 80.
      int column = shown.column + static_cast<int>(i);
      rows[shown.row - 1][column - 1] = shown.text[i];
      // The colour is split the way a PC attribute is: 31 gives foreground 31 & 15 = 15 and, being
      // 16 or more, blinking.
      cells[shown.row - 1][column - 1] =
          TextScreen::Cell{.character = static_cast<uint8_t>(shown.text[i]),
                           .foreground = static_cast<uint8_t>(shown.colour & 15),
                           .background = static_cast<uint8_t>(shown.background),
                           .blink = shown.colour >= 16};
    }
  }
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    EXPECT_EQ(screen.RowText(row), rows[row - 1]) << "row " << row;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const TextScreen::Cell& want = cells[row - 1][column - 1];
      const TextScreen::Cell& got = screen.At(row, column);
      // For a wanted blank only the background counts; its blink is left out along with the
      // foreground. A character that differs from the wanted one has already been reported by the
      // row comparison above.
      bool same = want.character == ' '
                      ? got.background == want.background
                      : got.foreground == want.foreground &&
                            got.background == want.background && got.blink == want.blink;
      if (!same) {
        ADD_FAILURE() << "colour at row " << row << ", column " << column << ": "
                      << int(got.foreground) << " on " << int(got.background)
                      << (got.blink ? " blinking" : "") << ", want "
                      << int(want.foreground) << " on " << int(want.background)
                      << (want.blink ? " blinking" : "");
        break;  // one report per row is enough
      }
    }
  }
}

const std::vector<Shown> kPressAnyKey = {{22, 1, 15, "Press "},
                                         {22, 7, 10, "any key "},
                                         {22, 15, 15, "to continue"},
                                         {22, 26, 9, "..."}};

std::vector<Shown> With(std::vector<Shown> texts, const std::vector<Shown>& more) {
  texts.insert(texts.end(), more.begin(), more.end());
  return texts;
}

// The frame spans columns 22 to 57: a border, 3 columns for the number, a divider, 30 columns for
// the name and a border make 36. The digits at column 24 and the names at column 28 therefore fall
// into blanks of `cell`.
std::vector<Shown> ChoiceScreen() {
  const std::string cell = Char(186) + Spaces(3) + Char(179) + Spaces(30) + Char(186);
  const std::string rule =
      Char(199) + Chars(3, 196) + Char(197) + Chars(30, 196) + Char(182);
  return {
      {8, 22, 1, Char(201) + Chars(34, 205) + Char(187)},
      {9, 22, 1, Char(186)},
      {9, 32, 10, "BBS CONFIGURATION"},
      {9, 57, 1, Char(186)},
      {10, 22, 1, Char(204) + Chars(3, 205) + Char(209) + Chars(30, 205) + Char(185)},
      {11, 22, 1, cell},
      {12, 22, 1, rule},
      {13, 22, 1, cell},
      {14, 22, 1, rule},
      {15, 22, 1, cell},
      {16, 22, 1, Char(200) + Chars(3, 205) + Char(207) + Chars(30, 205) + Char(188)},
      {11, 24, 12, "1"},
      {11, 28, 11, "Wildcat Version 1.xx or 2.xx"},
      {13, 24, 12, "2"},
      {13, 28, 11, "Wildcat Version 3.xx"},
      {15, 24, 12, "3"},
      {15, 28, 11, "Other BBS Than Wildcat"},
      {18, 30, 15, "Enter Your Choice: "},
  };
}

const std::vector<Shown> kBbsInfoHeading = {{2, 36, 9, "BBS INFO"},
                                            {3, 36, 15, Chars(8, 205)}};

// A label, its arrow and what follows the arrow.
std::vector<Shown> Field(int row, std::string label, int arrowColumn, int valueColumn,
                         std::string value) {
  return {{row, 5, 10, std::move(label)},
          {row, arrowColumn, 15, "===>"},
          {row, valueColumn, 9, std::move(value)}};
}

// The defaults are a complete set of acceptable answers, so a test names only the fields it is
// about. The paths are in lower case, which lets the tests see where the program upper-cases them.
struct BbsInfoAnswers {
  std::string name = "Night Owl";
  std::string first = "Sam";
  std::string last = "Spade";
  std::string dropDirectory = "c:\\wildcat";
  std::string locked = "N";
  std::string baud;  // typed only when `locked` is Y
  std::string bulletinDirectory = "c:\\wildcat\\bull";
  std::string bulletinName = "bull12";

  std::string Keys() const {
    std::string keys =
        name + "\r" + first + "\r" + last + "\r" + dropDirectory + "\r" + locked + "\r";
    // The rate is asked only after Y or y. Sending it at another time would shift the script by
    // one line, and the rate would be read as the path to the bulletins.
    if (locked == "Y" || locked == "y") keys += baud + "\r";
    return keys + bulletinDirectory + "\r" + bulletinName + "\r";
  }
};

struct BatchAnswers {
  std::string prefix = "y";
  std::string number = "5";
  std::string doorDrive = "c";
  std::string doorDirectory = "wildcat\\doors\\sgpt";
  std::string bbsDrive = "c";
  std::string bbsDirectory = "wildcat";
  std::string command;  // typed only for another BBS than Wildcat

  // The command question exists only for choice 3. Passing false after that choice leaves the
  // dialogue waiting there, which BatchQuestionsOfAnotherBbs relies on.
  std::string Keys(bool asksCommand) const {
    std::string keys = prefix + "\r" + number + "\r" + doorDrive + "\r" + doorDirectory +
                       "\r" + bbsDrive + "\r" + bbsDirectory + "\r";
    return asksCommand ? keys + command + "\r" : keys;
  }
};

// Every key of a dialogue that is confirmed at once, from the opening screen
// to the closing one; `choice` is the BBS type's number.
std::string WholeDialogue(const std::string& choice, const BbsInfoAnswers& bbs,
                          const BatchAnswers& batch) {
  // The five lone blanks answer the pauses: the opening, the SGPT.CFG screen, the batch file
  // screen, the instructions and the closing.
  return " " + choice + "\r" + bbs.Keys() + "Y\r" + " " + batch.Keys(choice == "3") +
         "Y\r" + " " + " " + " ";
}

// One run of the dialogue over scripted keys; the keyboard ends when they are
// used up, as piped input does.
struct Rig {
  // `hostFiles`, when given, replaces the in-memory store and must outlive the rig.
  explicit Rig(std::string_view keys, DosFiles* hostFiles = nullptr,
               bool scripted = false)
      : setup(screen, view, keyboard, wait, hostFiles ? *hostFiles : files, scripted) {
    keyboard.PushText(keys);
  }
  int Run() { return setup.Run(errors); }

  TextScreen screen;
  FakeView view;
  FakeKeyboard keyboard{/*endsWhenEmpty=*/true};
  FakeWait wait;
  MemoryDosFiles files;
  std::ostringstream errors;
  // Declared last: it holds references to the members above, which have to be built before it and
  // destroyed after it.
  sgpt::Setup setup;
};

constexpr std::string_view kEndedAtPause =
    "sgptset: input ended at the pause: Press any key to continue...; ";

// Each case follows one set of answers to the exact bytes of both files. SGPT.CFG holds the
// drop-file kind, three names, the drop-file path, the locked rate or NO, two bulletin paths and
// an empty line, each ended by CR LF.
TEST(SetupTest, WholeDialogueWritesBothFiles) {
  struct Case {
    std::string name;
    std::string choice;
    BbsInfoAnswers bbs;
    BatchAnswers batch;
    std::string config;
    std::string batchName;
    std::string batchText;
  };
  // The drop-file path is directory, backslash and file name with nothing trimmed, so `C:\` gives
  // `C:\\DOOR.SYS` and an empty directory gives `\DOOR.SYS`. An empty rate after Y leaves the
  // sixth line empty instead of NO. Y makes the prefix DOOR, n makes it LIVE, and `maybe` keeps
  // its own letter case in maybe7.BAT. The batch file's last line is CAT for choice 1, empty for
  // choice 2 and the typed command in upper case for choice 3.
  const Case cases[] = {
      {"wildcat 1, locked at a rate",
       "1",
       {.locked = "y", .baud = "19200"},
       {},
       "1\r\nNight Owl\r\nSam\r\nSpade\r\nC:\\WILDCAT\\CALLINFO.BBS\r\n19200\r\n"
       "C:\\WILDCAT\\BULL\\BULL12.SCR\r\nC:\\WILDCAT\\BULL\\BULL12.BBS\r\n\r\n",
       "DOOR5.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
       "CD\\WILDCAT\r\nCAT\r\n"},
      {"wildcat 3, quoted name, trailing backslashes, not locked",
       "2",
       {.name = "\"Owl, The\"",
        .first = "sam",
        .dropDirectory = "C:\\",
        .locked = "n",
        .bulletinDirectory = "d:\\bull\\"},
       {.prefix = "Y"},
       "2\r\nOwl, The\r\nsam\r\nSpade\r\nC:\\\\DOOR.SYS\r\nNO\r\n"
       "D:\\BULL\\\\BULL12.SCR\r\nD:\\BULL\\\\BULL12.BBS\r\n\r\n",
       "DOOR5.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
       "CD\\WILDCAT\r\n\r\n"},
      {"other BBS, empty directory, LIVE",
       "3",
       {.dropDirectory = "", .locked = "N"},
       {.prefix = "n", .number = "12", .command = "pcboard"},
       "2\r\nNight Owl\r\nSam\r\nSpade\r\n\\DOOR.SYS\r\nNO\r\n"
       "C:\\WILDCAT\\BULL\\BULL12.SCR\r\nC:\\WILDCAT\\BULL\\BULL12.BBS\r\n\r\n",
       "LIVE12.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
       "CD\\WILDCAT\r\nPCBOARD\r\n"},
      {"wildcat 1, empty directory and rate, another prefix",
       "1",
       {.dropDirectory = "", .locked = "Y", .baud = ""},
       {.prefix = "maybe", .number = "7"},
       "1\r\nNight Owl\r\nSam\r\nSpade\r\n\\CALLINFO.BBS\r\n\r\n"
       "C:\\WILDCAT\\BULL\\BULL12.SCR\r\nC:\\WILDCAT\\BULL\\BULL12.BBS\r\n\r\n",
       "maybe7.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
       "CD\\WILDCAT\r\nCAT\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(WholeDialogue(c.choice, c.bbs, c.batch));
    EXPECT_EQ(rig.Run(), 0);
    EXPECT_EQ(rig.errors.str(), "");
    EXPECT_EQ(rig.keyboard.pending(), 0u);
    EXPECT_EQ(rig.view.beeps, 0);
    EXPECT_EQ(rig.view.suspends, 1);
    EXPECT_EQ(rig.files.files.size(), 2u);
    EXPECT_EQ(rig.files.Content("SGPT.CFG"), c.config);
    ASSERT_TRUE(rig.files.Exists(c.batchName));
    EXPECT_EQ(rig.files.Content(c.batchName), c.batchText);
  }
}

// The same answers as in a typed run, without the blanks for the five pauses. Were a pause to take
// a key here, it would swallow the first character of the next answer.
TEST(SetupTest, ScriptedAnswersSkipThePauses) {
  const BbsInfoAnswers bbs;
  const BatchAnswers batch;
  const std::string answers = "1\r" + bbs.Keys() + "Y\r" + batch.Keys(false) + "Y\r";
  Rig whole(answers, nullptr, /*scripted=*/true);
  EXPECT_EQ(whole.Run(), 0);
  EXPECT_EQ(whole.errors.str(), "");
  EXPECT_EQ(whole.files.Content("DOOR5.BAT"),
            "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
            "CD\\WILDCAT\r\nCAT\r\n");

  // A script that ends names the question it left waiting, not a pause.
  const struct {
    std::string keys;
    std::string message;
  } cases[] = {
      {"", "the question: Enter Your Choice:; nothing was written"},
      {"1\rNight Owl\rSam\rSpade\rc:\\wc\rN\r",
       "the question: PATH TO BULLETINS; nothing was written"},
      {"1\r" + bbs.Keys() + "Y\r",
       "the question: DOES YOUR SYSTEM USE DOORxx.BAT (Y/N); SGPT.CFG was written, the "
       "batch file was not"},
      {"1\r" + bbs.Keys() + "Y\r" + batch.Keys(false),
       "the question: ARE THESE CORRECT (Y/N)?; SGPT.CFG was written, the batch file was "
       "not"},
  };
  // The third script ends right after the Y that writes SGPT.CFG, so the message now names that
  // file, and the question waiting is already the first batch one because the pause between them
  // took no key.
  for (const auto& c : cases) {
    Rig rig(c.keys, nullptr, /*scripted=*/true);
    EXPECT_EQ(rig.Run(), 1);
    EXPECT_EQ(rig.errors.str(), "sgptset: input ended at " + c.message + "\n");
  }
}

// A refusal goes back to the first question of its own part: n after the BBS summary repeats the
// names and paths but not the choice of BBS, and N after the batch summary repeats only the batch
// questions. The second set must replace the first completely: locked is now n, so the earlier
// 2400 gives way to NO, and no DOOR1.BAT appears.
TEST(SetupTest, NoAtEitherConfirmationAsksEverythingAgain) {
  BbsInfoAnswers first{.name = "First", .locked = "y", .baud = "2400"};
  BbsInfoAnswers second{.name = "Second", .dropDirectory = "e:\\pcb", .locked = "n"};
  BatchAnswers firstBatch{.prefix = "y", .number = "1", .command = "first"};
  BatchAnswers secondBatch{.prefix = "n", .number = "12", .command = "pcboard"};
  Rig rig(" 3\r" + first.Keys() + "n\r" + second.Keys() + "Y\r" + " " +
          firstBatch.Keys(true) + "N\r" + secondBatch.Keys(true) + "y\r" + "   ");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_EQ(rig.keyboard.pending(), 0u);
  EXPECT_EQ(rig.files.files.size(), 2u);
  EXPECT_EQ(rig.files.Content("SGPT.CFG"),
            "2\r\nSecond\r\nSam\r\nSpade\r\nE:\\PCB\\DOOR.SYS\r\nNO\r\n"
            "C:\\WILDCAT\\BULL\\BULL12.SCR\r\nC:\\WILDCAT\\BULL\\BULL12.BBS\r\n\r\n");
  EXPECT_EQ(rig.files.Content("LIVE12.BAT"),
            "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
            "CD\\WILDCAT\r\nPCBOARD\r\n");
}

// After N the summary is cleared away, and only the heading and the first question remain. The
// arrow takes columns 14 to 17 and a blank follows, which puts the cursor at 19.
TEST(SetupTest, NoAtTheBbsConfirmationStartsOnAnEmptyScreen) {
  Rig rig(" 3\r" + BbsInfoAnswers{}.Keys() + "N\r");
  EXPECT_EQ(rig.Run(), 1);
  EXPECT_EQ(rig.errors.str(),
            "sgptset: input ended at the question: BBS NAME; nothing was written\n");
  EXPECT_TRUE(rig.files.files.empty());
  ExpectScreen(rig.screen,
               With(kBbsInfoHeading, {{6, 5, 10, "BBS NAME"}, {6, 14, 15, "===>"}}));
  EXPECT_EQ(rig.screen.row(), 6);
  EXPECT_EQ(rig.screen.column(), 19);
}

// The blank after Y answers the pause of the SGPT.CFG screen. That file was confirmed on its own
// and stays, while the batch questions begin again on a screen without a heading.
TEST(SetupTest, NoAtTheBatchConfirmationStartsOnAnEmptyScreen) {
  Rig rig(" 1\r" + BbsInfoAnswers{}.Keys() + "Y\r" + " " + BatchAnswers{}.Keys(false) +
          "n\r");
  EXPECT_EQ(rig.Run(), 1);
  EXPECT_EQ(
      rig.errors.str(),
      "sgptset: input ended at the question: DOES YOUR SYSTEM USE DOORxx.BAT (Y/N); "
      "SGPT.CFG was written, the batch file was not\n");
  EXPECT_EQ(rig.files.files.size(), 1u);
  EXPECT_TRUE(rig.files.Exists("SGPT.CFG"));
  ExpectScreen(rig.screen, {{6, 5, 10, "DOES YOUR SYSTEM USE DOORxx.BAT (Y/N)"},
                            {6, 43, 15, "===>"}});
  EXPECT_EQ(rig.screen.row(), 6);
  EXPECT_EQ(rig.screen.column(), 48);
}

TEST(SetupTest, OpeningScreen) {
  Rig rig("");
  EXPECT_EQ(rig.Run(), 1);
  ExpectScreen(
      rig.screen,
      With({{11, 21, 9, "Set-up Program for Signpost Door Utility."},
            {13, 14, 15, "Used to create SGPT.CFG and DOORxx or LIVExx.BAT files"}},
           kPressAnyKey));
  EXPECT_EQ(rig.errors.str(), std::string(kEndedAtPause) + "nothing was written\n");
  EXPECT_EQ(rig.view.suspends, 1);
}

TEST(SetupTest, ChoiceScreen) {
  Rig rig(" ");
  EXPECT_EQ(rig.Run(), 1);
  ExpectScreen(rig.screen, ChoiceScreen());
  // The prompt takes 19 characters from column 30, so the answer starts at 49, in colour 12 like
  // the digits in the box.
  EXPECT_EQ(rig.screen.row(), 18);
  EXPECT_EQ(rig.screen.column(), 49);
  EXPECT_EQ(rig.screen.foreground(), 12);
}

// The answer has to be the single digit, not a number of the same value or a text containing it:
// 02 and 2. are refused like 12 and an empty line. Each refusal rings once and puts the cursor
// back behind the prompt.
TEST(SetupTest, RefusedChoiceRingsAndRedrawsTheWholeScreen) {
  const std::string refused[] = {"02", "2.", "12", "", "Wildcat"};
  for (const std::string& answer : refused) {
    SCOPED_TRACE(answer);
    Rig rig(" " + answer + "\r");
    EXPECT_EQ(rig.Run(), 1);
    EXPECT_EQ(rig.view.beeps, 1);
    ExpectScreen(rig.screen, ChoiceScreen());  // the answer went with the redraw
    EXPECT_EQ(rig.screen.row(), 18);
    EXPECT_EQ(rig.screen.column(), 49);
  }
}

// The first blank is the opening's key; x is refused with one bell, and ` 3 ` is taken as 3
// despite its blanks. Choice 3 then decides the wording of rows 12 and 13: DOOR.SYS and a PCBOARD
// example, where choice 1 gives CALLINFO.BBS and WILDCAT.
TEST(SetupTest, ChoiceWithBlanksIsTakenAndSetsTheExampleLine) {
  Rig rig(" x\r 3 \rOwl\rSam\rSpade\r");
  EXPECT_EQ(rig.Run(), 1);
  EXPECT_EQ(rig.view.beeps, 1);
  ExpectScreen(rig.screen, With(kBbsInfoHeading, {{6, 5, 10, "BBS NAME"},
                                                  {6, 14, 15, "===>"},
                                                  {6, 19, 9, "Owl"},
                                                  {8, 5, 10, "SYSOP'S FIRST NAME"},
                                                  {8, 24, 15, "===>"},
                                                  {8, 29, 9, "Sam"},
                                                  {10, 5, 10, "SYSOP'S LAST NAME"},
                                                  {10, 23, 15, "===>"},
                                                  {10, 28, 9, "Spade"},
                                                  {12, 5, 10, "PATH TO DOOR.SYS"},
                                                  {13, 5, 10, "(Ex: D:\\PCBOARD)"},
                                                  {13, 22, 15, "===>"}}));
  EXPECT_EQ(rig.screen.row(), 13);
  EXPECT_EQ(rig.screen.column(), 27);
}

TEST(SetupTest, LockedDteAskedAgainInPlaceThenItsRowReused) {
  // "maybe" is refused and not blanked: "y" typed over it leaves "yaybe".
  const std::string keys = " 1\rOwl\rSam\rSpade\rc:\\wc\rmaybe\ry\r";
  const std::vector<Shown> questions =
      With(kBbsInfoHeading, {{6, 5, 10, "BBS NAME"},
                             {6, 14, 15, "===>"},
                             {6, 19, 9, "Owl"},
                             {8, 5, 10, "SYSOP'S FIRST NAME"},
                             {8, 24, 15, "===>"},
                             {8, 29, 9, "Sam"},
                             {10, 5, 10, "SYSOP'S LAST NAME"},
                             {10, 23, 15, "===>"},
                             {10, 28, 9, "Spade"},
                             {12, 5, 10, "PATH TO CALLINFO.BBS"},
                             {13, 5, 10, "(Ex: D:\\WILDCAT)"},
                             {13, 22, 15, "===>"},
                             {13, 27, 9, "c:\\wc"},
                             {15, 5, 10, "LOCKED DTE (Y/N)"},
                             {15, 22, 15, "===>"},
                             {15, 27, 9, "yaybe"}});
  Rig asking(keys);
  EXPECT_EQ(asking.Run(), 1);
  // One bell, for `maybe`. Its leftover letters are on the screen only: the answer read is `y`,
  // which is why the rate question follows.
  EXPECT_EQ(asking.view.beeps, 1);
  ExpectScreen(asking.screen, With(questions, {{17, 5, 10, "BAUD RATE TO LOCK AT"},
                                               {17, 26, 15, "===>"}}));
  EXPECT_EQ(asking.screen.row(), 17);
  EXPECT_EQ(asking.screen.column(), 31);

  // Once the rate is typed, row 17 is blanked for the bulletin question.
  Rig answered(keys + "19200\r");
  EXPECT_EQ(answered.Run(), 1);
  ExpectScreen(answered.screen, With(questions, {{17, 5, 10, "PATH TO BULLETINS"},
                                                 {18, 5, 10, "(Ex: D:\\BULLETIN)"},
                                                 {18, 22, 15, "===>"}}));
}

// The summary shows the names as typed but the paths in upper case, the drop file's name already
// joined on, and NO for the locked rate. `yes` is refused because only a single letter counts, and
// no file exists until Y.
TEST(SetupTest, BbsSummaryAndRefusedConfirmation) {
  Rig rig(" 1\r" + BbsInfoAnswers{.locked = "N"}.Keys() + "yes\r");
  EXPECT_EQ(rig.Run(), 1);
  EXPECT_EQ(rig.view.beeps, 1);
  std::vector<Shown> summary = kBbsInfoHeading;
  for (const auto& field :
       {Field(6, "BBS NAME", 14, 19, "Night Owl"),
        Field(8, "SYSOP'S FIRST NAME", 24, 29, "Sam"),
        Field(10, "SYSOP'S LAST NAME", 23, 28, "Spade"),
        Field(12, "PATH TO CALLINFO.BBS", 26, 31, "C:\\WILDCAT\\CALLINFO.BBS"),
        Field(14, "LOCKED DTE", 16, 21, "NO"),
        Field(16, "PATH TO BULLETINS", 23, 28, "C:\\WILDCAT\\BULL"),
        Field(18, "NAME OF BULLETINS", 23, 28, "BULL12")}) {
    summary = With(summary, field);
  }
  // "yes" is blanked with the row and the question asked again.
  ExpectScreen(rig.screen, With(summary, {{20, 5, 15, "ARE THESE CORRECT (Y/N)?"}}));
  EXPECT_EQ(rig.screen.row(), 20);
  EXPECT_EQ(rig.screen.column(), 30);
  EXPECT_TRUE(rig.files.files.empty());
}

TEST(SetupTest, SummaryOfDoorSysPath) {
  Rig rig(" 2\r" + BbsInfoAnswers{.dropDirectory = "c:\\wc3"}.Keys());
  EXPECT_EQ(rig.Run(), 1);
  EXPECT_EQ(rig.screen.RowText(12).substr(0, 44),
            "    PATH TO DOOR.SYS ===> C:\\WC3\\DOOR.SYS   ");
}

// Each script is the one before it plus the keys for one more screen, so the three rigs stop at
// three pauses in turn. SGPT.CFG is already written when the first of them is reached, as its
// error line shows.
TEST(SetupTest, CreatingScreensAndInstructions) {
  const std::string toConfig = " 1\r" + BbsInfoAnswers{}.Keys() + "Y\r";
  Rig config(toConfig);
  EXPECT_EQ(config.Run(), 1);
  ExpectScreen(config.screen, With({{10, 32, 15, "CREATING"},
                                    {10, 41, 9, "SGPT.CFG"},
                                    {12, 32, 10, "One moment please"}},
                                   kPressAnyKey));
  EXPECT_EQ(config.errors.str(), std::string(kEndedAtPause) +
                                     "SGPT.CFG was written, the batch file was not\n");

  const std::string toBatch = toConfig + " " + BatchAnswers{}.Keys(false) + "Y\r";
  Rig batch(toBatch);
  EXPECT_EQ(batch.Run(), 1);
  ExpectScreen(batch.screen, With({{10, 31, 15, "CREATING"},
                                   {10, 40, 9, "DOOR5.BAT"},
                                   {12, 32, 10, "One moment please"}},
                                  kPressAnyKey));

  Rig instructions(toBatch + " ");
  EXPECT_EQ(instructions.Run(), 1);
  ExpectScreen(
      instructions.screen,
      With(
          {{6, 5, 10, "Set up of SGPT.CFG and DOOR5.BAT files is complete.  You must"},
           {7, 5, 10, "now move the file DOOR5.BAT to the same directory as Wildcat and"},
           {8, 5, 10, "move the file SGPT.CFG into the same directory as SGPT.EXE."},
           {10, 5, 15,
            "Please note that if you are using a BBS OTHER THAN Wildcat, you may have"},
           {11, 5, 15, "to make some minor, cosmetic changes to DOOR5.BAT, in order for"},
           {12, 5, 15, "it to work properly with your BBS."}},
          kPressAnyKey));
  EXPECT_EQ(instructions.errors.str(),
            std::string(kEndedAtPause) + "SGPT.CFG and DOOR5.BAT were written\n");
}

// A prefix other than Y or N goes into the heading unchanged, while drives, directories and the
// command are upper-cased: d and `wildcat\doors\sgpt` give `D:\WILDCAT\DOORS\SGPT`. Choice 2 asks
// for no command, yet the summary still shows that label and its arrow with nothing behind them.
TEST(SetupTest, BatchSummaryAndRefusedConfirmation) {
  struct Case {
    std::string choice;
    BatchAnswers batch;
    std::string heading;
    std::string command;
  };
  const Case cases[] = {
      {"2", {.prefix = "Y", .doorDrive = "d"}, "INFORMATION FOR DOOR5.BAT", ""},
      {"3",
       {.prefix = "maybe", .number = "7", .doorDrive = "d", .command = "pcb"},
       "INFORMATION FOR maybe7.BAT",
       "PCB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Rig rig(" " + c.choice + "\r" + BbsInfoAnswers{}.Keys() + "Y\r " +
            c.batch.Keys(c.choice == "3") + "no\r");
    EXPECT_EQ(rig.Run(), 1);
    EXPECT_EQ(rig.view.beeps, 1);
    // The underline is 26 wide in both cases, although the first heading has 25 characters and the
    // second 26.
    std::vector<Shown> expected = {{2, 27, 9, c.heading}, {3, 27, 15, Chars(26, 205)}};
    expected =
        With(expected, Field(6, "PATH TO SGPT.EXE", 26, 31, "D:\\WILDCAT\\DOORS\\SGPT"));
    expected = With(expected, Field(8, "PATH TO THE BBS PROGRAM", 29, 34, "C:\\WILDCAT"));
    expected =
        With(expected, Field(10, "COMMAND TO CALL THE BBS PROGRAM", 37, 42, c.command));
    // "no" is blanked with the row and the question asked again.
    ExpectScreen(rig.screen, With(expected, {{12, 5, 15, "ARE THESE CORRECT (Y/N)?"}}));
    EXPECT_EQ(rig.screen.row(), 12);
    EXPECT_EQ(rig.screen.column(), 30);
    EXPECT_EQ(rig.files.files.size(), 1u);
  }
}

// The keys stop short of the one question that choice 3 adds. Answers stand here as typed; the
// upper-casing shows only in the summary. Arrow columns belong to each question and do not all
// follow the label: the one about the drive for SGPT.EXE ends at column 32, yet its arrow is at
// 38.
TEST(SetupTest, BatchQuestionsOfAnotherBbs) {
  Rig rig(" 3\r" + BbsInfoAnswers{}.Keys() + "Y\r " + BatchAnswers{}.Keys(false));
  EXPECT_EQ(rig.Run(), 1);
  ExpectScreen(rig.screen, {{6, 5, 10, "DOES YOUR SYSTEM USE DOORxx.BAT (Y/N)"},
                            {6, 43, 15, "===>"},
                            {6, 48, 9, "y"},
                            {8, 5, 10, "WHAT NUMBER WILL THIS DOOR USE"},
                            {8, 36, 15, "===>"},
                            {8, 41, 9, "5"},
                            {10, 5, 10, "ENTER THE DRIVE FOR SGPT.EXE"},
                            {10, 38, 15, "===>"},
                            {10, 43, 9, "c"},
                            {12, 5, 10, "ENTER THE PATH TO SGPT.EXE"},
                            {13, 5, 10, "(Ex: WILDCAT\\DOORS\\SGPT)"},
                            {13, 32, 15, "===>"},
                            {13, 37, 9, "wildcat\\doors\\sgpt"},
                            {15, 5, 10, "ENTER THE DRIVE FOR THE BBS PROGRAM"},
                            {15, 41, 15, "===>"},
                            {15, 46, 9, "c"},
                            {17, 5, 10, "ENTER PATH TO THE BBS PROGRAM"},
                            {18, 5, 10, "(Ex: WILDCAT)"},
                            {18, 19, 15, "===>"},
                            {18, 24, 9, "wildcat"},
                            {20, 5, 10, "ENTER THE COMMAND TO CALL BBS"},
                            {21, 5, 10, "(EX: CAT for Wildcat)"},
                            {21, 27, 15, "===>"}});
}

TEST(SetupTest, ClosingScreenThenCleared) {
  std::string keys = WholeDialogue("1", {}, {});
  keys.pop_back();  // stop at the closing screen's key
  Rig closing(keys);
  EXPECT_EQ(closing.Run(), 1);
  // The pause line here is a single text in colour 31 on background 1, unlike kPressAnyKey, so its
  // blanks must have that background too.
  ExpectScreen(closing.screen,
               {{3, 13, 15, "Thank you for choosing a Quorvel Systems door product!"},
                {5, 33, 9, Char(219) + Spaces(13) + Char(219)},
                {6, 33, 9, Char(219) + Spaces(13) + Char(219)},
                {7, 34, 9, Char(219) + Spaces(11) + Char(219)},
                {8, 35, 9, Char(219) + Spaces(9) + Char(219)},
                {9, 36, 9, Char(219) + Spaces(7) + Char(219)},
                {10, 37, 9, Char(219) + Chars(2, 220) + " " + Chars(2, 220) + Char(219)},
                {11, 39, 9, Char(219) + " " + Char(219)},
                {12, 39, 9, Char(219) + " " + Char(219)},
                {13, 39, 9, Char(219) + " " + Char(219)},
                {14, 37, 9, Char(220) + Char(223) + Spaces(3) + Char(223) + Char(220)},
                {15, 35, 9, Char(220) + Char(223) + Spaces(7) + Char(223) + Char(220)},
                {16, 34, 9, Chars(13, 223)},
                {18, 5, 15, "Once you've compared us to the competition..."},
                {19, 5, 15, "The choice becomes "},
                {19, 24, 9, "QUORVEL"},
                {19, 32, 15, "clear!  Quorvel Systems International!"},
                {22, 1, 31, "Press any key to continue...", 1}});
  EXPECT_EQ(closing.screen.foreground(), 3);
  EXPECT_EQ(closing.screen.background(), 0);

  Rig done(keys + " ");
  EXPECT_EQ(done.Run(), 0);
  EXPECT_EQ(done.errors.str(), "");
  ExpectScreen(done.screen, {});
  EXPECT_EQ(done.screen.foreground(), 3);
  // ExpectScreen ignores the foreground of blanks, so one cell is checked directly to show that
  // the screen was cleared in colour 3.
  EXPECT_EQ(done.screen.At(1, 1).foreground, 3);
  EXPECT_EQ(done.screen.row(), 1);
  EXPECT_EQ(done.screen.column(), 1);
}

// An unquoted comma is refused, and so is text after a closing quote. Each retry moves down two
// rows: typed at 6, message at 7, typed at 8, message at 9, typed at 10. The accepted line loses
// its quotes, and no bell rings for these refusals.
TEST(SetupTest, RedoFromStartReadsTheLineAgain) {
  Rig once(" 1\rOwl, The\r");
  EXPECT_EQ(once.Run(), 1);
  EXPECT_EQ(once.screen.RowText(6).substr(0, 30), "    BBS NAME ===> Owl, The    ");
  EXPECT_EQ(once.screen.RowText(7), "Redo from start" + Spaces(65));
  EXPECT_EQ(once.screen.At(7, 1).foreground, 9);
  EXPECT_EQ(once.screen.row(), 8);
  EXPECT_EQ(once.screen.column(), 1);

  Rig again(" 1\rOwl, The\r\"Owl, The\" x\r\"Owl, The\"\r");
  EXPECT_EQ(again.Run(), 1);
  EXPECT_EQ(again.screen.RowText(9), "Redo from start" + Spaces(65));
  EXPECT_EQ(again.setup.answers().bbsName, "Owl, The");
  // The next question is written over the line typed after the first message.
  EXPECT_EQ(again.screen.RowText(8).substr(0, 30), "\"OwlSYSOP'S FIRST NAME ===>   ");
  EXPECT_EQ(again.view.beeps, 0);
}

TEST(SetupTest, BackspaceEditsTheTypedLine) {
  // Backspace on an empty line does nothing; extended keys are not typed.
  const std::string typed = " 1\r\b\bNighx\bt Owl";
  // `Nighx`, a backspace and `t Owl` leave `Night Owl`, 9 characters from column 19, so the cursor
  // ends at 28. F2 adds nothing to the line, and the three backspaces after it still remove
  // exactly `Owl`.
  Rig editing(typed);
  editing.keyboard.Push(PcKey{.character = 0, .scan = scan_code::kF2});
  editing.keyboard.PushText("\b\b\bOwl");
  EXPECT_EQ(editing.Run(), 1);
  EXPECT_EQ(editing.screen.RowText(6).substr(0, 32), "    BBS NAME ===> Night Owl     ");
  EXPECT_EQ(editing.screen.column(), 28);

  // Twelve backspaces meet nine characters; the three to spare must not eat into the arrow and its
  // blank.
  Rig entered(typed + "\b\b\b\b\b\b\b\b\b\b\b\bDay\r");
  EXPECT_EQ(entered.Run(), 1);
  EXPECT_EQ(entered.setup.answers().bbsName, "Day");
  EXPECT_EQ(entered.screen.RowText(6).substr(0, 32), "    BBS NAME ===> Day           ");
}

// Of 300 letters 255 are kept and the other 45 each ring the bell. Editing still works at the
// limit: the backspace takes one away, leaving 254, and Enter is accepted.
TEST(SetupTest, AnswersStopAt255Characters) {
  Rig rig(" 1\r" + std::string(300, 'a') + "\b\r");
  EXPECT_EQ(rig.Run(), 1);
  EXPECT_EQ(rig.setup.answers().bbsName, std::string(254, 'a'));
  EXPECT_EQ(rig.view.beeps, 45);
}

TEST(SetupTest, LongLinesWrapAndScrollAndStillErase) {
  // The bulletin name starts at row 21, column 23; 255 characters with a comma
  // reach row 24, and "Redo from start" below them scrolls the screen.
  std::string keys = " 1\r" + BbsInfoAnswers{}.Keys();
  // Cuts off the last answer and its Enter, so that the long line is typed at the question for the
  // bulletin name.
  keys.erase(keys.rfind("bull12\r"));
  keys += std::string(254, 'a') + ",\r" + std::string(85, 'b') + std::string(10, '\b');
  Rig typing(keys);
  EXPECT_EQ(typing.Run(), 1);
  // The 255 characters fill 58 columns of row 21, rows 22 and 23, and 37 columns of row 24. The
  // message on row 25 and the new line below it scroll the screen once, and the 81st b scrolls it
  // again, so the message ends on row 23 and the first 80 b's on row 24. Ten backspaces erase the
  // five on row 25 and five more across the row boundary, leaving 75.
  EXPECT_EQ(typing.screen.RowText(23), "Redo from start" + Spaces(65));
  EXPECT_EQ(typing.screen.RowText(24), std::string(75, 'b') + Spaces(5));
  EXPECT_EQ(typing.screen.RowText(25), Spaces(80));
  EXPECT_EQ(typing.screen.row(), 24);
  EXPECT_EQ(typing.screen.column(), 76);

  Rig entered(keys + "\r");
  EXPECT_EQ(entered.Run(), 1);
  EXPECT_EQ(entered.setup.answers().bulletinName, std::string(75, 'b'));
}

// The keyboard is empty until a wait hands it one key, so every key of the dialogue costs one wait
// and the count can be compared exactly. At each wait the painted generation must equal the
// screen's, or the SysOp would be answering a question not yet visible.
TEST(SetupTest, WaitsBlockBrieflyOnAPaintedScreen) {
  TextScreen screen;
  FakeView view;
  FakeKeyboard typist;  // never ends: keys arrive while the program waits
  FakeWait wait;
  MemoryDosFiles files;
  std::ostringstream errors;
  const std::string keys = WholeDialogue("3", {}, {.command = "pcb"});
  size_t next = 0;
  int stalePaints = 0;
  wait.onWait = [&] {
    if (view.paintedGeneration() != screen.generation()) ++stalePaints;
    if (next < keys.size()) typist.PushText(keys.substr(next++, 1));
  };
  // The qualified name is needed: the test body belongs to a class derived from testing::Test,
  // whose own member Setup would hide this one.
  sgpt::Setup setup(screen, view, typist, wait, files);
  EXPECT_EQ(setup.Run(errors), 0);
  EXPECT_EQ(stalePaints, 0);
  EXPECT_EQ(wait.waits, static_cast<int>(keys.size()));
  // A timeout of zero would make the wait for a key a busy loop.
  EXPECT_GT(wait.longestTimeout.count(), 0);
  EXPECT_LE(wait.longestTimeout.count(), 1000);
  EXPECT_EQ(files.files.size(), 2u);
}

// Ctrl-C counts at a confirmation and at a pause alike. Each script puts a key behind it that
// would have carried the dialogue on, the Y even creating SGPT.CFG, and that key must still be
// pending afterwards.
TEST(SetupTest, CtrlCStopsWithoutWritingWhatWasNotConfirmed) {
  struct Case {
    std::string keys;
    std::string message;
    size_t files;
  };
  const std::string toConfig = " 2\r" + BbsInfoAnswers{}.Keys() + "Y\r";
  const Case cases[] = {
      {" 2\r" + BbsInfoAnswers{}.Keys() + "\x03Y",
       "sgptset: setup interrupted; nothing was written\n", 0},
      {toConfig + "\x03 ",
       "sgptset: setup interrupted; SGPT.CFG was written, the batch file was not\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Rig rig(c.keys);
    EXPECT_EQ(rig.Run(), 1);
    EXPECT_EQ(rig.errors.str(), c.message);
    EXPECT_EQ(rig.files.files.size(), c.files);
    EXPECT_EQ(rig.keyboard.pending(), 1u);  // nothing read after Ctrl-C
  }
}

// A failed write ends the run with the file's name and the reason. An earlier file is mentioned
// only if there is one: SGPT.CFG when the batch file fails, nothing when SGPT.CFG itself fails.
// The failed file is not left in the store, and the view is still suspended once.
TEST(SetupTest, FileThatCannotBeWrittenEndsTheRun) {
  struct Case {
    std::string failing;
    int code;
    std::string message;
    size_t filesLeft;
  };
  const Case cases[] = {
      {"SGPT.CFG", error_code::kPermissionDenied,
       "sgptset: Cannot write SGPT.CFG: Permission denied\n", 0},
      {"DOOR5.BAT", error_code::kDiskFull,
       "sgptset: Cannot write DOOR5.BAT: Disk full; SGPT.CFG was written\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    Rig rig(WholeDialogue("1", {}, {}));
    rig.files.FailWrites(c.failing, c.code);
    EXPECT_EQ(rig.Run(), 1);
    EXPECT_EQ(rig.errors.str(), c.message);
    EXPECT_EQ(rig.files.files.size(), c.filesLeft);
    EXPECT_EQ(rig.view.suspends, 1);
  }
}

// Uses real files in a temporary directory. The prefix is neither Y nor N and is taken as typed,
// so the name becomes `no\such\5.BAT`, whose directories do not exist; SGPT.CFG, written earlier,
// stays complete.
TEST(SetupTest, BatchFileNameTheHostCannotCreate) {
  TempDir dir;
  HostDosFiles host("/", dir.path());
  Rig rig(WholeDialogue("1", {}, {.prefix = "no\\such\\"}), &host);
  EXPECT_EQ(rig.Run(), 1);
  EXPECT_EQ(
      rig.errors.str(),
      "sgptset: Cannot write no\\such\\5.BAT: Path not found; SGPT.CFG was written\n");
  EXPECT_EQ(dir.ReadFile("SGPT.CFG"),
            "1\r\nNight Owl\r\nSam\r\nSpade\r\nC:\\WILDCAT\\CALLINFO.BBS\r\nNO\r\n"
            "C:\\WILDCAT\\BULL\\BULL12.SCR\r\nC:\\WILDCAT\\BULL\\BULL12.BBS\r\n\r\n");
}

}  // namespace
}  // namespace sgpt
