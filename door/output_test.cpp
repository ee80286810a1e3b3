#include <gtest/gtest.h>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

// A colour routine sets the sequence to send, whatever was pending before
// (a cursor placement, a bell): the old one is dropped, not sent first.
TEST(ColourRoutines, ReplaceWhatWasPending) {
  const CallerStream c;
  struct Case {
    const char* graphics;
    int colour;
    std::string sent;
  } cases[] = {
      {"GR", 4, c.Red() + "x"},          {"GR", 7, c.White() + "x"},
      {"GR", 9, c.LightBlue() + "x"},    {"GR", 10, c.LightGreen() + "x"},
      {"GR", 12, c.LightRed() + "x"},    {"GR", 14, c.Yellow() + "x"},
      {"GR", 15, c.BrightWhite() + "x"}, {"NG", 4, "x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.graphics) + " " + std::to_string(k.colour));
    DoorHarness h;
    h.SetUpRemoteCaller(k.graphics);
    h.door.StartUp("SGPT.CFG");
    h.line.sent.clear();
    h.door.session.output.pendingAnsi = "\x1B[5;10H\a";
    h.door.WriteInColour(k.colour, "x");
    EXPECT_EQ(h.line.sent, k.sent);
    EXPECT_EQ(h.door.session.output.pendingAnsi, "");
  }
}

}  // namespace
}  // namespace sgpt
