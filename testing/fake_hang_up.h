#pragma once

#include "platform/hang_up.h"

namespace sgpt {

// A host hang-up the test raises by setting `raised`.
class FakeHangUp : public HangUpSignal {
 public:
  bool Raised() override { return raised; }
  int WaitDescriptor() const override { return -1; }
  bool raised = false;
};

}  // namespace sgpt
