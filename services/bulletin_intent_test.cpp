/*
 * Checks the intent record and the append repair in memory, without touching a bulletin. Records
 * are encoded and read back, then cut or changed at each position in turn, and the repair decision
 * is run through a table of file sizes and tails.
 */
#include "services/bulletin_intent.h"

#include <gtest/gtest.h>

namespace sgpt {
namespace {

BulletinIntent TwoFileAppend() {
  return {BulletinIntent::Kind::kAppend,
          {{"/bbs/bull/BULL1.SCR", 4096,
            std::string("\r\n\r\n\x1B[34;40m\xC4\xC4\0\r\n", 14)},
           {"/bbs/other/BULL1.BBS", 0, "\r\n\r\n\xC4\xC4\r\n"}}};
}

TEST(BulletinIntent, ARecordReadsBackAsWritten) {
  const BulletinIntent rewrite{BulletinIntent::Kind::kRewrite,
                               {{"/b/B.SCR", 0, "/b/B.SCR.sgpt-new"}}};
  for (const BulletinIntent& intent : {TwoFileAppend(), rewrite}) {
    const std::string record = EncodeBulletinIntent(intent);
    EXPECT_EQ(DecodeBulletinIntent(record), intent);
    // Bytes after the record (an older, longer record's end) do not count.
    EXPECT_EQ(DecodeBulletinIntent(record + "left over"), intent);
  }
}

TEST(BulletinIntent, ATornOrDamagedRecordIsNoRecord) {
  const std::string record = EncodeBulletinIntent(TwoFileAppend());
  EXPECT_FALSE(DecodeBulletinIntent(""));
  // Cut anywhere: the record was being written when its holder stopped.
  for (size_t size = 0; size < record.size(); ++size) {
    EXPECT_FALSE(DecodeBulletinIntent(record.substr(0, size))) << size;
  }
  // Any byte changed: the disk kept part of an older record.
  for (size_t at = 0; at < record.size(); ++at) {
    std::string damaged = record;
    // Flipping one bit guarantees a different byte at each position, so the mark, the length, the
    // body and the checksum itself are all tried. A changed length fails either the bounds check
    // or the checksum.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    EXPECT_FALSE(DecodeBulletinIntent(damaged)) << at;
  }
}

TEST(BulletinIntent, AnInterruptedAppendIsFinishedOnlyWhereItIsOurs) {
  using Action = AppendRepair::Action;
  const std::string entry = "\r\n\r\nENTRY\r\n";  // 11 bytes
  struct Case {
    const char* what;
    uint64_t size;
    std::string tail;
    Action action;
  };
  // The old size is 100 in each case, so a whole entry ends at 111, and `tail` stands for the
  // file's bytes from offset 100 on.
  const Case cases[] = {
      {"nothing written yet", 100, "", Action::kWriteEntry},
      {"torn after four bytes", 104, "\r\n\r\n", Action::kWriteEntry},
      {"zeros where the entry goes", 111, std::string(11, '\0'), Action::kWriteEntry},
      {"other bytes where the entry goes", 104, "junk", Action::kWriteEntry},
      {"written whole", 111, entry, Action::kNone},
      {"written whole, more after it", 130, entry, Action::kNone},
      {"other bytes, more after them", 130, "junk\r\n\r\njunk", Action::kLeave},
      {"file cut below its old size", 90, "", Action::kLeave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlanAppendRepair(100, entry, c.size, c.tail).action, c.action);
  }
}

}  // namespace
}  // namespace sgpt
