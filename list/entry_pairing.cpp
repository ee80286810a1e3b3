#include "list/entry_pairing.h"

#include <utility>

namespace sgpt {
namespace {

// The place of the first whole entry in `queue` that shows `listing`.
std::optional<size_t> FindWhole(const std::deque<FoundEntry>& queue,
                                const BulletinListing& listing) {
  for (size_t i = 0; i < queue.size(); ++i) {
    if (!queue[i].torn && queue[i].listing == listing) return i;
  }
  return std::nullopt;
}

FoundEntry TakeFront(std::deque<FoundEntry>& queue) {
  FoundEntry entry = std::move(queue.front());
  queue.pop_front();
  return entry;
}

}  // namespace

EntryPairing::EntryPairing(EntrySource ansi, EntrySource plain)
    : ansiSource_(std::move(ansi)), plainSource_(std::move(plain)) {
  ansiEnded_ = !ansiSource_;
  plainEnded_ = !plainSource_;
}

void EntryPairing::Fill(std::deque<FoundEntry>& queue, EntrySource& source, bool& ended) {
  while (!ended && queue.size() < kLookAhead) {
    std::optional<FoundEntry> entry = source();
    if (!entry) {
      ended = true;
      break;
    }
    queue.push_back(std::move(*entry));
  }
}

ListedEntry EntryPairing::Numbered(ListedEntry entry) {
  entry.number = ++lastNumber_;
  return entry;
}

std::optional<ListedEntry> EntryPairing::Next() {
  Fill(ansi_, ansiSource_, ansiEnded_);
  Fill(plain_, plainSource_, plainEnded_);
  if (ansi_.empty() && plain_.empty()) return std::nullopt;
  if (ansi_.empty()) return Numbered({.plain = TakeFront(plain_)});
  if (plain_.empty() || ansi_.front().torn) return Numbered({.ansi = TakeFront(ansi_)});
  const FoundEntry& a = ansi_.front();
  const FoundEntry& p = plain_.front();
  // A torn plain entry comes before the ANSI file's next listing when the
  // plain file has that listing after it.
  if (p.torn) {
    if (FindWhole(plain_, a.listing)) return Numbered({.plain = TakeFront(plain_)});
    return Numbered({.ansi = TakeFront(ansi_)});
  }
  if (a.listing == p.listing) {
    return Numbered({.ansi = TakeFront(ansi_), .plain = TakeFront(plain_)});
  }
  const std::optional<size_t> aInPlain = FindWhole(plain_, a.listing);
  const std::optional<size_t> pInAnsi = FindWhole(ansi_, p.listing);
  if (aInPlain) {
    // The plain file's first entry is the plain file's alone when the ANSI
    // file does not have it ahead; otherwise two saves crossed and the ANSI
    // file's order is kept.
    if (!pInAnsi) return Numbered({.plain = TakeFront(plain_)});
    FoundEntry plain = std::move(plain_[*aInPlain]);
    plain_.erase(plain_.begin() + static_cast<std::ptrdiff_t>(*aInPlain));
    return Numbered({.ansi = TakeFront(ansi_), .plain = std::move(plain)});
  }
  return Numbered({.ansi = TakeFront(ansi_)});
}

}  // namespace sgpt
