#pragma once

// The listing's bulletin entry, as the door appends it to the bulletins.

#include <string>

#include "door/session.h"

namespace sgpt {

// The bulletin entry of a listing: the ANSI form when `ansi`, else the plain
// form.
std::string BulletinEntry(const ListingRecord& listing, bool ansi);

// "2,400 to 19,200": the listing's baud rates as every screen and the bulletin
// show them.
std::string BaudRatesText(const ListingRecord& listing);

}  // namespace sgpt
