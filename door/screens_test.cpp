// Whole visits as a remote caller receives them.
#include <gtest/gtest.h>

#include "common/text_routines.h"
#include "testing/door_harness.h"

namespace sgpt {
namespace {

const std::string kBlanks79(79, ' ');

std::string TitleScreen(const CallerStream& c, std::string_view bbsName) {
  struct Row {
    int row, column;
    std::string text;
  };
  const std::string block = "\xDB", lower = "\xDC", upper = "\xDF";
  const std::vector<Row> emblem = {
      {3, 33, block + std::string(13, ' ') + block},
      {4, 33, block + std::string(13, ' ') + block},
      {5, 34, block + std::string(11, ' ') + block},
      {6, 35, block + std::string(9, ' ') + block},
      {7, 36, block + std::string(7, ' ') + block},
      {8, 37, block + lower + lower + " " + lower + lower + block},
      {9, 39, block + " " + block},
      {10, 39, block + " " + block},
      {11, 39, block + " " + block},
      {12, 37, lower + upper + "   " + upper + lower},
      {13, 35, lower + upper + std::string(7, ' ') + upper + lower},
      {14, 34, std::string(13, '\xDF')},
  };
  std::string s = c.BrightWhite() + "\f" + kCrLf + c.Yellow() + kBlanks79 + kCrLf;
  for (const Row& row : emblem) {
    s += c.Place(row.row, row.column) + c.LightBlue() + row.text + kCrLf;
  }
  s += std::string(" ") + kCrLf;
  s += c.LightGreen() +
       CentreText("Proud to be a partner with Lanternmoor Wish Foundation of Eastvale!") +
       kCrLf;
  s += c.LightRed() +
       CentreText("Making special wishes come true for special kids at a special time!") +
       kCrLf;
  s += std::string(" ") + kCrLf;
  s += c.White() +
       CentreText("Quorvel Systems International and " + std::string(bbsName) +
                  " Presents...") +
       kCrLf;
  s += c.Place(22, 5) + c.PressEnter() + kCrLf;
  return s;
}

std::string IntroScreen(const CallerStream& c) {
  return c.Clear() + CallerStream::PlaceFixed(8, 1) + c.LightGreen() +
         CentreText("SIGNPOST") + kCrLf + kCrLf + c.LightBlue() +
         CentreText("Version 2.0") + kCrLf + kCrLf + c.Red() +
         CentreText("A door game for Wildcat Version 3.x & Other BBS'") + kCrLf + kCrLf +
         c.LightGreen() + CentreText("Quorvel Systems International") + kCrLf +
         CallerStream::PlaceFixed(22, 1) + c.PressEnter() + kCrLf;
}

std::string MenuScreen(const CallerStream& c, std::string_view answer) {
  const std::string indent(25, ' ');
  std::string s = c.Clear() + CallerStream::PlaceFixed(8, 26) + c.LightBlue() + "\xC9" +
                  std::string(28, '\xCD') + "\xBB" + kCrLf;
  for (const char* item : {" 1.  Enter A BBS Listing   ", " 2.  Read Instructions     ",
                           " 3.  Return to BBS         "}) {
    s += c.LightBlue() + indent + "\xBA" + c.BrightWhite() + item + c.LightBlue() +
         " \xBA" + kCrLf;
  }
  s += indent + "\xC8" + std::string(28, '\xCD') + "\xBC" + kCrLf + kCrLf + kCrLf;
  s += c.BrightWhite() + std::string(26, ' ') + "Enter your selection ==> " +
       c.LightGreen() + std::string(answer) + kCrLf;
  return s;
}

std::string QuitScreen(const CallerStream& c, std::string_view answer) {
  return c.Clear() + CallerStream::PlaceFixed(12, 20) + c.LightBlue() +
         "Do you really want to quit " + c.BrightWhite() + "<Y/N>? " + c.LightGreen() +
         std::string(answer) + kCrLf;
}

std::string ClosingLine(const CallerStream& c) {
  return std::string(kCrLf) + c.BrightWhite() + "\xAE " + c.LightBlue() +
         "Closing Door and Returning to " + c.LightRed() + "BBS" + c.LightBlue() +
         " ...." + c.BrightWhite() + " \xAF" + kCrLf;
}

TEST(DoorVisit, ColourAndMonochromeCallersReceiveTitleIntroAndMenu) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour caller" : "monochrome caller");
    DoorHarness h;
    h.SetUpRemoteCaller(colour ? "GR" : "NG");
    h.line.CallerTypes("\r\r3\rY\r");
    EXPECT_EQ(h.Run("SGPT.CFG"), 0);
    const CallerStream c{colour};
    const std::string expected = c.Clear() + TitleScreen(c, "Night Owl") +
                                 IntroScreen(c) + MenuScreen(c, "3") +
                                 QuitScreen(c, "Y") + ClosingLine(c);
    EXPECT_EQ(h.line.sent, expected);
    EXPECT_EQ(h.line.openText, "COM1:2400,N,8,1,CS,DS,CD");
    EXPECT_FALSE(h.line.IsOpen());
    EXPECT_EQ(h.ports.writes, "3FC=01;");  // DTR raised after the close
  }
}

TEST(DoorVisit, RefusedMenuChoiceAndQuitAnswerRingAndRedraw) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  // " 1" is not "1"; "yes" is not "Y"; "n" goes back to the menu.
  h.line.CallerTypes("\r\r 1\r3\ryes\rn\r3\ry\r");
  EXPECT_EQ(h.Run("SGPT.CFG"), 0);
  const CallerStream c;
  const std::string bell = std::string("\a") + kCrLf;
  const std::string expected = c.Clear() + TitleScreen(c, "Night Owl") + IntroScreen(c) +
                               MenuScreen(c, " 1") + bell + MenuScreen(c, "3") +
                               QuitScreen(c, "yes") + bell + QuitScreen(c, "n") +
                               MenuScreen(c, "3") + QuitScreen(c, "y") + ClosingLine(c);
  EXPECT_EQ(h.line.sent, expected);
}

TEST(DoorVisit, ConsoleSessionShowsTheMenuOnTheLocalScreen) {
  DoorHarness h;
  h.keyboard.PushText("\r\r");
  h.keyboard.PushText("3\r");
  h.keyboard.PushText("Y\r");
  EXPECT_EQ(h.Run("local"), 0);
  EXPECT_TRUE(h.door.session.localMode);
  EXPECT_EQ(h.door.session.DoorConfig.bbsName, "Your Computer");
  EXPECT_EQ(h.line.opens, 0);
  EXPECT_EQ(h.ports.reads + static_cast<int>(h.ports.writes.size()), 0);
  // The quit screen stays on the local screen with the closing line below it.
  EXPECT_EQ(h.Row(12), std::string(19, ' ') + "Do you really want to quit <Y/N>? Y");
  EXPECT_EQ(h.Row(14), "\xAE Closing Door and Returning to BBS .... \xAF");
}

}  // namespace
}  // namespace sgpt
