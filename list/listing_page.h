#pragma once

#include <string>
#include <string_view>

#include "list/entry_pairing.h"
#include "platform/pc/clock.h"
#include "services/board_probe.h"

namespace sgpt {

// UTF-8 text as HTML text: every character that could open markup, an
// entity or an attribute (& < > " ') is written as an entity, so the text
// can stand between tags or in a quoted attribute and stays text.
std::string HtmlEscaped(std::string_view utf8);

// A date and time to the minute, as the page and the probe say when they
// were made: "2027-01-04 03:15".
std::string MinuteText(const LocalDateTime& t);

// The listings as one self-contained HTML5 page in UTF-8, for a board's web
// site: no script and nothing loaded from elsewhere. Each listing is shown
// as the ANSI bulletin shows it, its rules, labels and values in the
// bulletin's colours on black, code page 437 as Unicode; at a desktop
// window's width a listing keeps the bulletin's columns, on a phone's width
// each labelled value wraps under the one before. What a caller typed is
// text on the page and nothing else (HtmlEscaped). Written in three parts so
// that a page of any number of listings is made in flat memory.
class ListingPage {
 public:
  // `boardName` is SGPT.CFG's line 2 (code page 437): the page's title and
  // heading; `madeAt` is said under the heading.
  ListingPage(std::string_view boardName, const LocalDateTime& madeAt);

  // From the doctype to the start of the listings.
  std::string Opening() const;
  // One listing, numbered as the table numbers it; with a probe's result,
  // a mark above it says what its board did and when it was probed.
  std::string Listing(const ListedEntry& entry, const ProbeResult* probe = nullptr,
                      std::string_view probedAt = {}) const;
  // The count of listings shown and the end of the page.
  std::string Closing(int shown) const;

 private:
  std::string title_;
  std::string madeAt_;
};

}  // namespace sgpt
