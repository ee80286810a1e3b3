#pragma once

// The listing's bulletin entry, as the door appends it to the bulletins.

#include <string>

#include "common/bulletin_entry.h"
#include "door/session.h"

namespace sgpt {

// The listing as its bulletin entry shows it.
BulletinListing BulletinListingOf(const ListingRecord& listing);
// The bulletin entry of a listing, rendered from common/bulletin_entry.h:
// the ANSI form when `ansi`, else the plain form.
std::string BulletinEntry(const ListingRecord& listing, bool ansi);

// "2,400 to 19,200": the listing's baud rates as every screen and the bulletin
// show them.
std::string BaudRatesText(const ListingRecord& listing);

}  // namespace sgpt
