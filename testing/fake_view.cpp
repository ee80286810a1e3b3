/*
 * Counts each paint and keeps the generation of the screen painted.
 */
#include "testing/fake_view.h"

namespace sgpt {

void FakeView::Paint(const TextScreen& screen) {
  ++paints;
  paintedGeneration_ = screen.generation();
}

}  // namespace sgpt
