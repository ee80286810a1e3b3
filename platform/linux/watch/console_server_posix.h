#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/unique_fd_posix.h"
#include "platform/pc/clock.h"
#include "platform/pc/command_shell.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen_view.h"
#include "services/console_service.h"

namespace sgpt {

// Serves a door's console on a Unix socket in the watch directory
// (WatchDirectoryPath) to `sgpt --watch`: every watcher is sent the screen
// whenever it changed and its keys join the local keyboard's. The door
// uses the view, keyboard and shell below in place of the console's own,
// which they pass everything to:
// - the view paints the console, then sends the screen to the watchers
//   (nothing is composed while nobody watches);
// - the keyboard gives the console's keys first, then the watchers'; its
//   wait descriptor covers the console's keys, the listening socket and the
//   watchers, so serving costs the door's waits nothing more;
// - the shell runs at the watcher whose key asked for it (the door waits
//   until that watcher says it has ended, or goes away, or the host hangs
//   up), else at the console.
// A watcher that takes no screen for kStalledWatcherLimit is let go, so a
// watcher never holds the door. Only a peer of the door's user or root is
// served.
class ConsoleServer : public ConsoleService {
 public:
  static constexpr std::chrono::seconds kStalledWatcherLimit{10};

  // `hangUpFd` is the host's hang-up descriptor, which ends a wait for a
  // watcher's shell. Its limits are counted on `clock`'s monotonic reading.
  ConsoleServer(ScreenView& view, Keyboard& keyboard, CommandShell& shell, int hangUpFd,
                Clock& clock);
  // Removes the socket.
  ~ConsoleServer() override;
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  ScreenView& view();
  Keyboard& keyboard();
  CommandShell& shell();

  // Listens as node N's socket, or as the process's when there is no node
  // or a live door already holds that node's socket; a socket of that name
  // no door answers is replaced. A directory that is not safe, or a socket
  // that cannot be made, leaves the door unserved, and problem() says why.
  void Serve(std::optional<int> node, std::function<VisitFacts()> facts) override;
  // Tells the watchers the door has ended and how (`words`, the door's
  // ending line; empty for the normal return), removes the socket and stops
  // serving.
  void End(std::string_view words);
  // Why the console could not be served; empty when it is, or was never asked.
  const std::string& problem() const { return problem_; }
  // The socket's path while it is served.
  const std::string& socketPath() const { return socketPath_; }

 private:
  class ServedView;
  class ServedKeyboard;
  class ServedShell;
  struct Watcher {
    UniqueFd fd;
    int id = 0;
    bool attached = false;
    // The screen generation the watcher was sent last; none after attaching.
    std::optional<uint64_t> sent;
    // Since when the watcher has taken no screen (the clock's monotonic
    // reading), or none.
    std::optional<std::chrono::nanoseconds> stalledSince;
  };
  struct WatcherKey {
    PcKey key;
    int from;
  };

  bool serving() const { return epoll_.get() >= 0; }
  bool Listen(const std::string& directory, const std::string& name);
  void Publish(const TextScreen& screen);
  bool SendScreen(Watcher& watcher, const std::string& message, uint64_t generation);
  // Handles whatever the sockets and the console's terminal have waiting.
  void Pump();
  void Accept();
  // Reads a watcher's messages; false when it is gone (and must be dropped).
  bool ReadWatcher(Watcher& watcher);
  void Drop(int id);
  Watcher* Find(int id);
  bool AnyAttached() const;
  void WatchLocalKeyboard();
  std::optional<PcKey> NextKey();
  bool RunShellAt(Watcher& watcher);

  ScreenView& localView_;
  Keyboard& localKeyboard_;
  CommandShell& localShell_;
  int hangUpFd_;
  Clock& clock_;
  std::unique_ptr<ServedView> view_;
  std::unique_ptr<ServedKeyboard> keyboard_;
  std::unique_ptr<ServedShell> shell_;

  UniqueFd epoll_;
  UniqueFd listener_;
  std::string socketPath_;
  std::string problem_;
  std::function<VisitFacts()> facts_;
  std::optional<int> node_;
  std::vector<Watcher> watchers_;
  int nextId_ = 1;
  int localFd_ = -1;  // the console's key descriptor, while watched
  std::deque<WatcherKey> keys_;
  int lastKeyFrom_ = 0;  // the watcher the last key came from; 0 the console
  const TextScreen* lastScreen_ = nullptr;
  std::chrono::nanoseconds lastPump_{};
};

}  // namespace sgpt
