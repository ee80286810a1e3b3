// The bulletin entry and its append to the bulletins.
#include "door/bulletin.h"

#include <string>

#include "common/bulletin_entry.h"
#include "common/text_routines.h"
#include "door/door.h"
#include "platform/pc/dos_error.h"
#include "services/bulletin_files.h"

namespace sgpt {

std::string BaudRatesText(const ListingRecord& listing) {
  return GroupThousands(NumberText(listing.lowestBaud)) + " to " +
         GroupThousands(NumberText(listing.highestBaud));
}

BulletinListing BulletinListingOf(const ListingRecord& l) {
  return {l.boardName,
          l.phoneNode1,
          l.location,
          l.phoneNode2,
          l.sysopName,
          l.software,
          l.hours,
          GroupThousands(NumberText(l.lowestBaud)),
          GroupThousands(NumberText(l.highestBaud)),
          l.comment1,
          l.comment2};
}

std::string BulletinEntry(const ListingRecord& l, bool ansi) {
  return RenderBulletinEntry(BulletinListingOf(l),
                             ansi ? EntryForm::kAnsi : EntryForm::kPlain);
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
       showBeforeWaiting, notice, [this] {
         return CarrierLost();
         ReadAnew();
       }});
  // A hang-up or a lost carrier while another program held the bulletins:
  // nothing was saved.
  if (!bulletins) DropCarrier();
  bulletins->Append(BulletinEntry(listing, true), paths.bulletinAsciiPath.empty()
                                                      ? std::string()
                                                      : BulletinEntry(listing, false));
}

}  // namespace sgpt
