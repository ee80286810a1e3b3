#pragma once

namespace sgpt {

// Sets a flag for as long as it lives, through a DoorExit too: how a
// routine that must not run nested in itself says that it runs.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace sgpt
