/*
 * Drives a real ConsoleServer over Unix sockets in a scratch directory, with fakes for the view,
 * the keyboard, the shell and the clock. A test connects as a tool, sends bytes, pumps the server
 * through its keyboard's NoteInputReady and then looks at what came back or whether the connection
 * was closed. Most of it runs on one thread, so what the server is to find has to be sent before
 * the pump, or before the call that waits for it. Where a call might block for good, it runs on a
 * second thread with ten real seconds to finish and a way to release it.
 */
#include "platform/linux/watch/console_server_posix.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "platform/linux/watch/watch_directory_posix.h"
#include "services/watch_protocol.h"
#include "testing/fake_clock.h"
#include "testing/fake_command_shell.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_view.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The path and its terminating NUL must fit sun_path, 108 bytes on Linux, so scratch directories
// need short paths.
sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// What a tool at the other end of a connection has been sent, and whether
// the door has closed it.
struct Received {
  std::vector<std::string> messages;
  bool closed = false;
};

// Drains the socket without blocking. EAGAIN means it is empty but still open; end of file or
// another error counts as closed, and the messages taken before that are kept, so last words and
// the closing can be checked together.
Received Read(int fd) {
  Received got;
  for (;;) {
    std::string buffer(watch::kLongestMessage, '\0');
    const ssize_t size = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (size < 0 && errno == EAGAIN) return got;
    if (size <= 0) {
      got.closed = true;
      return got;
    }
    // SOCK_SEQPACKET keeps message boundaries: one recv gives one message, and the buffer is cut
    // to its size so that comparisons don't see the padding.
    buffer.resize(static_cast<size_t>(size));
    got.messages.push_back(buffer);
  }
}

// The host's hang-up descriptor: readable once the test hangs up.
struct HangUpPipe {
  HangUpPipe() {
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
  }
  ~HangUpPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

// Whether the door has closed its end, without taking what it sent.
bool LetGo(int fd) {
  // No events are asked for, because poll reports POLLHUP regardless; unread messages alone
  // therefore don't make it return 1. The zero time-out makes this a look, not a wait.
  pollfd hangUp{fd, 0, 0};
  return poll(&hangUp, 1, 0) == 1 && (hangUp.revents & POLLHUP) != 0;
}

// A door's console served in a scratch directory, its time on a fake clock.
// The test plays the tools, and pumps the server as the door's wait would
// when the wait descriptor turns readable.
class ServedConsole {
 public:
  ServedConsole() {
    screen.Write("Welcome");
    server.view().Paint(screen);
    // The facts leave the node out; the listing test still expects node 1, which comes from the
    // first argument here.
    server.Serve(1, [] { return VisitFacts{.callerName = "Jane Caller"}; });
    if (!server.problem().empty()) throw std::runtime_error(server.problem());
  }

  // Connecting needs no accept yet: the kernel queues the connection, and the opening with it, so
  // the one Pump finds both. An empty opening sends nothing, which makes a silent connection. The
  // caller owns the descriptor, and dropping it hangs up the tool's end.
  UniqueFd Connect(std::string_view opening = "") {
    UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    const sockaddr_un address = AddressOf(server.socketPath());
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0)
      throw std::runtime_error("connect");
    if (!opening.empty()) send(fd.get(), opening.data(), opening.size(), 0);
    Pump();
    return fd;
  }
  UniqueFd Attach() { return Connect(watch::Opening(watch::Kind::kAttach)); }
  void Pump() { server.keyboard().NoteInputReady(); }
  // The clock moves first, so the pump judges the limits by the new time.
  void Later(milliseconds by) {
    clock.Advance(by);
    Pump();
  }
  // `screen` gathers all the text painted, so ScreenMessage(screen) is what an up-to-date watcher
  // should have received last.
  void Paint(std::string_view text) {
    screen.Write(text);
    server.view().Paint(screen);
  }
  void HangUp() {
    if (write(hangUp_.fds[1], "x", 1) != 1) throw std::runtime_error("write");
  }

  TempDir dir;
  FakeView view;
  FakeKeyboard keys;
  FakeCommandShell shell;
  FakeClock clock;
  TextScreen screen;
  HangUpPipe hangUp_;
  // Declared last because it is built from the members above; it is also destroyed first, while
  // they and the directory still exist.
  ConsoleServer server{view, keys, shell, hangUp_.fds[0], clock, dir.PathOf("watch")};
};

TEST(ConsoleServerTest, WhoHoldsTheDoorIsLetGoOnTheClock) {
  // Each tool is kept up to the moment before its limit and let go at it;
  // no screen changes meanwhile unless the case says so.
  const struct {
    const char* what;
    bool attach;
    // Reads everything at this moment, then a screen changes a second later.
    std::optional<milliseconds> readsAt;
    // Counted from the connection. In the last case the watcher is up to date at 5000 and the
    // screen changes at 6000, so its ten seconds end at 16000: they run from the first screen left
    // unread, not from attaching or from the last read.
    milliseconds letGoAt;
  } cases[] = {
      {"a connection that says nothing", false, std::nullopt, milliseconds(1000)},
      {"a watcher that never reads", true, std::nullopt, milliseconds(10'000)},
      {"a watcher that caught up once", true, milliseconds(5000), milliseconds(16'000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServedConsole door;
    UniqueFd tool = c.attach ? door.Attach() : door.Connect();
    milliseconds now{0};
    if (c.readsAt) {
      door.Later(*c.readsAt - now);
      now = *c.readsAt;
      ASSERT_FALSE(Read(tool.get()).closed);
      door.Later(seconds(1));
      now += seconds(1);
      door.Paint(" again");
    }
    // Goes to one millisecond before the limit: in the last case 16000 - 1 - 6000 = 9999.
    door.Later(c.letGoAt - milliseconds(1) - now);
    // LetGo rather than Read, since reading would let the watcher catch up and move its limit.
    EXPECT_FALSE(LetGo(tool.get()));
    door.Later(milliseconds(1));
    EXPECT_TRUE(LetGo(tool.get()));
  }
}

TEST(ConsoleServerTest, TheLimitsTimerWakesTheDoorsWaitWithoutAScreen) {
  ServedConsole door;
  UniqueFd silent = door.Connect();
  // Leaves 10 of the 1000 milliseconds a silent connection has, and pumps, so the server can set
  // its timer for the rest.
  door.Later(milliseconds(990));
  // Due in ten milliseconds: the wait descriptor turns readable by itself.
  pollfd wait{door.server.keyboard().WaitDescriptor(), POLLIN, 0};
  // This waits in real time while the fake clock stands still; 5000 is just the ceiling for a
  // timer that never fires.
  ASSERT_EQ(poll(&wait, 1, 5000), 1);
  // The fake clock has to reach 1000 as well before the server counts the limit as passed.
  door.Later(milliseconds(10));
  EXPECT_TRUE(LetGo(silent.get()));
}

TEST(ConsoleServerTest, AListingIsAnsweredWhoeverHoldsTheDoor) {
  ServedConsole door;
  std::vector<UniqueFd> held;
  // The watchers go in first, so held[0] is the oldest watcher and held[kMostWatchers] the oldest
  // silent connection.
  for (size_t i = 0; i < ConsoleServer::kMostWatchers; ++i) held.push_back(door.Attach());
  for (size_t i = 0; i < ConsoleServer::kMostOpenings; ++i)
    held.push_back(door.Connect());
  UniqueFd lister = door.Connect(watch::Opening(watch::Kind::kList));
  const Received listed = Read(lister.get());
  ASSERT_EQ(listed.messages.size(), 1u);
  const std::optional<VisitFacts> facts = watch::FactsOf(listed.messages[0]);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->callerName, "Jane Caller");
  EXPECT_EQ(facts->node, 1);
  // A connection more that says nothing takes the place of the oldest.
  UniqueFd newest = door.Connect();
  EXPECT_TRUE(Read(held[ConsoleServer::kMostWatchers].get()).closed);
  EXPECT_FALSE(Read(held[ConsoleServer::kMostWatchers + 1].get()).closed);
  EXPECT_FALSE(Read(newest.get()).closed);
  // A watcher past the most is told so.
  UniqueFd extra = door.Attach();
  const Received refused = Read(extra.get());
  EXPECT_TRUE(refused.closed);
  ASSERT_EQ(refused.messages.size(), 1u);
  EXPECT_EQ(watch::TextOf(watch::Kind::kEnd, refused.messages[0]),
            "sgpt: the door has 16 watchers already");
  // Unlike a silent connection, a watcher is not displaced by a newcomer: the newcomer is refused.
  EXPECT_FALSE(Read(held[0].get()).closed);
}

TEST(ConsoleServerTest, AWatcherIsToldTheVersionOrRefusedNamingBoth) {
  ServedConsole door;
  UniqueFd same = door.Attach();
  const Received taken = Read(same.get());
  // The version comes before the screen, because the client's Attach judges the door by the first
  // message it receives.
  ASSERT_EQ(taken.messages.size(), 2u);
  EXPECT_EQ(taken.messages[0], "V2");
  EXPECT_EQ(taken.messages[1], watch::ScreenMessage(door.screen));
  // An opening without a number counts as version 1, so "A" is refused with VersionRefusal(2, 1)
  // and "A3" with VersionRefusal(2, 3). For "A", opening[1] is the terminating NUL.
  for (const char* opening : {"A", "A3"}) {
    SCOPED_TRACE(opening);
    UniqueFd other = door.Connect(opening);
    const Received refused = Read(other.get());
    EXPECT_TRUE(refused.closed);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(watch::TextOf(watch::Kind::kEnd, refused.messages[0]),
              watch::VersionRefusal(2, opening[1] == '3' ? 3 : 1));
  }
}

TEST(ConsoleServerTest, AWatcherBehindGetsTheScreenAsItIsOnceItHasRoom) {
  ServedConsole door;
  UniqueFd watcher = door.Attach();
  // Nothing is read between the paints, so the socket fills up. The clock doesn't move, which
  // keeps the limit on slow watchers out of this test.
  for (int i = 0; i < 200; ++i) door.Paint(std::to_string(i));
  Received behind = Read(watcher.get());
  ASSERT_FALSE(behind.closed);
  // Shows that the last screen really did not fit; otherwise the catching up below would prove
  // nothing.
  ASSERT_NE(behind.messages.back(), watch::ScreenMessage(door.screen));
  door.Pump();
  const Received caughtUp = Read(watcher.get());
  ASSERT_FALSE(caughtUp.messages.empty());
  EXPECT_EQ(caughtUp.messages.back(), watch::ScreenMessage(door.screen));
}

TEST(ConsoleServerTest, KeysOfAttachedWatchersOnlyAndTheShellRunsWhereTheKeyCameFrom) {
  ServedConsole door;
  const std::string key =
      watch::KeyMessage(PcKey{0, scan_code::kAltD, shift_state::kAlt});
  // Its first message is a key instead of an opening. The second Poll below finds nothing, which
  // shows that this key was dropped.
  UniqueFd stranger = door.Connect(key);
  UniqueFd watcher = door.Attach();
  // Takes the version and the first screen, so that `asked` holds only what was sent later.
  Read(watcher.get());
  send(watcher.get(), key.data(), key.size(), 0);
  door.Pump();
  ASSERT_EQ(door.server.keyboard().Poll(),
            (PcKey{0, scan_code::kAltD, shift_state::kAlt}));
  EXPECT_EQ(door.server.keyboard().Poll(), std::nullopt);
  // The watcher's key: its shell, which it says did not start.
  const std::string done = watch::ShellDoneMessage(false);
  // The answer is queued before the question: RunInteractive waits for it on this same thread and
  // would otherwise block.
  send(watcher.get(), done.data(), done.size(), 0);
  EXPECT_FALSE(door.server.shell().RunInteractive());
  // A watcher's shell that fails to start is not replaced by one on the console.
  EXPECT_EQ(door.shell.runs, 0);
  const Received asked = Read(watcher.get());
  ASSERT_FALSE(asked.messages.empty());
  EXPECT_EQ(asked.messages.back(), watch::Request(watch::Kind::kShell));
  // The console's key: the console's shell.
  door.keys.Push(PcKey{0, scan_code::kAltD, shift_state::kAlt});
  // Taking the key decides where the next shell runs, so Poll has to come before RunInteractive.
  ASSERT_TRUE(door.server.keyboard().Poll());
  EXPECT_TRUE(door.server.shell().RunInteractive());
  EXPECT_EQ(door.shell.runs, 1);
}

TEST(ConsoleServerTest, AHangUpEndsTheWaitForAWatchersShell) {
  ServedConsole door;
  UniqueFd watcher = door.Attach();
  const std::string key =
      watch::KeyMessage(PcKey{0, scan_code::kAltD, shift_state::kAlt});
  send(watcher.get(), key.data(), key.size(), 0);
  door.Pump();
  ASSERT_TRUE(door.server.keyboard().Poll());
  // On its own thread, as no answer from the watcher will come. The hang-up byte stays in the pipe
  // until read, so it may be written before or after the wait begins.
  std::future<bool> shell = std::async(
      std::launch::async, [&door] { return door.server.shell().RunInteractive(); });
  door.HangUp();
  const bool ended = shell.wait_for(seconds(10)) == std::future_status::ready;
  if (!ended) {
    // Let the wait end, so that the test can fail rather than hang.
    const std::string done = watch::ShellDoneMessage(true);
    send(watcher.get(), done.data(), done.size(), 0);
  }
  EXPECT_TRUE(ended) << "the hang-up did not end the wait for the watcher's shell";
  // Either result will do; only the end of the wait is tested.
  shell.get();
}

TEST(ConsoleServerTest, TheSocketIsTheNodesAndTheUsersAlone) {
  ServedConsole door;
  EXPECT_EQ(door.server.socketPath(), door.dir.PathOf("watch/node1.sock"));
  struct stat status {};
  // lstat looks at the entry itself, so a symbolic link to a socket would not pass.
  ASSERT_EQ(lstat(door.server.socketPath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(ConsoleServerTest, ANodeSocketHeldByAStoppedDoorIsLeftAtOnce) {
  // A door that is stopped takes no connection: its queue fills.
  TempDir dir;
  const std::string watchDir = dir.PathOf("watch");
  ASSERT_EQ(CheckWatchDirectory(watchDir, true), "");
  UniqueFd stopped(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  const sockaddr_un address = AddressOf(watchDir + "/node1.sock");
  ASSERT_EQ(
      bind(stopped.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
      0);
  ASSERT_EQ(listen(stopped.get(), 0), 0);
  std::vector<UniqueFd> queue;
  // With a full queue a non-blocking connect fails at once instead of waiting, and that failure
  // ends the loop.
  for (;;) {
    UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0)
      break;
    queue.push_back(std::move(fd));
  }
  FakeView view;
  FakeKeyboard keys;
  FakeCommandShell shell;
  FakeClock clock;
  ConsoleServer server(view, keys, shell, -1, clock, watchDir);
  // On another thread, so that a probe stuck on the full queue fails the test instead of hanging
  // it.
  std::future<void> served = std::async(
      std::launch::async, [&server] { server.Serve(1, [] { return VisitFacts{}; }); });
  const bool quick = served.wait_for(seconds(10)) == std::future_status::ready;
  // A probe still waiting gives up once nobody listens.
  if (!quick) stopped = UniqueFd();
  served.get();
  EXPECT_TRUE(quick) << "the door waited on the stopped door's socket";
  // The stopped door still holds node1.sock, so the server falls back to the name made from its
  // process id.
  EXPECT_EQ(server.socketPath(), watchDir + "/" + PidSocketName(getpid()));
}

}  // namespace
}  // namespace sgpt
