/*
 * Builds the bytes of one bulletin entry from a listing. RenderBulletinEntry fetches the form's
 * colour sequences once and uses the same steps for both forms, leaving the two-value lines to
 * EntryColumnsLine. Nothing is kept between calls.
 */
#include "common/bulletin_entry.h"

#include "common/text_routines.h"

namespace sgpt {

EntryColours ColoursOf(EntryForm form) {
  // Empty views append nothing, so the rendering code needs no branch for the plain form.
  if (form == EntryForm::kPlain) return {};
  return {"\x1B[34;40m", "\x1B[37;40m", "\x1B[32;40m"};
}

std::string_view EntryRule() {
  static constexpr char kRule[] =
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
  // sizeof counts the closing NUL as well, so the array holds 80 bytes for 79 characters.
  static_assert(sizeof kRule - 1 == 79);
  return {kRule, sizeof kRule - 1};
}

namespace {

// Only the left value is padded here; a caller that wants a fixed width on the right pads `right`
// itself.
std::string EntryColumnsLine(const EntryColours& c, const EntryColumns& columns,
                             std::string_view left, std::string right) {
  std::string line(c.white);
  line += columns.leftLabel;
  line += c.green;
  line += PadRight(left, columns.width);
  line += kColumnGap;
  line += c.white;
  line += columns.rightLabel;
  line += c.green;
  line += right;
  line += kEntryLineEnd;
  return line;
}

}  // namespace

std::string RenderBulletinEntry(const BulletinListing& l, EntryForm form) {
  const EntryColours c = ColoursOf(form);
  auto line = [](std::string_view a, std::string_view b) {
    std::string text(a);
    text += b;
    text += kEntryLineEnd;
    return text;
  };
  std::string entry(kEntryLineEnd);
  entry += kEntryLineEnd;
  entry += line(c.blue, EntryRule());
  entry +=
      EntryColumnsLine(c, kNameLine, l.boardName, PadRight(l.phoneNode1, kPhoneWidth));
  entry +=
      EntryColumnsLine(c, kLocationLine, l.location, PadRight(l.phoneNode2, kPhoneWidth));
  entry +=
      EntryColumnsLine(c, kSysopLine, l.sysopName, PadRight(l.software, kSoftwareWidth));
  // The rates go in unpadded: "300" and "2,400" give "300 to 2,400" and then the line end.
  entry += EntryColumnsLine(c, kHoursLine, l.hours,
                            l.lowestBaud + std::string(kRatesBetween) + l.highestBaud);
  entry += line(c.white, kCommentsLabel);
  entry += line(c.green, l.comment1);
  entry += line(c.green, l.comment2);
  entry += line(c.blue, EntryRule());
  return entry;
}

}  // namespace sgpt
