#include "platform/linux/watch/watch_directory_posix.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace sgpt {

std::vector<std::string> WatchDirectoriesFor(const char* watchDir, const char* runtimeDir,
                                             unsigned uid) {
  if (watchDir != nullptr && *watchDir != '\0') return {watchDir};
  const std::string fallback = "/tmp/sgpt-" + std::to_string(uid);
  if (runtimeDir != nullptr && *runtimeDir != '\0')
    return {std::string(runtimeDir) + "/sgpt", fallback};
  return {fallback};
}

std::vector<std::string> WatchDirectoryPaths() {
  const char* watchDir = std::getenv("SGPT_WATCH_DIR");
  std::vector<std::string> paths =
      WatchDirectoriesFor(watchDir, std::getenv("XDG_RUNTIME_DIR"), geteuid());
  if (geteuid() == 0 && (watchDir == nullptr || *watchDir == '\0')) {
    for (std::string& path : OtherUsersWatchDirectories("/tmp", "/run/user", 0))
      paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<std::string> OtherUsersWatchDirectories(const std::string& tmp,
                                                    const std::string& runUser,
                                                    unsigned uid) {
  std::vector<std::string> paths;
  // The directory `path` when user `digits` owns it.
  auto add = [&paths, uid](std::string_view digits, const std::string& path) {
    unsigned number = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        number == uid) {
      return;
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == number) {
      paths.push_back(path);
    }
  };
  for (const auto& [root, perUser] : {std::pair{tmp, false}, std::pair{runUser, true}}) {
    DIR* listing = opendir(root.c_str());
    if (listing == nullptr) continue;
    while (dirent* entry = readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (perUser) {
        add(name, root + "/" + std::string(name) + "/sgpt");
      } else if (name.starts_with("sgpt-")) {
        add(name.substr(5), root + "/" + std::string(name));
      }
    }
    closedir(listing);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The door's own directory comes first and never from the other users'
// directories, so root's door start-up reads no listing of /tmp.
std::string WatchDirectoryPath() {
  return WatchDirectoriesFor(std::getenv("SGPT_WATCH_DIR"),
                             std::getenv("XDG_RUNTIME_DIR"), geteuid())
      .front();
}

std::string CheckWatchDirectory(const std::string& path, bool create, unsigned* owner) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT || !create) return path + ": " + std::strerror(errno);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      return path + ": " + std::strerror(errno);
    if (lstat(path.c_str(), &status) != 0) return path + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) return path + " is not a directory";
  // Root may watch any user's doors; it serves its own only in its own.
  if (status.st_uid != geteuid() && (create || geteuid() != 0))
    return path + " belongs to another user";
  if ((status.st_mode & 077) != 0)
    return path + " is open to other users (not mode 0700)";
  if (owner != nullptr) *owner = status.st_uid;
  return "";
}

std::string NodeSocketName(int node) { return "node" + std::to_string(node) + ".sock"; }

std::string PidSocketName(long pid) { return "pid" + std::to_string(pid) + ".sock"; }

void RemoveSocketsOfEndedDoors(const std::string& directory) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return;
  while (dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with("pid") || !name.ends_with(".sock")) continue;
    const std::string_view digits = name.substr(3, name.size() - 8);
    long pid = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
      continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = directory + "/" + std::string(name);
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
      unlink(path.c_str());
  }
  closedir(listing);
}

UniqueFd ConnectToDoor(const std::string& path) {
  // A few tries this far apart; a door that takes none is stopped or busy.
  constexpr int kTries = 5;
  constexpr int kPauseMilliseconds = 10;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return UniqueFd();
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return fd;
  for (int attempt = 1;; ++attempt) {
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
        0) {
      return fd;
    }
    if (errno != EAGAIN || attempt == kTries) {
      const int error = errno;
      fd.Close();
      errno = error;
      return UniqueFd();
    }
    poll(nullptr, 0, kPauseMilliseconds);
    errno = EAGAIN;
  }
}

bool PeerIsTrusted(int fd, unsigned owner) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == owner || peer.uid == 0;
}

}  // namespace sgpt
