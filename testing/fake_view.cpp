#include "testing/fake_view.h"

namespace sgpt {

void FakeView::Paint(const TextScreen& screen) {
  ++paints;
  if (frames.empty() || screen.generation() != paintedGeneration_)
    frames.push_back(screen);
  paintedGeneration_ = screen.generation();
}

}  // namespace sgpt
