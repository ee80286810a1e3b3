// What callers typed reaches the web page of the listings: the fields of a
// listing and the board's name are any bytes. The property: the page of
// any listing has exactly the elements and attributes of the page of a
// plain one, and its text, entities read back, is the fields' text.
//
// fuzz-sources: list/listing_page.cpp list/listing_text.cpp common/text_routines.cpp
// fuzz-sources: platform/term/code_page_437.cpp list/bulletin_reader.cpp
// fuzz-sources: common/bulletin_entry.cpp list/probe_text.cpp platform/term/utf8.cpp

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "list/listing_page.h"
#include "list/listing_text.h"

using namespace sgpt;

namespace {

// A page split into its tags (as written, between < and >) and the text
// between them with the five entities read back.
struct Tokens {
  std::vector<std::string> tags;
  std::string text;
};

Tokens Tokenize(std::string_view html) {
  Tokens tokens;
  size_t at = 0;
  while (at < html.size()) {
    if (html[at] == '<') {
      const size_t end = html.find('>', at);
      Require(end != std::string_view::npos, "every tag is closed");
      tokens.tags.emplace_back(html.substr(at, end + 1 - at));
      at = end + 1;
      continue;
    }
    if (html[at] == '&') {
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
      bool known = false;
      for (const auto& [entity, c] : kEntities) {
        if (html.substr(at).starts_with(entity)) {
          tokens.text += c;
          at += entity.size();
          known = true;
          break;
        }
      }
      Require(known, "every & opens one of the page's entities");
      continue;
    }
    Require(html[at] != '>', "no bare > in text");
    tokens.text += html[at++];
  }
  return tokens;
}

BulletinListing Split(std::string_view data) {
  std::string fields[11];
  size_t field = 0;
  for (char c : data) {
    if (c == '\n' && field < 10) {
      ++field;
    } else {
      fields[field] += c;
    }
  }
  return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
          fields[6], fields[7], fields[8], fields[9], fields[10]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view board =
      split == std::string_view::npos ? "" : input.substr(0, split);
  const BulletinListing listing =
      Split(split == std::string_view::npos ? input : input.substr(split + 1));
  const ListingPage page(board, {});
  const ListingPage plainPage("A", {});
  const ListedEntry entry{.number = 1, .ansi = FoundEntry{.listing = listing}};
  const ListedEntry plainEntry{.number = 1, .ansi = FoundEntry{.listing = {}}};

  const Tokens got = Tokenize(page.Opening() + page.Listing(entry) + page.Closing(1));
  const Tokens plain = Tokenize(plainPage.Opening() + plainPage.Listing(plainEntry) +
                                plainPage.Closing(1));
  Require(got.tags == plain.tags, "the page's elements and attributes alone");

  // A board's own words (an SSH version line) in a probe's mark are text too.
  const ProbeResult probe{.state = ProbeResult::State::kAnswering,
                          .detail = listing.comment1};
  const ProbeResult plainProbe{.state = ProbeResult::State::kAnswering, .detail = "x"};
  Require(Tokenize(page.Listing(entry, &probe, board)).tags ==
              Tokenize(plainPage.Listing(plainEntry, &plainProbe, "")).tags,
          "a probe's mark adds the page's elements alone");

  const Tokens shown = Tokenize(page.Listing(entry));
  const BulletinListing& l = listing;
  for (const std::string* field :
       {&l.boardName, &l.phoneNode1, &l.location, &l.phoneNode2, &l.sysopName,
        &l.software, &l.hours, &l.lowestBaud, &l.highestBaud, &l.comment1, &l.comment2}) {
    Require(shown.text.find(Utf8FromCp437(*field)) != std::string::npos,
            "every field is text on the page");
  }
  Require(got.text.find("BBS listings of " + Utf8FromCp437(board)) != std::string::npos,
          "the board's name is text on the page");
  return 0;
}
