/*
 * Gives the list program its files, clock, lock, prober and terminal answers on a POSIX host.
 * ReadPaths() must come before OpenBulletin() and Lock(), since it creates board_, through which
 * both reach the bulletins, and fills paths_, by which OpenBulletin() recognises the configured
 * pair. Output goes through a temporary file that takes the real name only on Commit().
 */
#include "platform/linux/programs/list_host_posix.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/linux/unique_fd_posix.h"
#include "platform/linux/write_all_posix.h"

namespace sgpt {
namespace {

std::runtime_error FileError(const std::string& path, int error) {
  return std::runtime_error(path + ": " + std::strerror(error));
}

// A file written beside its old version under a temporary name, synced and
// renamed over it, with the permissions a new file gets (a web server
// reads the page as another user).
class ReplacingFile : public OutputFile {
 public:
  explicit ReplacingFile(std::string path) : path_(std::move(path)) {
    // mkstemp() fills in the X's in place. Keeping the file in the target's directory keeps it on
    // the same file system, which rename() needs.
    temporary_ = path_ + ".XXXXXX";
    fd_ = UniqueFd(::mkstemp(temporary_.data()));
    if (fd_.get() < 0) {
      temporary_.clear();
      throw FileError(path_, errno);
    }
    // The mask can only be read by setting it, so it is put back at once. mkstemp() makes the file
    // private to its owner; a mask of 022 then gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_.get(), 0666 & ~mask) != 0) Fail(errno);
  }
  ~ReplacingFile() override {
    // Without a completed Commit() the temporary file is removed and the old version stays in
    // place.
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }
  void Write(std::string_view bytes) override {
    if (const int error = WriteAll(fd_.get(), bytes)) Fail(error);
  }
  void Commit() override {
    // Syncing and closing come before the rename, so a write error found late still leaves the old
    // file untouched. Clearing temporary_ at the end tells the destructor that nothing is left to
    // remove.
    if (::fsync(fd_.get()) != 0) Fail(errno);
    if (const int error = fd_.Close()) Fail(error);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) Fail(errno);
    temporary_.clear();
  }

 private:
  [[noreturn]] void Fail(int error) {
    throw FileError(path_, error == kNothingWritten ? EIO : error);
  }
  std::string path_;
  std::string temporary_;
  UniqueFd fd_;
};

}  // namespace

BulletinPaths HostListing::ReadPaths(std::string_view configPath) {
  const std::string hostPath = here_.Resolve(configPath);
  const size_t slash = hostPath.rfind('/');
  // The directory keeps its slash: "/bbs/SGPT.CFG" gives "/bbs/", and a bare file name gives ".".
  board_.emplace(
      "/", slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash + 1));
  paths_ = ReadBulletinPaths(here_, configPath);
  return paths_;
}

DoorConfig HostListing::ReadBoard(std::string_view configPath) {
  return ReadDoorConfig(here_, configPath);
}

LocalDateTime HostListing::Now() { return clock_.Now(); }

std::unique_ptr<OutputFile> HostListing::CreateOutput(std::string_view path) {
  return std::make_unique<ReplacingFile>(std::string(path));
}

ByteSource HostListing::OpenImport(std::string_view path) {
  return here_.OpenBytes(path);
}

ByteSource HostListing::OpenBulletin(std::string_view dosPath) {
  ByteSource bytes = board_->OpenBytes(dosPath);
  const std::string& ansi = paths_.bulletinAnsiPath;
  const std::string& plain = paths_.bulletinAsciiPath;
  if (ansi.empty() || (dosPath != ansi && dosPath != plain)) return bytes;
  // A bulletin of the pair, as the next holder of its lock will find it.
  std::shared_ptr<ByteReader> finished = HostBulletinFiles(*board_).ReadFinished(
      ansi, plain, dosPath == ansi ? Bulletin::kAnsi : Bulletin::kPlain);
  // The lambda shares ownership of the reader, which keeps it alive as long as the returned
  // source.
  return [finished](std::span<char> buffer) { return finished->Read(buffer); };
}

std::optional<int> HostListing::OutputWidth() {
  if (!::isatty(STDOUT_FILENO)) return std::nullopt;
  winsize size{};
  // A terminal can report 0 columns when its size is unknown; that falls through to 80.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

std::unique_ptr<LockedBulletins> HostListing::Lock(const BulletinNames& names) {
  // SIGHUP and SIGTERM end the wait for the lock; once it is held they
  // wait until the bulletins are rewritten.
  hangUp_.emplace(clock_);
  bulletins_.emplace(*board_);
  return bulletins_->Lock(
      names.ansi, names.plain,
      {clock_, wait_, *hangUp_, std::chrono::seconds(30), nullptr,
       [](const std::string& notice) { std::cerr << "sgptlist: " << notice << "\n"; }});
}

BoardProber& HostListing::Prober() {
  // Built on the first call, so a run that never probes creates no resolver.
  if (!prober_) prober_.emplace(clock_, std::make_shared<SystemResolver>());
  return *prober_;
}

// Nothing is returned when standard input is no terminal and nobody can be asked. End of input
// counts as no, and so does any spelling but these four, "Yes" included.
std::optional<bool> HostListing::Confirm(std::string_view question) {
  if (!::isatty(STDIN_FILENO)) return std::nullopt;
  std::cout << question << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

}  // namespace sgpt
