#pragma once

#include <string>
#include <string_view>

#include "common/text_routines.h"
#include "door/door.h"
#include "list/bulletin_reader.h"

namespace sgpt {

// What a bulletin entry of `listing` shows when it is read back: the padded
// fields without their trailing blanks (padding hides them), the rates as
// the door writes them.
inline BulletinListing ShownListing(const ListingRecord& listing) {
  auto trimmed = [](std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
  };
  BulletinListing shown;
  shown.boardName = trimmed(listing.boardName);
  shown.phoneNode1 = trimmed(listing.phoneNode1);
  shown.location = trimmed(listing.location);
  shown.phoneNode2 = trimmed(listing.phoneNode2);
  shown.sysopName = trimmed(listing.sysopName);
  shown.software = trimmed(listing.software);
  shown.hours = trimmed(listing.hours);
  shown.lowestBaud = GroupThousands(NumberText(listing.lowestBaud));
  shown.highestBaud = GroupThousands(NumberText(listing.highestBaud));
  shown.comment1 = listing.comment1;
  shown.comment2 = listing.comment2;
  return shown;
}

}  // namespace sgpt
