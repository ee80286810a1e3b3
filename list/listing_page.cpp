#include "list/listing_page.h"

#include <cstdio>
#include <vector>

#include "common/bulletin_entry.h"
#include "common/text_routines.h"
#include "list/listing_text.h"
#include "list/probe_text.h"

namespace sgpt {
namespace {

// The entry's colours (ColoursOf) as a PC shows them: ESC[34;40m (blue),
// ESC[37;40m (white, which a PC shows light grey) and ESC[32;40m (green) on
// black.
// The page's parts by class: r a rule, k a label, v a value, c a labelled
// value that wraps as one, g the blanks between two of them.
constexpr std::string_view kStyle =
    "html{background:#000000;color:#AAAAAA}"
    "body{margin:0;padding:8px;font-family:\"DejaVu Sans Mono\",\"Liberation Mono\","
    "Consolas,Menlo,monospace;font-size:14px;line-height:1.25}"
    "h1{margin:0 0 4px;font-size:1.25em;font-weight:normal;color:#FFFFFF}"
    "header p,footer p{margin:0 0 1em}"
    ".e{margin:0 0 2.5em;max-width:81ch}"
    ".e div{min-height:1.25em;white-space:break-spaces;overflow-wrap:anywhere}"
    ".e div.r{white-space:pre;overflow:hidden}"
    ".r{color:#0000AA}.k{color:#AAAAAA}.v{color:#00AA00}"
    // A probe's mark: light green for a board that answers, light red for
    // one that refuses or cannot be reached, yellow for one that is silent.
    ".m.u{color:#55FF55}.m.d{color:#FF5555}.m.q{color:#FFFF55}"
    ".c{display:inline-block;max-width:100%;vertical-align:top}"
    // On a phone's width the labelled values stand one under the other, and
    // the blanks between two columns have no use; from a desktop window's
    // width on, the bulletin's 80 columns fit.
    "@media (max-width:599px){.g{display:none}}"
    "@media (min-width:600px){body{font-size:min(16px,calc((100vw - 16px) / 49.5))}}";

std::string Span(std::string_view cls, std::string_view cp437) {
  return "<span class=\"" + std::string(cls) + "\">" + HtmlEscaped(Utf8FromCp437(cp437)) +
         "</span>";
}

// A line of two labelled values, padded as the door pads them.
std::string TwoColumns(const EntryColumns& columns, std::string_view left,
                       std::string_view right) {
  return "<div><span class=\"c\">" + Span("k", columns.leftLabel) +
         Span("v", PadRight(left, columns.width)) + "<span class=\"g\">" +
         std::string(kColumnGap) + "</span></span><span class=\"c\">" +
         Span("k", columns.rightLabel) + Span("v", right) + "</span></div>\n";
}

// A probe's mark: its class (u a board that answers, d one that refuses or
// cannot be reached, q one whose state is not known) and its glyph.
struct Mark {
  std::string_view cls;
  std::string_view glyph;
};

Mark MarkOf(ProbeResult::State state) {
  using State = ProbeResult::State;
  switch (state) {
    case State::kAnswering:
      return {"u", "\u25CF"};  // ●
    case State::kRefusing:
    case State::kNotResolving:
    case State::kClosed:
    case State::kFailed:
      return {"d", "\u2715"};  // ✕
    case State::kSilent:
    case State::kNotProbed:
      break;
  }
  return {"q", "?"};
}

}  // namespace

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string MinuteText(const LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute);
  return text;
}

ListingPage::ListingPage(std::string_view boardName, const LocalDateTime& madeAt)
    : title_(HtmlEscaped(Utf8FromCp437(boardName))), madeAt_(MinuteText(madeAt)) {}

std::string ListingPage::Opening() const {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing on the page may run or load, whatever a listing holds.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>BBS listings of " +
      title_ + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<header>\n<h1>BBS listings of " + title_ + "</h1>\n<p>Made " + madeAt_ +
          " from the bulletins of the board's listing door.</p>\n</header>\n<main>\n";
  return page;
}

std::string ListingPage::Listing(const ListedEntry& entry, const ProbeResult* probe,
                                 std::string_view probedAt) const {
  const BulletinListing& l = entry.listing();
  const std::string rule = "<div class=\"r\">" + Utf8FromCp437(EntryRule()) + "</div>\n";
  std::string html =
      "<article class=\"e\" id=\"listing-" + std::to_string(entry.number) + "\">\n";
  if (probe) {
    const Mark mark = MarkOf(probe->state);
    html += "<div class=\"m " + std::string(mark.cls) + "\">" + std::string(mark.glyph) +
            " " + HtmlEscaped(ProbeSentence(*probe)) + "; probed " +
            HtmlEscaped(probedAt) + "</div>\n";
  }
  html += rule;
  html += TwoColumns(kNameLine, l.boardName, PadRight(l.phoneNode1, kPhoneWidth));
  html += TwoColumns(kLocationLine, l.location, PadRight(l.phoneNode2, kPhoneWidth));
  html += TwoColumns(kSysopLine, l.sysopName, PadRight(l.software, kSoftwareWidth));
  html += TwoColumns(kHoursLine, l.hours,
                     l.lowestBaud + std::string(kRatesBetween) + l.highestBaud);
  html += "<div>" + Span("k", kCommentsLabel) + "</div>\n";
  html += "<div>" + Span("v", l.comment1) + "</div>\n";
  html += "<div>" + Span("v", l.comment2) + "</div>\n";
  html += rule + "</article>\n";
  return html;
}

std::string ListingPage::Closing(int shown) const {
  return "</main>\n<footer>\n<p>" + std::to_string(shown) +
         (shown == 1 ? " listing" : " listings") + ".</p>\n</footer>\n</body>\n</html>\n";
}

}  // namespace sgpt
