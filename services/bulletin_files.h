#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/hang_up.h"
#include "platform/pc/wait.h"

namespace sgpt {

// The two bulletin files of a board (the ANSI one and the plain one) are
// shared data: the doors of every node append listings to them, and the
// SysOp's tools read them and rewrite them, all at the same moment. Every
// program that changes them does so only through a LockedBulletins, which
// keeps three promises:
//
// - One lock serves the pair. It is taken on a lock file beside the ANSI
//   bulletin (its name with ".lock" added), which is never replaced, so a
//   bulletin replaced by rename cannot leave a waiter holding the lock of a
//   file that is gone. The lock is an open-file-description lock on the
//   whole lock file, shared with other machines where the file system
//   shares locks. A holder also locks the bulletins themselves, as doors
//   did before there was a lock file, so that a program that can only take
//   those (below) never changes them at the same time.
// - Every change is first written, with what it needs to be finished, to an
//   intent record in the lock file and synced; only then are the bulletins
//   touched; the record is cleared once the change is synced. Whoever takes
//   the lock next first finishes what a killed or crashed holder left:
//   an append is written again whole in both files at the size the record
//   gives, each file cut at the entry's end (a power cut may leave part of
//   it, or zeros, where it goes), a rewrite is put in place in both. A
//   record that was itself torn is discarded: nothing had been touched yet.
//   What a record relies on (an entry, a new version and its name) is synced
//   before the record is cleared or written. So
//   each bulletin always holds whole entries, and a listing is in both or in
//   neither; once Append has returned it is in both, on disk.
// - A failure that is not a crash (a full disk, a refused write) undoes the
//   holder's own change before it is reported: the files are as they were.
//
// A remover (or any tool that rewrites the bulletins) must:
//   1. Lock the pair (Lock below); the lock is held until the LockedBulletins
//      goes, and recovery of an interrupted holder has been done by then.
//   2. Read the files through Read, never through another descriptor opened
//      before the lock was taken: what it rewrites must be what is there
//      under the lock.
//   3. Write each new file through Rewrite (a temporary file beside the
//      bulletin, with the bulletin's permissions and owner; the first call
//      records the names of the temporary files before it makes one), then
//      Commit: the temporary files are synced, names and all, a record
//      after the first names them, and they are renamed over the bulletins.
//      A crash after that record is synced leaves the rename for the next
//      holder to finish; one before it leaves the old files, and the next
//      holder removes the temporary files the first record names, and no
//      other file.
//   4. Never write the bulletins any other way, and never give the lock up
//      between reading and committing.
// Both bulletins are named by DOS paths as SGPT.CFG holds them; symbolic
// links are followed, so a rewrite replaces the file a link names.
//
// A record is an instruction only when a program of this board can have
// written it. Where the lock file may be another user's (planted where the
// directory lets anyone make files) or cannot be made (the directory is not
// writable), its record is left alone, the wait's `notice` says why, and the
// pair is locked by the files themselves: Append still saves, as a plain
// append under that lock that a kill may tear, and a rewrite is refused. A
// new version is put in place only while it belongs to the owner of the
// file it replaces and nobody else may write it.

enum class Bulletin { kAnsi, kPlain };

// What a wait for the lock watches. The wait ends when the lock is free,
// when the host hangs up, when the caller's line has lost its carrier, or
// when `limit` has passed on `clock`'s monotonic reading (a change of the
// time of day changes nothing).
struct BulletinLockWait {
  Clock& clock;
  InputWait& wait;
  HangUpSignal& hangUp;
  std::chrono::seconds limit = std::chrono::seconds(30);
  // Runs once, before the first pause, when another holds the lock.
  std::function<void()> beforeWaiting;
  // Takes a line for the SysOp (without its line end) when the pair cannot
  // be changed with the safety below: why, and what is done instead.
  std::function<void(const std::string&)> notice;
  // True once the caller's line has lost its carrier; asked as often as the
  // hang-up, at least every tenth of a second. None: no caller's line.
  std::function<bool()> carrierLost;
};

// A file's bytes in pieces, so that a file of any size reads in flat memory.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Fills the front of `buffer`; returns how many bytes, 0 at the end.
  virtual size_t Read(std::span<char> buffer) = 0;
};

// Where a new version of a bulletin is written, piece by piece.
class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// The pair while this program holds its lock. Every failure is a DosError
// naming the DOS path of the file concerned.
class LockedBulletins {
 public:
  // Lets the lock go. A rewrite begun and not committed is dropped.
  virtual ~LockedBulletins() = default;

  // Appends `ansiEntry` to the ANSI bulletin and `plainEntry` to the plain
  // one (left out when the pair has no plain file), creating a missing file.
  // On return both are on disk; on a failure neither file has changed.
  virtual void Append(std::string_view ansiEntry, std::string_view plainEntry) = 0;

  // The bulletin as it stands; a missing file reads as empty.
  virtual std::unique_ptr<ByteReader> Read(Bulletin which) = 0;
  // Starts a new version of the bulletin; nothing changes until Commit.
  // Asking again for the same file starts it again.
  virtual ByteWriter& Rewrite(Bulletin which) = 0;
  // Puts every rewritten file in place, all or none as a crash sees it.
  // On a failure every bulletin is as it was and the rewrites are dropped.
  virtual void Commit() = 0;
};

// Bulletin pairs by their DOS paths. Abstract so that the door's tests can
// hold the lock, fail a step or look at the files in a scratch directory.
class BulletinFiles {
 public:
  virtual ~BulletinFiles() = default;
  // Takes the lock of the pair whose ANSI bulletin is `ansiPath` (`plainPath`
  // may be empty: the pair has no plain file; an empty `ansiPath` makes the
  // plain file the key), waiting as `wait` says, then finishes what an
  // interrupted holder left. Returns nullptr when the host hung up or the
  // caller's line lost its carrier during the wait: nothing has been changed. Throws
  // DosError 75 naming the file whose lock stayed held once the limit has passed.
  virtual std::unique_ptr<LockedBulletins> Lock(std::string_view ansiPath,
                                                std::string_view plainPath,
                                                const BulletinLockWait& wait) = 0;
};

}  // namespace sgpt
