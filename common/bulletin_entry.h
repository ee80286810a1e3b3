#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sgpt {

// The bulletin entry of a listing, as the door appends it and sgptlist reads
// it back: this is its one description. An entry is led in by an empty line
// (two line ends), then nine lines, each ended by CR LF:
//
//   rule                         79 times code page 437's 0xC4
//   BBS Name:  <name, 25>    Phone Number (Node 1):  <phone 1, 14>
//   BBS Location:  <location, 20>    Phone Number (Node 2):  <phone 2, 14>
//   SysOp's Name:  <sysop, 20>    BBS Software:  <software, 20>
//   Hours of Operation:  <hours, 14>    Baud Rates Supported:  <low> to <high>
//   Special Comments:
//   <comment 1>
//   <comment 2>
//   rule
//
// A padded value is filled with blanks to its width and never cut. The ANSI
// form puts a colour sequence before each rule (blue), each label (white)
// and each value (green); the plain form has none.
enum class EntryForm { kAnsi, kPlain };

// A listing as a bulletin entry shows it: every field as its code page 437
// text, the baud rates as the entry writes them ("2,400"). Read back, the
// padded fields have lost their trailing blanks (padding and a value's own
// trailing blanks look alike); the comments are kept as written.
struct BulletinListing {
  std::string boardName;
  std::string phoneNode1;
  std::string location;
  std::string phoneNode2;
  std::string sysopName;
  std::string software;
  std::string hours;
  std::string lowestBaud;
  std::string highestBaud;
  std::string comment1;
  std::string comment2;
  bool operator==(const BulletinListing&) const = default;
};

// The colour sequences of a form; all empty in the plain form.
struct EntryColours {
  std::string_view blue;   // before each rule
  std::string_view white;  // before each label
  std::string_view green;  // before each value
};
EntryColours ColoursOf(EntryForm form);

// The rule line's text, without colour or line end.
std::string_view EntryRule();

// A line of two labelled values: the left label and value padded to `width`,
// the gap, then the right label and value.
struct EntryColumns {
  std::string_view leftLabel;
  size_t width;
  std::string_view rightLabel;
};
inline constexpr EntryColumns kNameLine{"BBS Name:  ", 25, "Phone Number (Node 1):  "};
inline constexpr EntryColumns kLocationLine{"BBS Location:  ", 20,
                                            "Phone Number (Node 2):  "};
inline constexpr EntryColumns kSysopLine{"SysOp's Name:  ", 20, "BBS Software:  "};
inline constexpr EntryColumns kHoursLine{"Hours of Operation:  ", 14,
                                         "Baud Rates Supported:  "};
// The widths of the right values that are padded too.
inline constexpr size_t kPhoneWidth = 14;
inline constexpr size_t kSoftwareWidth = 20;
inline constexpr std::string_view kColumnGap = "    ";
inline constexpr std::string_view kCommentsLabel = "Special Comments:";
inline constexpr std::string_view kRatesBetween = " to ";
inline constexpr std::string_view kEntryLineEnd = "\r\n";

// The entry's bytes in `form`, lead-in included: exactly what the door
// appends to the bulletin of that form.
std::string RenderBulletinEntry(const BulletinListing& listing, EntryForm form);

}  // namespace sgpt
