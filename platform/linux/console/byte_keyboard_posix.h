#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/pc/keyboard.h"

namespace sgpt {

// Keys taken from the bytes of a descriptor that is not a terminal, such as
// a script piped or redirected into the setup program. CR, LF and the pair
// CR LF are each one Enter (13); every other byte is a key of its own. Reads
// only what is already there, never waiting. Once the input has ended and
// its bytes are used up, AtEnd() is true and WaitDescriptor() is -1, so that
// a program waiting for a key can tell that none will come.
class ByteKeyboard : public Keyboard {
 public:
  // `fd` stays open and owned by the caller (standard input).
  explicit ByteKeyboard(int fd);
  std::optional<PcKey> Poll() override;
  int WaitDescriptor() const override;
  bool AtEnd() const override;

 private:
  void Fill();

  int fd_;
  std::string buffer_;
  size_t next_ = 0;
  bool ended_ = false;
  bool afterCarriageReturn_ = false;
};

}  // namespace sgpt
