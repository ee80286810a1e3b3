/*
 * Checks the address parser against a table of fields, each with the address it must give or
 * nothing, and then the choice between a listing's two node fields. The refused rows matter as
 * much as the accepted ones, since callers' telephone numbers come through the same field.
 */
#include "list/board_address.h"

#include <gtest/gtest.h>

namespace sgpt {
namespace {

using Protocol = BoardAddress::Protocol;

TEST(BoardAddress, InternetAddressesAsSysOpsTypeThemAndNoTelephoneNumber) {
  const struct {
    const char* field;
    std::optional<BoardAddress> address;
  } cases[] = {
      {"bbs.example.org:2323", BoardAddress{Protocol::kTelnet, "bbs.example.org", 2323}},
      {"  bbs.example.org  ", BoardAddress{Protocol::kTelnet, "bbs.example.org", 23}},
      {"telnet://bbs.example.org",
       BoardAddress{Protocol::kTelnet, "bbs.example.org", 23}},
      {"TELNET://Night-Owl.example.org:23/",
       BoardAddress{Protocol::kTelnet, "Night-Owl.example.org", 23}},
      {"telnet://localhost:2323", BoardAddress{Protocol::kTelnet, "localhost", 2323}},
      {"ssh://bbs.example.org", BoardAddress{Protocol::kSsh, "bbs.example.org", 22}},
      {"ssh://bbs@bbs.example.org:2222",
       BoardAddress{Protocol::kSsh, "bbs.example.org", 2222}},
      {"192.0.2.7:2323", BoardAddress{Protocol::kTelnet, "192.0.2.7", 2323}},
      {"[2001:db8::7]:2323", BoardAddress{Protocol::kTelnet, "2001:db8::7", 2323}},
      {"telnet://[::1]", BoardAddress{Protocol::kTelnet, "::1", 23}},
      // Telephone numbers and other text.
      {"555-0100", std::nullopt},
      {"(555) 010-0100", std::nullopt},
      {"555.010.0100", std::nullopt},
      {"1.555.010.0100", std::nullopt},
      {"+1 555 010 0100", std::nullopt},
      {"1-800-BBS-LINE", std::nullopt},
      {"localhost", std::nullopt},
      {"", std::nullopt},
      {"bbs.example.org:0", std::nullopt},
      {"bbs.example.org:65536", std::nullopt},
      {"bbs.example.org:23x", std::nullopt},
      {"bbs..example.org", std::nullopt},
      {"-bbs.example.org", std::nullopt},
      {"bbs.example.123", std::nullopt},
      {"http://bbs.example.org", std::nullopt},
      {"bbs.example.org/web", std::nullopt},
      {"[2001:db8::7", std::nullopt},
      {"bbs.example.org 2323", std::nullopt},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the field printed with it tells which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(AddressIn(c.field), c.address) << c.field;
}

TEST(BoardAddress, NodeTwosFieldWhenNodeOnesHoldsATelephoneNumber) {
  BulletinListing l;
  l.phoneNode1 = "555-0100";
  l.phoneNode2 = "ssh://bbs.example.org";
  EXPECT_EQ(AddressOf(l), (BoardAddress{Protocol::kSsh, "bbs.example.org", 22}));
  // Node 2 still holds its ssh address here, so this shows that node 1 wins when both can be read.
  l.phoneNode1 = "bbs.example.net";
  EXPECT_EQ(AddressOf(l)->host, "bbs.example.net");
  l = {};
  EXPECT_EQ(AddressOf(l), std::nullopt);
}

}  // namespace
}  // namespace sgpt
