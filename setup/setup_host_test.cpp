#include "setup/setup_host.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testing/fake_keyboard.h"
#include "testing/fake_view.h"
#include "testing/fake_wait.h"
#include "testing/memory_files.h"

namespace sgpt {
namespace {

class FakeSetupHost : public SetupHost {
 public:
  explicit FakeSetupHost(bool scripted) : scripted_(scripted) {}
  ScreenView& View() override { return view; }
  Keyboard& Keys() override { return keyboard; }
  bool KeysAreScripted() override { return scripted_; }
  InputWait& Wait() override { return wait; }
  DosFiles& Files() override { return files; }

  FakeView view;
  FakeKeyboard keyboard{/*endsWhenEmpty=*/true};
  FakeWait wait;
  MemoryDosFiles files;

 private:
  bool scripted_;
};

// The whole program runs on what its host gives it: the host's keys, as a
// script or typed at pauses, reach the dialogue, its files are the host's.
TEST(RunSetupTest, TheDialogueRunsOnTheHostsConsoleAndFiles) {
  const std::string answers =
      "1\rNight Owl\rSam\rSpade\rc:\\wildcat\rN\rc:\\wildcat\\bull\rbull12\rY\r"
      "y\r5\rc\rwildcat\\doors\\sgpt\rc\rwildcat\rY\r";
  // Typed at the console, the opening, the file screens and the closing
  // each wait for a key of their own.
  const std::string typed =
      " 1\rNight Owl\rSam\rSpade\rc:\\wildcat\rN\rc:\\wildcat\\bull\rbull12\rY\r"
      " y\r5\rc\rwildcat\\doors\\sgpt\rc\rwildcat\rY\r   ";
  for (const auto& [scripted, keys] :
       {std::pair{true, answers}, std::pair{false, typed}}) {
    SCOPED_TRACE(scripted ? "scripted" : "typed");
    FakeSetupHost host(scripted);
    host.keyboard.PushText(keys);
    std::ostringstream errors;
    EXPECT_EQ(RunSetup(host, errors), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(host.keyboard.pending(), 0u);
    EXPECT_EQ(host.files.Content("SGPT.CFG"),
              "1\r\nNight Owl\r\nSam\r\nSpade\r\nC:\\WILDCAT\\CALLINFO.BBS\r\nNO\r\n"
              "C:\\WILDCAT\\BULL\\BULL12.SCR\r\nC:\\WILDCAT\\BULL\\BULL12.BBS\r\n\r\n");
    EXPECT_EQ(host.files.Content("DOOR5.BAT"),
              "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
              "CD\\WILDCAT\r\nCAT\r\n");
    EXPECT_EQ(host.view.suspends, 1);
  }
}

}  // namespace
}  // namespace sgpt
