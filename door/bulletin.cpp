// The listing's preview, the bulletin entry and its append, and the
// "Returning to" screen.
#include <string>

#include "common/text_routines.h"
#include "door/door.h"
#include "platform/pc/dos_error.h"
#include "services/bulletin_files.h"

namespace sgpt {
namespace {

const std::string kRule(79, '\xC4');
constexpr const char* kCrLf = "\r\n";

// The colour sequences of the ANSI form; the plain form leaves them out.
struct EntryColours {
  std::string blue;
  std::string white;
  std::string green;
};

EntryColours ColoursFor(bool ansi) {
  if (!ansi) return {};
  return {"\x1B[34;40m", "\x1B[37;40m", "\x1B[32;40m"};
}

}  // namespace

std::string BaudRatesText(const ListingRecord& listing) {
  return GroupThousands(NumberText(listing.lowestBaud)) + " to " +
         GroupThousands(NumberText(listing.highestBaud));
}

std::string BulletinEntry(const ListingRecord& l, bool ansi) {
  const EntryColours c = ColoursFor(ansi);
  const std::string gap(4, ' ');
  std::string entry = std::string(kCrLf) + kCrLf;
  entry += c.blue + kRule + kCrLf;
  entry += c.white + "BBS Name:  " + c.green + PadRight(l.boardName, 25) + gap + c.white +
           "Phone Number (Node 1):  " + c.green + PadRight(l.phoneNode1, 14) + kCrLf;
  entry += c.white + "BBS Location:  " + c.green + PadRight(l.location, 20) + gap +
           c.white + "Phone Number (Node 2):  " + c.green + PadRight(l.phoneNode2, 14) +
           kCrLf;
  entry += c.white + "SysOp's Name:  " + c.green + PadRight(l.sysopName, 20) + gap +
           c.white + "BBS Software:  " + c.green + PadRight(l.software, 20) + kCrLf;
  entry += c.white + "Hours of Operation:  " + c.green + PadRight(l.hours, 14) + gap +
           c.white + "Baud Rates Supported:  " + c.green + BaudRatesText(l) + kCrLf;
  entry += c.white + "Special Comments:" + kCrLf;
  entry += c.green + l.comment1 + kCrLf;
  entry += c.green + l.comment2 + kCrLf;
  entry += c.blue + kRule + kCrLf;
  return entry;
}

void Door::PreviewListing() {
  const ListingRecord& l = listing;
  ClearScreen();
  PlaceCursor(2, 1);
  WriteInColour(colour::kBrightWhite,
                CentreText("BBS LISTING FOR " + l.boardName + " WILL LOOK LIKE THIS"));
  EndLine();
  PlaceCursor(3, 1);
  WriteInColour(colour::kRed, std::string(79, '\xCD'));
  EndLine();
  PlaceCursor(5, 1);
  WriteInColour(colour::kLightBlue, kRule);
  EndLine();
  auto field = [this](int row, int column, std::string_view label,
                      std::string_view value) {
    PlaceCursor(row, column);
    WriteInColour(colour::kBrightWhite, label);
    WriteInColour(colour::kLightGreen, value);
    EndLine();
  };
  field(6, 1, "BBS Name: ", l.boardName);
  field(6, 40, "BBS Phone (Node 1): ", l.phoneNode1);
  field(7, 1, "BBS Location: ", l.location);
  field(7, 40, "BBS Phone (Node 2): ", l.phoneNode2);
  field(8, 1, "SysOp's Name: ", l.sysopName);
  field(8, 40, "BBS Software: ", l.software);
  field(9, 1, "Hours of Operation: ", l.hours);
  field(9, 40, "Baud Rates Supported: ", BaudRatesText(l));
  PlaceCursor(10, 1);
  WriteInColour(colour::kBrightWhite, "Special Comments: ");
  EndLine();
  WriteInColour(colour::kLightGreen, l.comment1);
  EndLine();
  WriteInColour(colour::kLightGreen, l.comment2);
  EndLine();
  PlaceCursor(14, 1);
  WriteInColour(colour::kLightBlue, kRule);
  EndLine();
  PlaceCursor(22, 1);
  PressEnter();

  ClearScreen();
  PlaceCursor(11, 1);
  WriteInColour(
      colour::kLightRed,
      CentreText("Look for your BBS advertisment to appear in the bulletins menu."));
  EndLine();
  PlaceCursor(13, 1);
  WriteInColour(
      colour::kYellow,
      CentreText("Thanks for using the Signpost from Quorvel Systems International!"));
  EndLine();
  PlaceCursor(22, 1);
  PressEnter();
  AppendBulletin();
}

void Door::AppendBulletin() {
  ClearScreen();
  // The paths are read again at save time so that a SysOp's change to
  // SGPT.CFG applies to the next listing without a restart.
  const BulletinPaths paths = ReadBulletinPaths(platform_.files);
  if (session.commandLine == "LOCAL" || paths.bulletinAnsiPath.empty()) ShowReturning();
  // A free lock is no wait: the cleared screen goes out with the closing
  // lines, in one write, which a socket with Nagle's algorithm on would
  // otherwise hold until the caller acknowledged the first. A lock held
  // elsewhere is a wait: the caller and the console see the cleared screen
  // first.
  const auto showBeforeWaiting = [this] {
    SendGathered();
    platform_.view.Paint(platform_.screen);
  };
  const auto notice = [this](const std::string& text) {
    ending_.notices.push_back(text);
    try {
      platform_.files.Append(
          "DPERR.LOG", NoticeLogLine(session.productName, text, platform_.clock.Now()));
    } catch (const DosError&) {
      // The word still reaches stderr.
    }
  };
  std::unique_ptr<LockedBulletins> bulletins =
      platform_.bulletins.Lock(paths.bulletinAnsiPath, paths.bulletinAsciiPath,
                               {platform_.clock, platform_.wait, platform_.hangUp,
                                std::chrono::seconds(30), showBeforeWaiting, notice});
  // A hang-up while another program held the bulletins: nothing was saved.
  if (!bulletins) DropCarrier();
  bulletins->Append(BulletinEntry(listing, true), paths.bulletinAsciiPath.empty()
                                                      ? std::string()
                                                      : BulletinEntry(listing, false));
  bulletins.reset();
  ShowReturning();
}

void Door::ShowReturning() {
  PlaceCursorFixed(12, 15);
  WriteInColour(colour::kBrightWhite, "Returning to ");
  WriteInColour(colour::kLightBlue, "\xAE");
  WriteInColour(colour::kLightGreen, session.DoorConfig.bbsName);
  WriteInColour(colour::kLightBlue, "\xAF");
  WriteInColour(colour::kBrightWhite, " ...");
  EndLine();
  PlaceCursorFixed(14, 15);
  PressEnter();
  ExitToBbs();
}

}  // namespace sgpt
