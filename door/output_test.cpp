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
    colour::PcColour colour;
    std::string sent;
  } cases[] = {
      {"GR", colour::kRed, c.Red() + "x"},
      {"GR", colour::kWhite, c.White() + "x"},
      {"GR", colour::kLightBlue, c.LightBlue() + "x"},
      {"GR", colour::kLightGreen, c.LightGreen() + "x"},
      {"GR", colour::kLightRed, c.LightRed() + "x"},
      {"GR", colour::kYellow, c.Yellow() + "x"},
      {"GR", colour::kBrightWhite, c.BrightWhite() + "x"},
      {"NG", colour::kRed, "x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.graphics) + " " + std::to_string(k.colour));
    DoorHarness h;
    h.SetUpRemoteCaller(k.graphics);
    h.door.StartUp("SGPT.CFG");
    h.Sent().clear();
    h.door.session.output.pendingAnsi = "\x1B[5;10H\a";
    h.door.WriteInColour(k.colour, "x");
    EXPECT_EQ(h.Sent(), k.sent);
    EXPECT_EQ(h.door.session.output.pendingAnsi, "");
  }
}

}  // namespace
}  // namespace sgpt
