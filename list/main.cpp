// sgptlist: the SysOp's tool for the listings in the bulletins. Reads the
// bulletins that SGPT.CFG names and prints them as a table or JSON, checks
// them, or removes listings from them under the doors' lock.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "list/sgptlist.h"
#include "platform/linux/clock_posix.h"
#include "platform/linux/files/bulletin_files_posix.h"
#include "platform/linux/files/dos_files_posix.h"
#include "platform/linux/hang_up_posix.h"
#include "platform/linux/wait_posix.h"

namespace {

// The host's files: SGPT.CFG by its path from the current directory, the
// bulletins by their DOS paths from SGPT.CFG's directory, where the door
// runs.
class HostListing : public sgpt::ListHost {
 public:
  sgpt::BulletinPaths ReadPaths(std::string_view configPath) override {
    const std::string hostPath = here_.Resolve(configPath);
    const size_t slash = hostPath.rfind('/');
    board_.emplace("/", slash == std::string::npos ? std::string(".")
                                                   : hostPath.substr(0, slash + 1));
    return sgpt::ReadBulletinPaths(here_, configPath);
  }
  sgpt::ByteSource OpenBulletin(std::string_view dosPath) override {
    return board_->OpenBytes(dosPath);
  }
  std::optional<int> OutputWidth() override {
    if (!::isatty(STDOUT_FILENO)) return std::nullopt;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      return size.ws_col;
    }
    return 80;
  }
  std::unique_ptr<sgpt::LockedBulletins> Lock(const sgpt::BulletinNames& names) override {
    // SIGHUP and SIGTERM end the wait for the lock; once it is held they
    // wait until the bulletins are rewritten.
    hangUp_.emplace();
    bulletins_.emplace(*board_);
    return bulletins_->Lock(names.ansi, names.plain, {clock_, wait_, *hangUp_});
  }
  std::optional<bool> Confirm(std::string_view question) override {
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    std::cout << question << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
  }

 private:
  sgpt::HostDosFiles here_;
  std::optional<sgpt::HostDosFiles> board_;
  sgpt::SystemClock clock_;
  sgpt::PollWait wait_;
  std::optional<sgpt::SignalFdHangUp> hangUp_;
  std::optional<sgpt::HostBulletinFiles> bulletins_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<std::string> info =
          sgpt::InfoText(argc, argv, "sgptlist", sgpt::ListUsageText)) {
    std::fputs(info->c_str(), stdout);
    return 0;
  }
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const sgpt::ParsedListArguments parsed = sgpt::ParseListArguments(arguments);
  if (!parsed.options) {
    std::cerr << "sgptlist: " << parsed.error << "\n" << sgpt::ListUsageText();
    return 2;
  }
  try {
    HostListing host;
    return sgpt::RunList(*parsed.options, host, std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "sgptlist: " << error.what() << "\n";
  }
  return 1;
}
