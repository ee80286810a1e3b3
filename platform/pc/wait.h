#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sgpt {

// What one wait found, for each descriptor by its place in the list waited
// on: whether it has input, and whether its far end has gone (hung up, an
// error, a descriptor that is not open). A hung-up descriptor stays
// "ready" for good, so a caller that only reads on readiness would spin:
// it must act on HungUp().
class WaitResult {
 public:
  // Places past this are not watched.
  static constexpr size_t kMostDescriptors = 32;

  void SetReadable(size_t place) { readable_ |= Bit(place); }
  void SetHungUp(size_t place) { hungUp_ |= Bit(place); }
  // A socket's peer has ended its sending (what is left to read is the last).
  void SetShutDown(size_t place) { shutDown_ |= Bit(place); }
  bool ShutDown(size_t place) const { return (shutDown_ & Bit(place)) != 0; }
  bool Readable(size_t place) const { return (readable_ & Bit(place)) != 0; }
  bool HungUp(size_t place) const { return (hungUp_ & Bit(place)) != 0; }
  // The output descriptor of WaitForInputOrRoom can take bytes (or has hung
  // up: the next write tells).
  void SetRoom() { room_ = true; }
  bool Room() const { return room_; }
  // True when nothing was reported: the time ran out (or a signal ended the
  // wait early).
  bool Quiet() const { return readable_ == 0 && hungUp_ == 0 && !room_; }
  // The wait ended with the kernel's answer (something ready, or the time
  // out), not by an interruption: a descriptor not reported was quiet then.
  void SetAnswered() { answered_ = true; }
  bool Answered() const { return answered_; }

 private:
  static uint32_t Bit(size_t place) {
    return place < kMostDescriptors ? uint32_t{1} << place : 0;
  }
  uint32_t readable_ = 0;
  uint32_t hungUp_ = 0;
  uint32_t shutDown_ = 0;
  bool room_ = false;
  bool answered_ = false;
};

// Blocks until one of the given descriptors has input or hangs up, or the
// time is up. Programs call it in every input wait instead of spinning.
// Abstract so that tests can let time pass instead of sleeping.
class InputWait {
 public:
  virtual ~InputWait() = default;
  // Descriptors below 0 are ignored (their place reports nothing). A
  // timeout below 0 counts as 0.
  virtual WaitResult WaitForInput(std::span<const int> descriptors,
                                  std::chrono::milliseconds timeout) = 0;
  // As WaitForInput, and until `output` has room for bytes (Room()); an
  // `output` below 0 is not watched.
  virtual WaitResult WaitForInputOrRoom(std::span<const int> descriptors, int output,
                                        std::chrono::milliseconds timeout) = 0;
};

}  // namespace sgpt
