// Whatever a caller sends, each answer the door takes is what the line
// editing rules make of the bytes: Enter (CR) ends it, Backspace, DEL or
// Ctrl-G takes back the last character, escape sequences of cursor and
// function keys leave nothing, other control bytes are dropped, no answer
// passes 255 characters, and a ";" ends the answer with the rest kept as the
// answers that follow (each further ";" an Enter). The caller's echo is the
// answer as typed. When the bytes run out the door ends for inactivity.
//
// fuzz-sources: @core testing/fake_clock.cpp testing/fake_serial_line.cpp
// fuzz-sources: testing/fake_keyboard.cpp testing/fake_view.cpp testing/fake_wait.cpp
// fuzz-sources: testing/memory_files.cpp
// fuzz-args: -max_len=2048

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "fuzz/fuzz_support.h"
#include "platform/linux/line/host_line_posix.h"
#include "testing/fake_clock.h"
#include "testing/fake_hang_up.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_serial_line.h"
#include "testing/fake_view.h"
#include "testing/fake_wait.h"

using namespace sgpt;

namespace {

bool IsFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The keys in the caller's bytes: DEL is a Backspace, and the escape
// sequences of cursor and function keys (ESC [ with parameters up to a final
// byte, ESC [ [ x, ESC O x) are no keys at all; any other ESC is one.
std::string CallerKeys(std::string_view bytes) {
  std::string keys;
  size_t i = 0;
  const auto skipFinal = [&] {
    if (i < bytes.size() && IsFinalByte(bytes[i])) ++i;
  };
  while (i < bytes.size()) {
    const char byte = bytes[i++];
    if (byte == '\x7F') {
      keys += '\b';
    } else if (byte != '\x1B' || i == bytes.size() ||
               (bytes[i] != '[' && bytes[i] != 'O')) {
      keys += byte;
    } else if (bytes[i++] == 'O') {
      skipFinal();
    } else if (i < bytes.size() && bytes[i] == '[') {
      ++i;
      skipFinal();
    } else {
      for (int length = 0; length < 32 && i < bytes.size(); ++length) {
        const char c = bytes[i];
        if (c < 0x20 || c > 0x7E) break;  // held back: a key of its own
        ++i;
        if (IsFinalByte(c)) break;
      }
    }
  }
  return keys;
}

// The answers the rules give for these caller bytes, in order.
std::vector<std::string> ExpectedAnswers(std::string_view callerBytes) {
  const std::string bytes = CallerKeys(callerBytes);
  std::vector<std::string> answers;
  std::deque<char> typeAhead;
  size_t next = 0;
  for (;;) {
    std::string answer;
    bool ended = false;
    for (;;) {
      char key;
      if (!typeAhead.empty()) {
        key = typeAhead.front();
        typeAhead.pop_front();
      } else if (next < bytes.size()) {
        key = bytes[next++];
      } else {
        break;
      }
      if (key == '\r') {
        ended = true;
        break;
      }
      if (key == '\b' || key == '\a') {
        if (!answer.empty()) answer.pop_back();
        continue;
      }
      if (static_cast<unsigned char>(key) < ' ' || answer.size() >= 255) continue;
      answer += key;
    }
    if (!ended) return answers;
    size_t semicolon = answer.find(';');
    if (semicolon != std::string::npos) {
      for (char c : answer.substr(semicolon + 1))
        typeAhead.push_back(c == ';' ? '\r' : c);
      typeAhead.push_back('\r');
      answer.resize(semicolon);
    }
    answers.push_back(answer);
  }
}

std::string DoorSysText() {
  std::string text = "COM1:\r\n2400\r\n";
  for (int line = 3; line <= 52; ++line) {
    text += line == 19 ? "60" : line == 20 ? "GR" : line == 21 ? "24" : "1";
    text += "\r\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TextScreen screen;
  FakeView view;
  FakeKeyboard keyboard;
  FakeClock clock;
  MemoryDosFiles files;
  FakeSerialChannel line;
  FakeIoPorts ports;
  MemoryBiosDataArea bios;
  FakeWait wait;
  NoCommandShell shell;
  FakeHangUp hangUp;
  MemoryBulletinFiles bulletins(files);
  Platform platform{screen, view, keyboard, clock, files,  line,
                    ports,  bios, wait,     shell, hangUp, bulletins};
  Door door(platform);
  wait.onWait = [&] { clock.Advance(1); };
  ports.registers[0x3FE] = uart::kCts | uart::kCarrierDetect;
  ports.registers[0x2FE] = uart::kCts | uart::kCarrierDetect;
  files.files["SGPT.CFG"] =
      "2\r\nOwl\r\nSam\r\nSysop\r\nDOOR.SYS\r\nNO\r\nB.SCR\r\nB.BBS\r\n\r\n";
  files.files["DOOR.SYS"] = DoorSysText();
  door.StartUp("SGPT.CFG");
  door.session.output.nonStop = true;
  line.CallerTypes(bytes);

  const std::vector<std::string> expected = ExpectedAnswers(bytes);
  size_t taken = 0;
  try {
    for (;;) {
      line.sent.clear();
      door.ReadLine();
      Require(taken < expected.size(), "no answer beyond the bytes sent");
      Require(door.session.input.InputLine == expected[taken],
              "the answer the rules give");
      ++taken;
    }
  } catch (const DoorExit& exit) {
    Require(exit.status == ExitStatus::kInactivity, "the door ends for inactivity");
  }
  Require(taken == expected.size(), "every answer taken");
  return 0;
}
