#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/bulletin_reader.h"
#include "list/entry_pairing.h"

namespace sgpt {

// Code page 437 text as UTF-8. Control bytes become their PC glyphs, so no
// byte of a bulletin can reach a terminal as a control.
std::string Utf8FromCp437(std::string_view text);

// A search text typed in UTF-8, in code page 437; nothing when it holds a
// character code page 437 has not (then no entry can hold it) or is not
// UTF-8.
std::optional<std::string> Cp437FromUtf8(std::string_view text);

// Whether any field of the listing holds `text` (code page 437), letter case
// ignored, for the accented letters of code page 437 too.
bool ListingHolds(const BulletinListing& listing, std::string_view text);

// The table of listings, one line each: number, board name, location, phone
// of node 1, SysOp, software, baud rates, and a note for a listing that is
// torn or in one file only. Without a width the columns have the door's
// field widths and a longer value is written whole. With a width too narrow
// for them, the number, name, phone, rates and note stay whole (from 80
// columns on) and come first; the location, SysOp and software follow them
// where there is room, else stand on a second line under the name. A value
// longer than its column is written whole where the line has room for it,
// pushing the columns after it to the right, and is cut with "…" where it
// has not. With one file in use, no listing
// is noted as in one file only.
class ListingTable {
 public:
  ListingTable(std::optional<int> width, bool twoFiles);
  std::string Header() const;
  // `probe` (a probe's mark) goes in the note column after the note.
  std::string Row(const ListedEntry& entry, std::string_view probe = {}) const;

  // A column: the field it shows (its place in a row's cells) and its width.
  struct Column {
    int field;
    size_t width;
  };

 private:
  std::string Line(const std::vector<std::string>& cells) const;
  // The lines of a row, each indented and with its columns.
  std::vector<std::pair<size_t, std::vector<Column>>> lines_;
  bool cut_ = false;
  size_t width_ = 0;
  bool twoFiles_ = true;
};

// The note of a listing that is torn ("torn") or in one file only ("ANSI
// only", "plain only"; never with one file in use); empty for the others.
std::string ListingNote(const ListedEntry& entry, bool twoFiles);

// A rate text of an entry as a number in decimal ("2,400" is "2400"); empty
// for a text that is no number.
std::string RateNumber(std::string_view text);

// The listing as one JSON object (fields as UTF-8 strings, the rates as
// numbers or null, its number, the files that hold it and whether it is
// torn), without a line end.
std::string ListingJson(const ListedEntry& entry);

// The two bulletins by the names SGPT.CFG gives them; an empty name is a
// file not in use.
struct BulletinNames {
  std::string ansi;
  std::string plain;
};

// What a check finds wrong with a listing, one line each: a torn entry, an
// entry in one file and not the other. Nothing for a whole listing in both
// files.
std::vector<std::string> CheckFindings(const ListedEntry& entry,
                                       const BulletinNames& names);

// How the listing is named to the SysOp: its number and board name, in UTF-8.
std::string ListingTitle(const ListedEntry& entry);

}  // namespace sgpt
