/*
 * Multiplexes one console between the door and its watchers through a single epoll set, which
 * holds the listening socket, a timer, the console's key descriptor and each connection. Screens
 * go out through Publish, which skips whoever already has the current generation; keys come in
 * through Pump, which queues them with the sender's id until the keyboard wrapper takes them. That
 * id later decides where a shell runs. Everything happens inside the door's own calls, so watchers
 * are answered only when the door paints, polls, waits or runs a shell. Serve must come first, and
 * until then the wrappers simply use the local console.
 */
#include "platform/linux/watch/console_server_posix.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/linux/watch/watch_directory_posix.h"
#include "services/watch_protocol.h"

namespace sgpt {

namespace {

// Keys from watchers that the door has not taken yet; more are dropped, as
// a full PC keyboard buffer drops them.
constexpr size_t kMostWaitingKeys = 4096;
// A few screens: what a watcher that stops reading may have waiting.
constexpr int kSendBuffer = 32 * 1024;
// Keys from watchers are looked for at most this often while the door
// writes without waiting.
constexpr auto kKeyLookInterval = std::chrono::milliseconds(1);

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit too: with Linux's 108 bytes of sun_path, a path of 107
  // characters is the longest taken.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a door holds the socket `path`: one that answers, or one too
// stopped or busy to take the connection.
bool SocketIsHeld(const std::string& path) {
  // The errno looked at is the one ConnectToDoor left, so nothing may be called between the two.
  return ConnectToDoor(path).get() >= 0 || errno == EAGAIN;
}

// What the socket holds that its peer has not taken.
int Queued(int fd) {
  int bytes = 0;
  // A failed query counts as an empty queue, which LookAt takes for a watcher that is keeping up.
  return ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
}

// A SOCK_SEQPACKET message goes whole or not at all, so there is no remainder to keep.
// MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that could end the door.
// Callers read errno after false.
bool Send(int fd, std::string_view message) {
  return send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
         static_cast<ssize_t>(message.size());
}

}  // namespace

class ConsoleServer::ServedView : public ScreenView {
 public:
  explicit ServedView(ConsoleServer& server) : server_(server) {}
  void Paint(const TextScreen& screen) override {
    server_.localView_.Paint(screen);
    server_.Publish(screen);
  }
  void Beep() override { server_.localView_.Beep(); }
  void Suspend() override { server_.localView_.Suspend(); }
  bool Headless() const override { return server_.localView_.Headless(); }

 private:
  ConsoleServer& server_;
};

// While serving, the door waits on the epoll set, and readiness there doesn't tell which source
// woke it. Notes from the door therefore lead to Pump, which finds the source and passes the
// console's share on.
class ConsoleServer::ServedKeyboard : public Keyboard {
 public:
  explicit ServedKeyboard(ConsoleServer& server) : server_(server) {}
  std::optional<PcKey> Poll() override {
    if (std::optional<PcKey> key = server_.localKeyboard_.Poll()) {
      // Without this, a shell asked for at the console would open at the watcher who typed last.
      server_.lastKeyFrom_ = 0;
      return key;
    }
    return server_.NextKey();
  }
  int WaitDescriptor() const override {
    return server_.serving() ? server_.epoll_.get()
                             : server_.localKeyboard_.WaitDescriptor();
  }
  bool AtEnd() const override { return server_.localKeyboard_.AtEnd(); }
  bool HungUp() const override { return server_.localKeyboard_.HungUp(); }
  void NoteHangUp() override {
    // A hang-up seen on the epoll descriptor is not the console's. Pump reports the console's own
    // from its event.
    if (!server_.serving()) server_.localKeyboard_.NoteHangUp();
  }
  void NoteInputReady() override {
    if (server_.serving()) {
      server_.Pump();
    } else {
      server_.localKeyboard_.NoteInputReady();
    }
  }

 private:
  ConsoleServer& server_;
};

class ConsoleServer::ServedShell : public CommandShell {
 public:
  explicit ServedShell(ConsoleServer& server) : server_(server) {}
  bool RunInteractive() override {
    // Ids start at 1, so 0 finds nobody and the shell runs at the console, as it does when the
    // watcher has gone since its key was taken.
    if (Watcher* watcher = server_.Find(server_.lastKeyFrom_);
        watcher != nullptr && watcher->attached) {
      return server_.RunShellAt(*watcher);
    }
    return server_.localShell_.RunInteractive();
  }

 private:
  ConsoleServer& server_;
};

ConsoleServer::ConsoleServer(ScreenView& view, Keyboard& keyboard, CommandShell& shell,
                             int hangUpFd, Clock& clock, std::string directory)
    : localView_(view),
      localKeyboard_(keyboard),
      localShell_(shell),
      hangUpFd_(hangUpFd),
      clock_(clock),
      directory_(std::move(directory)),
      view_(std::make_unique<ServedView>(*this)),
      keyboard_(std::make_unique<ServedKeyboard>(*this)),
      shell_(std::make_unique<ServedShell>(*this)) {}

ConsoleServer::~ConsoleServer() {
  // End clears the path, so a socket another door has since made under the same name is not
  // removed here.
  if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

ScreenView& ConsoleServer::view() { return *view_; }
Keyboard& ConsoleServer::keyboard() { return *keyboard_; }
CommandShell& ConsoleServer::shell() { return *shell_; }

void ConsoleServer::Serve(std::optional<int> node, std::function<VisitFacts()> facts) {
  if (serving()) return;
  Open(node);
  if (serving()) {
    // Open accepts no connections, so no listing can be answered before the facts and node are in
    // place.
    facts_ = std::move(facts);
    node_ = node;
  } else if (tellProblem_) {
    tellProblem_(problem_);
  }
}

void ConsoleServer::Open(std::optional<int> node) {
  if (std::string problem = CheckWatchDirectory(directory_, /*create=*/true);
      !problem.empty()) {
    problem_ = "the console is not served: " + problem;
    return;
  }
  RemoveSocketsOfEndedDoors(directory_);
  // The process's socket is the fallback both without a node and when the node's socket can't be
  // had. If Listen gave a reason, it is kept in preference to the general one below.
  if (!(node && Listen(NodeSocketName(*node))) && !Listen(PidSocketName(getpid()))) {
    if (problem_.empty()) problem_ = "the console is not served: no socket could be made";
    return;
  }
  epoll_ = UniqueFd(epoll_create1(EPOLL_CLOEXEC));
  timer_ = UniqueFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  epoll_event event{};
  event.events = EPOLLIN;
  // The descriptor number travels with each event, and Pump compares it to tell the sources apart.
  event.data.fd = listener_.get();
  epoll_event timerEvent{};
  timerEvent.events = EPOLLIN;
  timerEvent.data.fd = timer_.get();
  if (epoll_.get() < 0 || timer_.get() < 0 ||
      epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, listener_.get(), &event) != 0 ||
      epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, timer_.get(), &timerEvent) != 0) {
    // The text is taken before the descriptors are closed, since closing may change errno.
    // Emptying epoll_ is what makes serving() false again.
    problem_ = std::string("the console is not served: ") + std::strerror(errno);
    epoll_ = UniqueFd();
    timer_ = UniqueFd();
    listener_ = UniqueFd();
    unlink(socketPath_.c_str());
    socketPath_.clear();
    return;
  }
  WatchLocalKeyboard();
}

// On success the listener and its path are kept together; on failure neither is touched, so Open
// can try another name.
bool ConsoleServer::Listen(const std::string& name) {
  const std::string path = directory_ + "/" + name;
  sockaddr_un address;
  if (!SocketAddress(path, address)) {
    problem_ = "the console is not served: the path " + path + " is too long";
    return false;
  }
  UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  const auto* raw = reinterpret_cast<const sockaddr*>(&address);
  if (bind(fd.get(), raw, sizeof address) != 0) {
    if (errno != EADDRINUSE) {
      problem_ = "the console is not served: " + path + ": " + std::strerror(errno);
      return false;
    }
    // Another door's socket stays; a leftover of a door that was killed goes.
    if (SocketIsHeld(path)) return false;
    // bind refuses a name that exists even when no process listens there, so the leftover has to
    // go before the second try.
    unlink(path.c_str());
    if (bind(fd.get(), raw, sizeof address) != 0) return false;
  }
  // The mode is narrowed before listen, while a connection would still be refused.
  chmod(path.c_str(), 0600);
  if (listen(fd.get(), 8) != 0) {
    unlink(path.c_str());
    return false;
  }
  listener_ = std::move(fd);
  socketPath_ = path;
  return true;
}

// The keyboard may change its descriptor or give it up, so this is asked again after each batch of
// events. Going from 0 to -1 removes 0 from the set and leaves localFd_ at -1. A descriptor epoll
// won't take, such as a regular file, also leaves -1 and is tried again next time.
void ConsoleServer::WatchLocalKeyboard() {
  const int fd = localKeyboard_.WaitDescriptor();
  if (fd == localFd_) return;
  if (localFd_ >= 0) epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, localFd_, nullptr);
  localFd_ = -1;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (fd >= 0 && epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) == 0) localFd_ = fd;
}

void ConsoleServer::Pump() {
  lastPump_ = clock_.Monotonic();
  pumped_ = true;
  std::array<epoll_event, 8> events;
  for (;;) {
    // A timeout of 0 means this never blocks. A full batch of 8 may have left more behind, so only
    // a shorter one ends the loop.
    const int count = epoll_wait(epoll_.get(), events.data(), events.size(), 0);
    if (count <= 0) break;
    std::vector<int> gone;
    for (int i = 0; i < count; ++i) {
      const int fd = events[i].data.fd;
      const bool hungUp = (events[i].events & (EPOLLHUP | EPOLLERR)) != 0;
      if (fd == listener_.get()) {
        Accept();
      } else if (fd == timer_.get()) {
        // The read takes the expiry; otherwise the timer would stay readable and wake each later
        // wait at once.
        uint64_t expirations = 0;
        if (read(fd, &expirations, sizeof expirations) < 0) {
          // Nothing to take: the timer was set again since it fired.
        }
      } else if (fd == localFd_) {
        if (hungUp) {
          localKeyboard_.NoteHangUp();
        } else {
          localKeyboard_.NoteInputReady();
        }
      } else {
        auto found = std::find_if(watchers_.begin(), watchers_.end(),
                                  [fd](const Watcher& w) { return w.fd.get() == fd; });
        // An earlier event of the same batch may have dropped this connection, as Accept does to
        // make room.
        if (found == watchers_.end()) continue;
        if (!ReadWatcher(*found)) {
          gone.push_back(found->id);
        } else if ((events[i].events & EPOLLOUT) != 0 && lastScreen_ != nullptr) {
          // Room again: the watcher catches up with the screen as it is.
          const std::string message = watch::ScreenMessage(*lastScreen_);
          if (!SendScreen(*found, message, lastScreen_->generation()))
            gone.push_back(found->id);
        }
      }
    }
    for (int id : gone) Drop(id);
    // A console terminal that hung up is no more to be watched.
    WatchLocalKeyboard();
    if (count < static_cast<int>(events.size())) break;
  }
  LetGoOfLate();
}

void ConsoleServer::LetGoOfLate() {
  const std::chrono::nanoseconds now = clock_.Monotonic();
  std::vector<int> late;
  for (Watcher& watcher : watchers_) {
    // The watcher running a shell is exempt, and its queue is not even looked at meanwhile. A
    // connection made at 5 s that has not attached is late from 6 s on.
    if (watcher.attached ? watcher.id != shellAt_ && !LookAt(watcher, now)
                         : now - watcher.connected >= kOpeningLimit) {
      late.push_back(watcher.id);
    }
  }
  for (int id : late) Drop(id);
  SetTimer();
}

// The timer fires at the next moment someone is due to be let go; the
// moments themselves are decided on the clock.
void ConsoleServer::SetTimer() {
  std::optional<std::chrono::nanoseconds> next;
  for (const Watcher& watcher : watchers_) {
    std::optional<std::chrono::nanoseconds> due;
    if (!watcher.attached) {
      due = watcher.connected + kOpeningLimit;
    } else if (watcher.waitingSince && watcher.id != shellAt_) {
      due = *watcher.waitingSince + kStalledWatcherLimit;
    }
    // The earliest moment wins: an opening from 20 s is due at 21 s, ahead of a watcher waiting
    // since 12 s, due at 22 s. With nobody due, the zeroed setting below disarms the timer.
    if (due && (!next || *due < *next)) next = due;
  }
  itimerspec setting{};
  if (next) {
    // At least a nanosecond: all zeros would disarm it.
    const auto in = std::max(*next - clock_.Monotonic(), std::chrono::nanoseconds(1));
    // 1.5 s becomes 1 second and 500,000,000 nanoseconds, since tv_nsec must stay below a whole
    // second.
    setting.it_value.tv_sec = static_cast<time_t>(in.count() / 1'000'000'000);
    setting.it_value.tv_nsec = static_cast<long>(in.count() % 1'000'000'000);
  }
  timerfd_settime(timer_.get(), 0, &setting, nullptr);
}

void ConsoleServer::Accept() {
  for (;;) {
    UniqueFd fd(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd.get() < 0) return;
    // Leaving the loop body closes the refused connection, as UniqueFd owns it.
    if (!PeerIsTrusted(fd.get(), geteuid())) continue;
    if (Count(/*attached=*/false) >= kMostOpenings) {
      // Connections are appended as they arrive and erasing keeps their order, so the first
      // unattached one is the oldest.
      auto oldest = std::find_if(watchers_.begin(), watchers_.end(),
                                 [](const Watcher& w) { return !w.attached; });
      Drop(oldest->id);
    }
    int size = kSendBuffer;
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd.get();
    if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd.get(), &event) != 0) continue;
    // Ids are counted up and not handed out again, whereas the system reuses descriptor numbers.
    // Keys and the shell thus refer to a watcher by id.
    Watcher watcher{std::move(fd), nextId_++};
    watcher.connected = clock_.Monotonic();
    watchers_.push_back(std::move(watcher));
    // A tool sends its request as it connects: answered now, it is never
    // one of those waiting.
    if (!ReadWatcher(watchers_.back())) Drop(watchers_.back().id);
  }
}

// Each recv yields one whole message, and the loop runs until the socket is empty. False also ends
// a connection whose business is done, such as a listing; an empty read means the peer has closed.
bool ConsoleServer::ReadWatcher(Watcher& watcher) {
  std::array<char, watch::kLongestMessage> buffer;
  for (;;) {
    const ssize_t got =
        recv(watcher.fd.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    const std::string_view message(buffer.data(), static_cast<size_t>(got));
    switch (watch::KindOf(message).value_or(watch::Kind::kEnd)) {
      case watch::Kind::kList: {
        // The facts have not changed since the first version: a listing of
        // any version is answered.
        VisitFacts facts = facts_ ? facts_() : VisitFacts{};
        facts.pid = getpid();
        facts.node = node_;
        Send(watcher.fd.get(), watch::FactsMessage(facts));
        return false;
      }
      case watch::Kind::kAttach:
        if (watcher.attached) break;
        if (!Attach(watcher, message)) return false;
        break;
      case watch::Kind::kKey:
        // Keys count only after attaching, and the limit of 4096 is shared by all watchers. A key
        // past it is lost, but its sender stays connected.
        if (std::optional<PcKey> key = watch::KeyOf(message);
            key && watcher.attached && keys_.size() < kMostWaitingKeys) {
          keys_.push_back({*key, watcher.id});
        }
        break;
      case watch::Kind::kShellDone:
        // An answer from anyone but the watcher asked to run the shell is ignored.
        if (watcher.id == shellAt_) shellRan_ = watch::ShellDoneOf(message);
        break;
      default:
        break;  // nothing a door acts on here
    }
  }
}

bool ConsoleServer::Attach(Watcher& watcher, std::string_view opening) {
  const int version = watch::VersionOf(opening).value_or(0);
  if (version != watch::kProtocolVersion) {
    Send(watcher.fd.get(),
         watch::TextMessage(watch::Kind::kEnd,
                            watch::VersionRefusal(watch::kProtocolVersion, version)));
    return false;
  }
  // The newcomer is not yet counted, so with 16 attached the seventeenth is refused.
  if (Count(/*attached=*/true) >= kMostWatchers) {
    Send(watcher.fd.get(),
         watch::TextMessage(watch::Kind::kEnd, "sgpt: the door has " +
                                                   std::to_string(kMostWatchers) +
                                                   " watchers already"));
    return false;
  }
  // Publish passes over unattached connections, so this must be set before the first screen is
  // sent. The version goes out ahead of that screen.
  watcher.attached = true;
  watcher.sent.reset();
  if (!Send(watcher.fd.get(), watch::VersionMessage())) return false;
  if (lastScreen_ != nullptr) Publish(*lastScreen_);
  return true;
}

// Erasing moves later watchers within the vector, so references and pointers to them don't outlast
// this call. An unknown id is ignored.
void ConsoleServer::Drop(int id) {
  auto found = std::find_if(watchers_.begin(), watchers_.end(),
                            [id](const Watcher& w) { return w.id == id; });
  if (found == watchers_.end()) return;
  epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, found->fd.get(), nullptr);
  watchers_.erase(found);
}

ConsoleServer::Watcher* ConsoleServer::Find(int id) {
  auto found = std::find_if(watchers_.begin(), watchers_.end(),
                            [id](const Watcher& w) { return w.id == id; });
  return found == watchers_.end() ? nullptr : &*found;
}

bool ConsoleServer::AnyAttached() const { return Count(/*attached=*/true) > 0; }

size_t ConsoleServer::Count(bool attached) const {
  return static_cast<size_t>(
      std::count_if(watchers_.begin(), watchers_.end(),
                    [attached](const Watcher& w) { return w.attached == attached; }));
}

void ConsoleServer::Publish(const TextScreen& screen) {
  // Only the address is kept, for later attaches and catching up, so the screen must outlive its
  // use here.
  lastScreen_ = &screen;
  const uint64_t generation = screen.generation();
  std::string message;
  std::vector<int> gone;
  for (Watcher& watcher : watchers_) {
    // An empty `sent` equals no generation, so a new watcher gets the screen even when nothing has
    // changed.
    if (!watcher.attached || watcher.sent == generation) continue;
    // Composed once a paint, and only for someone.
    if (message.empty()) message = watch::ScreenMessage(screen);
    if (!SendScreen(watcher, message, generation)) gone.push_back(watcher.id);
  }
  for (int id : gone) Drop(id);
  if (!watchers_.empty()) SetTimer();
}

bool ConsoleServer::SendScreen(Watcher& watcher, const std::string& message,
                               uint64_t generation) {
  const std::chrono::nanoseconds now = clock_.Monotonic();
  // The queue is looked at before sending, because the new message would hide what was taken. If
  // 9000 bytes fell to 5000 and the send makes it 14000, only this first look sees the drop.
  if (!LookAt(watcher, now)) return false;
  if (Send(watcher.fd.get(), message)) {
    watcher.sent = generation;
    WaitForRoom(watcher, false);
    return LookAt(watcher, now);
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  // Full: the watcher is behind. It gets the screen as it is once it has
  // room, or is let go once it has taken nothing for too long.
  WaitForRoom(watcher, true);
  // `sent` stays as it was, so the next paint tries again even if no room has been reported by
  // then.
  return true;
}

bool ConsoleServer::LookAt(Watcher& watcher, std::chrono::nanoseconds now) {
  const int queued = Queued(watcher.fd.get());
  // Taking anything restarts the count. A watcher whose queue has not shrunk since 3 s gets false
  // at 13 s; one that took a little at 12 s has until 22 s.
  if (queued == 0 || queued < watcher.queued) watcher.waitingSince.reset();
  watcher.queued = queued;
  if (queued == 0) return true;
  if (!watcher.waitingSince) watcher.waitingSince = now;
  return now - *watcher.waitingSince < kStalledWatcherLimit;
}

void ConsoleServer::WaitForRoom(Watcher& watcher, bool wanted) {
  if (watcher.wantsRoom == wanted) return;
  epoll_event event{};
  // An idle socket nearly always has room, so asking for EPOLLOUT all the time would keep the
  // door's waits from sleeping.
  event.events = wanted ? EPOLLIN | EPOLLOUT : EPOLLIN;
  event.data.fd = watcher.fd.get();
  if (epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, watcher.fd.get(), &event) == 0)
    watcher.wantsRoom = wanted;
}

std::optional<PcKey> ConsoleServer::NextKey() {
  if (!serving()) return std::nullopt;
  // A door that polls in a tight loop makes the system call about once a millisecond at most.
  // Without attached watchers it is skipped, and connections are noticed through the wait
  // descriptor.
  if (keys_.empty() && AnyAttached() &&
      (!pumped_ || clock_.Monotonic() - lastPump_ >= kKeyLookInterval)) {
    Pump();
  }
  if (keys_.empty()) return std::nullopt;
  const WatcherKey next = keys_.front();
  keys_.pop_front();
  lastKeyFrom_ = next.from;
  return next.key;
}

bool ConsoleServer::RunShellAt(Watcher& watcher) {
  // The watcher shows the screen as it is now, the shell's banner on it,
  // before its shell starts.
  if (lastScreen_ != nullptr) Publish(*lastScreen_);
  const int id = watcher.id;
  if (Find(id) == nullptr ||
      !Send(Find(id)->fd.get(), watch::Request(watch::Kind::kShell))) {
    Drop(id);
    return false;
  }
  // Everyone else is still served meanwhile: listings are answered, the
  // limits run.
  shellAt_ = id;
  // An answer left from an earlier shell would end the wait below at once.
  shellRan_.reset();
  // Pump may add or erase watchers, so the watcher is looked up by id in each round instead of
  // being held by reference.
  while (Find(id) != nullptr && !shellRan_) {
    pollfd fds[] = {{epoll_.get(), POLLIN, 0}, {hangUpFd_, POLLIN, 0}};
    if (poll(fds, hangUpFd_ >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The host taking the node back does not wait for the watcher's shell.
    if (hangUpFd_ >= 0 && fds[1].revents != 0) break;
    Pump();
  }
  // Cleared before SetTimer, so that the watcher's stall limit applies again. Forgetting what it
  // was sent makes the next paint repaint it after its shell.
  shellAt_ = 0;
  if (Watcher* shellWatcher = Find(id)) shellWatcher->sent.reset();
  SetTimer();
  // A watcher that went away has left its shell.
  return shellRan_.value_or(true);
}

void ConsoleServer::End(std::string_view words) {
  if (!serving()) return;
  // The name goes first, so no new tool can connect while the others are told. Each farewell is
  // tried once, without waiting for a watcher whose socket is full.
  unlink(socketPath_.c_str());
  socketPath_.clear();
  const std::string message = watch::TextMessage(watch::Kind::kEnd, words);
  for (Watcher& watcher : watchers_) {
    if (watcher.attached) Send(watcher.fd.get(), message);
  }
  watchers_.clear();
  listener_ = UniqueFd();
  timer_ = UniqueFd();
  epoll_ = UniqueFd();
  // A later Serve makes a new epoll set, and a remembered descriptor would make WatchLocalKeyboard
  // think the console is already in it.
  localFd_ = -1;
}

}  // namespace sgpt
