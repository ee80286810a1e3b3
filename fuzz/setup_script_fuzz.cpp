// A setup can be played from a script on standard input: whatever the bytes,
// the setup ends, and when it ends well the files it wrote are whole: a
// SGPT.CFG of eight lines and the closing empty one, and a batch file of
// seven CR LF lines that starts the door. The bytes come through the setup's
// byte keyboard from a pipe, read in the pieces the pipe gives.
//
// fuzz-sources: @core platform/linux/console/byte_keyboard_posix.cpp
// fuzz-sources: testing/fake_wait.cpp testing/memory_files.cpp
// fuzz-args: -max_len=12000

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/linux/console/byte_keyboard_posix.h"
#include "platform/pc/screen_view.h"
#include "platform/pc/text_screen.h"
#include "setup/batch_file.h"
#include "setup/setup.h"
#include "testing/fake_wait.h"

using namespace sgpt;

namespace {

int CountOf(std::string_view text, std::string_view what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// The keys the byte keyboard gives: CR, LF and CR LF are each one Enter.
std::string ExpectedKeys(std::string_view bytes) {
  std::string keys;
  bool afterCr = false;
  for (char byte : bytes) {
    bool pairedLf = byte == '\n' && afterCr;
    afterCr = byte == '\r';
    if (pairedLf) continue;
    keys += (byte == '\n') ? '\r' : byte;
  }
  return keys;
}

// Writes the bytes into a pipe and closes it; the reading end is returned.
int PipeOf(std::string_view bytes) {
  int ends[2];
  Require(pipe2(ends, O_CLOEXEC) == 0, "pipe");
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 16);
  Require(
      write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
      "the bytes fit the pipe");
  close(ends[1]);
  return ends[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The keyboard alone: every key in order, then the end.
  {
    int fd = PipeOf(bytes);
    ByteKeyboard keyboard(fd);
    std::string keys;
    for (size_t polls = 0; !keyboard.AtEnd(); ++polls) {
      Require(polls <= 2 * bytes.size() + 16, "the keyboard reaches its end");
      if (std::optional<PcKey> key = keyboard.Poll()) {
        Require(key->scan == 0 && key->shift == 0, "bytes are plain keys");
        keys += static_cast<char>(key->character);
      }
    }
    Require(keys == ExpectedKeys(bytes), "CR, LF and CR LF are one Enter");
    Require(keyboard.WaitDescriptor() == -1, "nothing to wait for at the end");
    close(fd);
  }

  // The whole setup on those keys.
  int fd = PipeOf(bytes);
  ByteKeyboard keyboard(fd);
  TextScreen screen;
  HeadlessView view;
  FakeWait wait;
  MemoryDosFiles files;
  Setup setup(screen, view, keyboard, wait, files);
  std::ostringstream errors;
  int status = setup.Run(errors);
  close(fd);
  Require(status == 0 || status == 1, "the setup ends with 0 or 1");
  Require((status == 0) == errors.str().empty(), "a message exactly when it failed");
  if (status != 0) return 0;
  for (const auto& [name, text] : files.files) {
    if (name == "SGPT.CFG") {
      Require(CountOf(text, "\r\n") == 9 && text.ends_with("\r\n\r\n"),
              "SGPT.CFG has eight lines and the empty one");
    } else {
      Require(name.ends_with(".BAT") || name.ends_with(".bat"), "only the two files");
      Require(CountOf(text, "\r\n") == 7 && text.ends_with("\r\n"), "seven lines");
      Require(text.starts_with("ECHO OFF\r\n"), "the batch file starts quietly");
      Require(text.find("\r\nSGPT SGPT.CFG\r\n") != std::string::npos, "starts the door");
      std::string rest = text;
      for (size_t at = rest.find("\r\n"); at != std::string::npos; at = rest.find("\r\n"))
        rest.erase(at, 2);
      Require(rest.find_first_of("\r\n") == std::string::npos, "no stray line end");
    }
  }
  return 0;
}
