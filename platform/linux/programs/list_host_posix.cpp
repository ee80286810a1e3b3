#include "platform/linux/programs/list_host_posix.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <string>

namespace sgpt {

BulletinPaths HostListing::ReadPaths(std::string_view configPath) {
  const std::string hostPath = here_.Resolve(configPath);
  const size_t slash = hostPath.rfind('/');
  board_.emplace(
      "/", slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash + 1));
  return ReadBulletinPaths(here_, configPath);
}

ByteSource HostListing::OpenBulletin(std::string_view dosPath) {
  return board_->OpenBytes(dosPath);
}

std::optional<int> HostListing::OutputWidth() {
  if (!::isatty(STDOUT_FILENO)) return std::nullopt;
  winsize size{};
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

std::optional<bool> HostListing::Confirm(std::string_view question) {
  if (!::isatty(STDIN_FILENO)) return std::nullopt;
  std::cout << question << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

}  // namespace sgpt
