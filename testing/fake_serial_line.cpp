/*
 * Plays the caller's line and the UART registers in memory: output passes through `held` into
 * `sent`, and scripted caller bytes wait in a queue until they are read.
 */
#include "testing/fake_serial_line.h"

#include <cstdio>
#include <utility>

#include "platform/pc/dos_error.h"

namespace sgpt {

void FakeSerialChannel::Open(std::string_view text) {
  openText = std::string(text);
  ++opens;
  // The attempt is counted and its text kept before the throw, while the line stays closed.
  if (failOpenWith != 0) throw DosError(failOpenWith, "line open failed");
  open_ = true;
}

void FakeSerialChannel::Close() {
  // The hook runs only for an open line, and still sees it open.
  if (open_ && onClose) onClose();
  open_ = false;
  held.clear();
}

void FakeSerialChannel::OpenHandedOver(std::string_view text,
                                       const HandedOverLine& line) {
  handedOver = line;
  Open(text);
}

void FakeSerialChannel::Write(std::string_view bytes) {
  if (onWrite) onWrite();
  // A refused write leaves `writes`, `held` and `sent` as they were.
  if (failWritesWith != 0) throw DosError(failWritesWith, "line write failed");
  ++writes;
  held += bytes;
  SendHeld();
}

size_t FakeSerialChannel::SendHeld() {
  // Returns the count still held: 0 while the caller reads.
  if (!callerStopsReading) sent += std::exchange(held, {});
  return held.size();
}

char FakeSerialChannel::ReadByte() {
  // The queue must not be empty, so HasInput comes first.
  const char byte = incoming_.front();
  incoming_.pop_front();
  return byte;
}

uint8_t FakeIoPorts::In(uint16_t address) {
  ++reads;
  return registers[address];
}

void FakeIoPorts::Out(uint16_t address, uint8_t value) {
  registers[address] = value;
  char record[16];
  std::snprintf(record, sizeof record, "%03X=%02X;", address, value);
  writes += record;
}

}  // namespace sgpt
