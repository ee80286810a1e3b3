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
// Nobody holds the door or hides it from its SysOp: a connection that has
// not said what it wants within kOpeningLimit, and a watcher that has had
// a screen waiting and taken nothing for kStalledWatcherLimit, are let go on
// a timer of their own (its descriptor is in the wait descriptor too); a
// listing is answered whoever else is connected. Only a peer of the door's
// user or root is served.
class ConsoleServer : public ConsoleService {
 public:
  static constexpr std::chrono::seconds kOpeningLimit{1};
  static constexpr std::chrono::seconds kStalledWatcherLimit{10};
  // Watchers attached at once; an attach past them is refused.
  static constexpr size_t kMostWatchers = 16;
  // Connections that have not said what they want yet; the oldest goes to
  // make room for a new one.
  static constexpr size_t kMostOpenings = 16;

  // `hangUpFd` is the host's hang-up descriptor, which ends a wait for a
  // watcher's shell. The limits are counted on `clock`'s monotonic reading;
  // the socket is made in `directory` (WatchDirectoryPath()).
  ConsoleServer(ScreenView& view, Keyboard& keyboard, CommandShell& shell, int hangUpFd,
                Clock& clock, std::string directory);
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
  // `tell` is given the problem as soon as Serve finds one.
  void TellProblemWith(std::function<void(const std::string&)> tell) {
    tellProblem_ = std::move(tell);
  }
  // The socket's path while it is served.
  const std::string& socketPath() const { return socketPath_; }

 private:
  class ServedView;
  class ServedKeyboard;
  class ServedShell;
  // A connection: a watcher once it has attached.
  struct Watcher {
    UniqueFd fd;
    int id = 0;
    bool attached = false;
    // When it connected (monotonic).
    std::chrono::nanoseconds connected{0};
    // The screen generation the watcher was sent last; none after attaching.
    std::optional<uint64_t> sent;
    // What its socket held at the door's last look (SIOCOUTQ): less at the
    // next look means the watcher has taken something.
    int queued = 0;
    // Since when something has waited for the watcher untaken, or none.
    std::optional<std::chrono::nanoseconds> waitingSince;
    // Its socket was full: the door waits for room to send the screen.
    bool wantsRoom = false;
  };
  struct WatcherKey {
    PcKey key;
    int from;
  };

  bool serving() const { return epoll_.get() >= 0; }
  // Serve's work: listening, or problem_ saying why not.
  void Open(std::optional<int> node);
  bool Listen(const std::string& name);
  void Publish(const TextScreen& screen);
  // False when the watcher must be let go.
  bool SendScreen(Watcher& watcher, const std::string& message, uint64_t generation);
  // Notes what the watcher has taken since the last look; false once it
  // has taken nothing for kStalledWatcherLimit.
  bool LookAt(Watcher& watcher, std::chrono::nanoseconds now);
  void WaitForRoom(Watcher& watcher, bool wanted);
  // Handles whatever the sockets, the timer and the console's terminal have
  // waiting, then lets go of whoever is past a limit.
  void Pump();
  void Accept();
  // Reads a watcher's messages; false when it is gone (and must be dropped).
  bool ReadWatcher(Watcher& watcher);
  bool Attach(Watcher& watcher, std::string_view opening);
  void LetGoOfLate();
  void SetTimer();
  void Drop(int id);
  Watcher* Find(int id);
  bool AnyAttached() const;
  size_t Count(bool attached) const;
  void WatchLocalKeyboard();
  std::optional<PcKey> NextKey();
  bool RunShellAt(Watcher& watcher);

  ScreenView& localView_;
  Keyboard& localKeyboard_;
  CommandShell& localShell_;
  int hangUpFd_;
  Clock& clock_;
  std::string directory_;
  std::unique_ptr<ServedView> view_;
  std::unique_ptr<ServedKeyboard> keyboard_;
  std::unique_ptr<ServedShell> shell_;

  UniqueFd epoll_;
  UniqueFd listener_;
  UniqueFd timer_;
  std::string socketPath_;
  std::string problem_;
  std::function<void(const std::string&)> tellProblem_;
  std::function<VisitFacts()> facts_;
  std::optional<int> node_;
  std::vector<Watcher> watchers_;
  int nextId_ = 1;
  int localFd_ = -1;  // the console's key descriptor, while watched
  std::deque<WatcherKey> keys_;
  int lastKeyFrom_ = 0;           // the watcher the last key came from; 0 the console
  int shellAt_ = 0;               // the watcher running the SysOp's shell, while one does
  std::optional<bool> shellRan_;  // its answer, once it has said its shell ended
  const TextScreen* lastScreen_ = nullptr;
  std::chrono::nanoseconds lastPump_{0};
  bool pumped_ = false;
};

}  // namespace sgpt
