#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/serial_channel.h"

namespace sgpt {

// The caller's end of the line: serves scripted caller bytes and records
// every byte the door sends.
class FakeSerialChannel : public SerialChannel {
 public:
  void Open(std::string_view openText) override;
  void OpenHandedOver(std::string_view openText, const HandedOverLine& line) override;
  bool ServesCom0() const override { return servesCom0; }
  bool HandleIsConnectedSocket(std::string_view handle) const override {
    return handle == connectedSocket;
  }
  bool IsOpen() const override { return open_; }
  void Write(std::string_view bytes) override;
  size_t SendHeld() override;
  int SendDescriptor() const override { return sendDescriptor; }
  bool HasInput() override { return !incoming_.empty(); }
  char ReadByte() override;
  void Close() override;
  int WaitDescriptor() const override { return waitDescriptor; }
  CallerTerminalHint TerminalHint() const override { return terminalHint; }

  void CallerTypes(std::string_view bytes) {
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  }
  std::string sent;
  // Write() calls: how many times the door's output reached the line.
  int writes = 0;
  // While set the caller takes no byte: what the door writes is held.
  bool callerStopsReading = false;
  std::string held;
  int sendDescriptor = -1;
  std::string openText;
  int opens = 0;
  // The connection of the last OpenHandedOver, if any.
  std::optional<HandedOverLine> handedOver;
  bool servesCom0 = false;
  // The handle that names a connected socket the door inherited; none when
  // empty.
  std::string connectedSocket;
  // What WaitDescriptor() gives: a wait that watches it and finds the
  // caller's bytes unread returns at once, as poll does.
  int waitDescriptor = -1;
  // What the line tells of the caller's terminal.
  CallerTerminalHint terminalHint;
  // When set, Open or Write throws this error code.
  int failOpenWith = 0;
  int failWritesWith = 0;
  // Runs as the line closes (a driver changing the modem lines, say).
  std::function<void()> onClose;
  // Runs before each write, with the bytes already sent.
  std::function<void()> onWrite;

 private:
  bool open_ = false;
  std::deque<char> incoming_;
};

// UART registers with settable modem status bits; every write is recorded.
class FakeIoPorts : public IoPorts {
 public:
  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;
  std::map<uint16_t, uint8_t> registers;
  std::string writes;  // "3FC=09;" for each Out
  int reads = 0;
};

}  // namespace sgpt
