#pragma once

#include "platform/pc/hang_up.h"

namespace sgpt {

// A host hang-up the test raises by setting `raised`; `descriptor` is what
// it hands the door's waits.
class FakeHangUp : public HangUpSignal {
 public:
  bool Raised() override { return raised; }
  int WaitDescriptor() const override { return descriptor; }
  bool raised = false;
  int descriptor = -1;
};

}  // namespace sgpt
