/*
 * Checks ByteKeyboard against a real pipe: Send fills the write end, Characters drains the
 * keyboard, and CloseWriter brings on the end of input.
 */
#include "platform/linux/console/byte_keyboard_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace sgpt {
namespace {

// Keys played in through a pipe, as a script piped into a program.
class ByteKeyboardTest : public testing::Test {
 protected:
  ByteKeyboardTest() {
    EXPECT_EQ(pipe(fds_), 0);
    keyboard_ = std::make_unique<ByteKeyboard>(fds_[0]);
  }
  ~ByteKeyboardTest() override {
    close(fds_[0]);
    CloseWriter();
  }
  void Send(std::string_view bytes) {
    EXPECT_EQ(write(fds_[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  // The -1 lets a test close the writer early and the destructor call this again without closing a
  // reused descriptor number.
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  std::vector<uint8_t> Characters() {
    std::vector<uint8_t> characters;
    while (auto key = keyboard_->Poll()) {
      EXPECT_EQ(key->scan, 0);
      characters.push_back(key->character);
    }
    return characters;
  }

  int fds_[2] = {-1, -1};
  std::unique_ptr<ByteKeyboard> keyboard_;
};

TEST_F(ByteKeyboardTest, LineEndsAreEnterAndOtherBytesThemselves) {
  Send("ab\r\nc\rd\n\n\x1b\xC9");
  EXPECT_EQ(Characters(),
            (std::vector<uint8_t>{'a', 'b', 13, 'c', 13, 'd', 13, 13, 27, 0xC9}));
}

TEST_F(ByteKeyboardTest, CarriageReturnAndLineFeedInSeparateReadsAreOneEnter) {
  // Draining here uses up the buffer after the CR, so the LF sent next arrives in a separate read
  // and must be swallowed.
  Send("1\r");
  EXPECT_EQ(Characters(), (std::vector<uint8_t>{'1', 13}));
  Send("\n2\n");
  EXPECT_EQ(Characters(), (std::vector<uint8_t>{'2', 13}));
}

TEST_F(ByteKeyboardTest, EndsOnlyOnceInputEndedAndIsUsedUp) {
  // While the writer is open, an empty pipe means no key yet, not the end.
  EXPECT_EQ(keyboard_->Poll(), std::nullopt);
  EXPECT_FALSE(keyboard_->AtEnd());
  EXPECT_EQ(keyboard_->WaitDescriptor(), fds_[0]);

  Send("y");
  CloseWriter();
  EXPECT_EQ(keyboard_->Poll(), (PcKey{'y', 0, 0}));
  // This Poll reads zero bytes and so marks the end; without it AtEnd would still be false.
  EXPECT_EQ(keyboard_->Poll(), std::nullopt);
  EXPECT_TRUE(keyboard_->AtEnd());
  EXPECT_EQ(keyboard_->WaitDescriptor(), -1);
  EXPECT_EQ(keyboard_->Poll(), std::nullopt);
}

TEST(ByteKeyboardInvalidTest, AClosedInputHasEnded) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  // poll reports the closed descriptor as ready and read then fails with EBADF, which counts as
  // the end.
  ByteKeyboard keyboard(fds[0]);
  EXPECT_EQ(keyboard.Poll(), std::nullopt);
  EXPECT_TRUE(keyboard.AtEnd());
}

}  // namespace
}  // namespace sgpt
