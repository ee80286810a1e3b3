// A packet from a peer on a door's console socket: whatever it holds, a
// screen taken from it has no cell the model acts on and comes through a
// second trip unchanged, facts taken from it come back the same, and their
// listing line is printable ASCII alone; a version taken from an opening is
// one from 1 on, and the opening of that version reads as the same.
//
// fuzz-sources: services/watch_protocol.cpp platform/term/code_page_437.cpp
// fuzz-sources: platform/pc/text_screen.cpp platform/term/utf8.cpp
// fuzz-args: -max_len=8192

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "services/watch_protocol.h"

using namespace sgpt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  TextScreen screen;
  if (watch::LoadScreen(packet, screen)) {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (const TextScreen::Cell& cell : screen.RowCells(row)) {
        const uint8_t c = cell.character;
        Require(c != 7 && c != 10 && c != 12 && c != 13 && c != 28 && c != 29,
                "no cell holds a byte the screen acts on");
      }
    }
    TextScreen again;
    Require(watch::LoadScreen(watch::ScreenMessage(screen), again),
            "a screen loads again");
    Require(watch::ScreenMessage(again) == watch::ScreenMessage(screen),
            "a second trip changes nothing");
  }
  if (std::optional<VisitFacts> facts = watch::FactsOf(packet)) {
    Require(watch::FactsOf(watch::FactsMessage(*facts)) == facts,
            "facts come back the same");
    for (char byte : watch::ListingLine(*facts, facts->pid))
      Require(byte >= 0x20 && byte < 0x7F, "the listing line is printable ASCII");
  }
  if (std::optional<int> version = watch::VersionOf(packet)) {
    Require(*version >= 1, "a version is one from 1 on");
    const std::string same = std::string(packet.substr(0, 1)) +
                             (*version == watch::kUnversioned && packet.size() == 1
                                  ? ""
                                  : std::to_string(*version));
    Require(same == packet, "a version reads from its own digits alone");
  }
  if (std::optional<PcKey> key = watch::KeyOf(packet))
    Require(watch::KeyMessage(*key) == packet, "a key is its packet");
  return 0;
}
