#include "platform/linux/watch/watch_client_posix.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/console/console_ncurses.h"
#include "platform/linux/unique_fd_posix.h"
#include "platform/linux/watch/watch_directory_posix.h"
#include "platform/pc/text_screen.h"
#include "services/watch_protocol.h"

namespace sgpt {

namespace {

// How long a door may take to answer the listing: it answers between two of
// its steps, at once unless the SysOp has it in a shell.
constexpr int kAnswerMilliseconds = 2000;
// Ctrl-]: leaves the watch, as telnet's escape does.
constexpr uint8_t kLeaveKey = 0x1D;

struct Connection {
  UniqueFd fd;
  bool refused = false;  // nothing listens there: a stale socket
};

// A watch directory found safe, and its owner: the user whose doors it
// holds.
struct WatchDirectory {
  std::string path;
  unsigned owner = 0;
};

Connection ConnectTo(const std::string& path, unsigned owner) {
  UniqueFd fd = ConnectToDoor(path);
  if (fd.get() < 0) return {UniqueFd(), errno == ECONNREFUSED};
  // A socket in a user's directory answered by a process of another user
  // is not one of that user's doors.
  if (!PeerIsTrusted(fd.get(), owner)) return {};
  return {std::move(fd)};
}

bool SendMessage(int fd, std::string_view message) {
  return send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
         static_cast<ssize_t>(message.size());
}

// One message, waiting up to `milliseconds` (-1: as long as it takes);
// nothing on a time-out or when the door has gone.
std::optional<std::string> ReceiveMessage(int fd, int milliseconds) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return std::nullopt;
  std::string buffer(watch::kLongestMessage, '\0');
  const ssize_t got = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (got <= 0) return std::nullopt;
  buffer.resize(static_cast<size_t>(got));
  return buffer;
}

bool IsSocketName(std::string_view name) {
  return (name.starts_with("node") || name.starts_with("pid")) && name.ends_with(".sock");
}

// The directory's sockets, by path; stale ones are removed on the way.
std::vector<std::string> DoorSockets(const std::string& directory) {
  std::vector<std::string> paths;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return paths;
  while (dirent* entry = readdir(listing)) {
    if (IsSocketName(entry->d_name)) paths.push_back(directory + "/" + entry->d_name);
  }
  closedir(listing);
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::optional<VisitFacts> FactsAt(const std::string& path, unsigned owner) {
  Connection connection = ConnectTo(path, owner);
  if (connection.refused) {
    struct stat status {};
    // Left behind by a door that was killed.
    if (lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
      unlink(path.c_str());
    return std::nullopt;
  }
  if (connection.fd.get() < 0 ||
      !SendMessage(connection.fd.get(), watch::Opening(watch::Kind::kList))) {
    return std::nullopt;
  }
  std::optional<std::string> answer =
      ReceiveMessage(connection.fd.get(), kAnswerMilliseconds);
  return answer ? watch::FactsOf(*answer) : std::nullopt;
}

// Those of `directories` that exist and are safe to use; nothing when one
// is not safe and none is (said on `err`).
std::optional<std::vector<WatchDirectory>> SafeDirectories(
    const std::vector<std::string>& directories, std::FILE* err) {
  std::vector<WatchDirectory> safe;
  bool refused = false;
  for (const std::string& directory : directories) {
    struct stat status {};
    if (lstat(directory.c_str(), &status) != 0 && errno == ENOENT) continue;
    unsigned owner = 0;
    if (std::string problem = CheckWatchDirectory(directory, false, &owner);
        !problem.empty()) {
      std::fprintf(err, "sgpt: %s\n", problem.c_str());
      refused = true;
      continue;
    }
    safe.push_back({directory, owner});
  }
  if (safe.empty() && refused) return std::nullopt;
  return safe;
}

std::optional<long> NumberOf(std::string_view text) {
  long number = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      number < 0)
    return std::nullopt;
  return number;
}

// Where the door of node or process `number` is served: its node socket,
// else its process socket, else the socket of a node door with that
// process id.
std::optional<std::string> SocketOf(const WatchDirectory& directory, long number) {
  for (const std::string& name :
       {NodeSocketName(static_cast<int>(number)), PidSocketName(number)}) {
    const std::string path = directory.path + "/" + name;
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) return path;
  }
  for (const std::string& path : DoorSockets(directory.path)) {
    if (std::optional<VisitFacts> facts = FactsAt(path, directory.owner);
        facts && facts->pid == number) {
      return path;
    }
  }
  return std::nullopt;
}

// What `sgpt --watch` takes to attach to the door served at `path`: its
// node, or its process id when it is served by that.
long WatchNumber(const std::string& path, const VisitFacts& facts) {
  const std::string name = path.substr(path.rfind('/') + 1);
  if (facts.node && name == NodeSocketName(*facts.node)) return *facts.node;
  return static_cast<long>(facts.pid);
}

class Watch {
 public:
  Watch(UniqueFd door, Console& console) : door_(std::move(door)), console_(console) {}

  // Until the door ends or the SysOp leaves; the words to say then.
  std::string Run() {
    for (;;) {
      if (console_.keyboard->HungUp()) return "";
      pollfd fds[] = {{door_.get(), POLLIN, 0},
                      {console_.keyboard->WaitDescriptor(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return "";
      if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        console_.keyboard->NoteHangUp();
        return "";
      }
      if (fds[1].revents & POLLIN) console_.keyboard->NoteInputReady();
      if (std::optional<std::string> left = SendKeys()) return *left;
      if (fds[0].revents != 0) {
        if (std::optional<std::string> ended = ReadDoor()) return *ended;
      }
    }
  }

 private:
  // The keys typed since the last look; the words of leaving on Ctrl-].
  std::optional<std::string> SendKeys() {
    while (std::optional<PcKey> key = console_.keyboard->Poll()) {
      if (key->character == kLeaveKey) return "sgpt: the watch is left; the door goes on";
      // A door too busy to read its keys loses them, as a full keyboard
      // buffer does, rather than freezing the watcher.
      SendMessage(door_.get(), watch::KeyMessage(*key));
    }
    return std::nullopt;
  }

  // Handles the door's messages waiting; the words to end with once the
  // door has ended.
  std::optional<std::string> ReadDoor() {
    std::string buffer(watch::kLongestMessage, '\0');
    for (;;) {
      const ssize_t got = recv(door_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return std::nullopt;
      // Gone without a word: killed, or its last words did not fit.
      if (got <= 0) return "sgpt: the door has ended";
      const std::string_view message(buffer.data(), static_cast<size_t>(got));
      switch (watch::KindOf(message).value_or(watch::Kind::kList)) {
        case watch::Kind::kScreen:
          if (watch::LoadScreen(message, screen_)) console_.view->Paint(screen_);
          break;
        case watch::Kind::kShell: {
          const bool ran = console_.shell->RunInteractive();
          SendMessage(door_.get(), watch::ShellDoneMessage(ran));
          console_.view->Paint(screen_);
          break;
        }
        case watch::Kind::kEnd: {
          const std::string words =
              watch::TextOf(watch::Kind::kEnd, message).value_or("");
          return words.empty() ? "sgpt: the caller returned to the BBS" : words;
        }
        default:
          break;
      }
    }
  }

  UniqueFd door_;
  Console& console_;
  TextScreen screen_;
};

}  // namespace

int ListWatchedDoors(std::FILE* out, std::FILE* err,
                     const std::vector<std::string>& directories) {
  const std::optional<std::vector<WatchDirectory>> safe =
      SafeDirectories(directories, err);
  if (!safe) return 1;
  std::vector<std::pair<VisitFacts, long>> doors;
  for (const WatchDirectory& directory : *safe) {
    for (const std::string& path : DoorSockets(directory.path)) {
      if (std::optional<VisitFacts> facts = FactsAt(path, directory.owner))
        doors.emplace_back(*facts, WatchNumber(path, *facts));
    }
  }
  if (doors.empty()) return 0;
  std::sort(doors.begin(), doors.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.node.value_or(-1), a.first.pid) <
           std::pair(b.first.node.value_or(-1), b.first.pid);
  });
  std::fprintf(out, "%s\n", watch::ListingHeading().c_str());
  for (const auto& [facts, number] : doors)
    std::fprintf(out, "%s\n", watch::ListingLine(facts, number).c_str());
  return 0;
}

int ListWatchedDoors(std::FILE* out) {
  return ListWatchedDoors(out, stderr, WatchDirectoryPaths());
}

// The door served at `path` in words, `number` being what the SysOp asked
// for: "node 3", "process 4711", or "node 3 (process 4711)".
std::string DoorName(const std::string& path, long number) {
  const std::string name = path.substr(path.rfind('/') + 1);
  if (!name.starts_with("node")) return "process " + std::to_string(number);
  const std::string node = name.substr(4, name.size() - 4 - 5);
  if (node == std::to_string(number)) return "node " + node;
  return "node " + node + " (process " + std::to_string(number) + ")";
}

// Attaches to the door at `fd`: nothing when it has taken the watcher, else
// the line that says why not.
std::optional<std::string> Attach(int fd, const std::string& door) {
  if (!SendMessage(fd, watch::Opening(watch::Kind::kAttach)))
    return "sgpt: the door of " + door + " does not answer";
  const std::optional<std::string> answer = ReceiveMessage(fd, kAnswerMilliseconds);
  if (!answer) return "sgpt: the door of " + door + " does not answer";
  if (std::optional<std::string> words = watch::TextOf(watch::Kind::kEnd, *answer))
    return *words;
  // A door of the first version answers with its screen.
  const int version = watch::KindOf(*answer) == watch::Kind::kVersion
                          ? watch::VersionOf(*answer).value_or(0)
                          : watch::kUnversioned;
  if (version != watch::kProtocolVersion)
    return watch::VersionRefusal(version, watch::kProtocolVersion);
  return std::nullopt;
}

int WatchDoor(std::string_view target, Clock& clock) {
  const std::optional<long> number = NumberOf(target);
  if (!number) {
    std::fprintf(stderr, "sgpt: --watch takes a node number or a process id, not %.*s\n",
                 static_cast<int>(target.size()), target.data());
    return 1;
  }
  const std::optional<std::vector<WatchDirectory>> directories =
      SafeDirectories(WatchDirectoryPaths(), stderr);
  if (!directories) return 1;
  std::optional<std::string> path;
  unsigned owner = 0;
  for (const WatchDirectory& directory : *directories) {
    if (path) break;
    path = SocketOf(directory, *number);
    owner = directory.owner;
  }
  Connection connection = path ? ConnectTo(*path, owner) : Connection{};
  if (connection.fd.get() < 0) {
    std::fprintf(stderr, "sgpt: no door of node or process %ld is being served\n",
                 *number);
    return 1;
  }
  const std::string door = DoorName(*path, *number);
  if (std::optional<std::string> refused = Attach(connection.fd.get(), door)) {
    std::fprintf(stderr, "%s\n", refused->c_str());
    return 1;
  }
  Console console = OpenWatchConsole(
      "Watching the door of " + door + ". Ctrl-] leaves the watch; the door goes on.",
      clock);
  if (console.view->Headless()) {
    std::fprintf(stderr, "sgpt: watching a door needs a terminal: %s\n",
                 console.headlessReason.c_str());
    return 1;
  }
  std::string words = Watch(std::move(connection.fd), console).Run();
  console.view->Suspend();
  if (!words.empty()) std::fprintf(stdout, "%s\n", words.c_str());
  return 0;
}

}  // namespace sgpt
