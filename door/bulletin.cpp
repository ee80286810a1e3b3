// The bulletin entry and its append to the bulletins.
#include "door/bulletin.h"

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

void Door::SaveListing() {
  // The paths are read again at save time so that a SysOp's change to
  // SGPT.CFG applies to the next listing without a restart.
  const BulletinPaths paths = ReadBulletinPaths(platform_.files);
  if (session.commandLine == "LOCAL" || paths.bulletinAnsiPath.empty()) return;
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
    exitReport_.notices.push_back(text);
    try {
      platform_.files.Append(
          "DPERR.LOG", NoticeLogLine(session.productName, text, platform_.clock.Now()));
    } catch (const DosError&) {
      // The word still reaches stderr.
    }
  };
  std::unique_ptr<LockedBulletins> bulletins = platform_.bulletins.Lock(
      paths.bulletinAnsiPath, paths.bulletinAsciiPath,
      {platform_.clock, platform_.wait, platform_.hangUp, std::chrono::seconds(30),
       showBeforeWaiting, notice, [this] { return CarrierLost(); }});
  // A hang-up or a lost carrier while another program held the bulletins:
  // nothing was saved.
  if (!bulletins) DropCarrier();
  bulletins->Append(BulletinEntry(listing, true), paths.bulletinAsciiPath.empty()
                                                      ? std::string()
                                                      : BulletinEntry(listing, false));
}

}  // namespace sgpt
