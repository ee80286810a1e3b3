/*
 * Checks what ListWatchedDoors prints for real sockets in scratch directories. Doors are played in
 * two ways: by ConsoleServers in this process, which answer only while List pumps them, and by
 * forked children running as other users, which answer by themselves. List therefore runs the
 * listing on a second thread and keeps pumping until it has its status. The first test compares
 * the exact text, the second only which callers appear.
 */
#include "platform/linux/watch/watch_client_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "platform/linux/watch/console_server_posix.h"
#include "platform/linux/watch/watch_directory_posix.h"
#include "services/watch_protocol.h"
#include "testing/as_user.h"
#include "testing/fake_clock.h"
#include "testing/fake_command_shell.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_view.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

// What a listing printed on its two streams, and its status.
struct Listed {
  int status = -1;
  std::string out;
  std::string err;
};

// Writing left the position at the end, hence the rewind. `c` is an int so that EOF stays distinct
// from a byte of 0xFF. The file is closed here and can't be used afterwards.
std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// The listing of `directories`, while `pump` serves the doors of this
// process.
Listed List(
    const std::vector<std::string>& directories,
    const std::function<void()>& pump = [] {}) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // The listing blocks on each door until it answers or two seconds pass. Run on this thread, it
  // would keep `pump` from being called, and the in-process doors would time out and be missing.
  std::future<int> status = std::async(
      std::launch::async, [&] { return ListWatchedDoors(out, err, directories); });
  while (status.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    pump();
  Listed listed;
  // The streams are read only after the listing has finished writing them.
  listed.status = status.get();
  listed.out = Contents(out);
  listed.err = Contents(err);
  return listed;
}

// The larger of the two sizes is taken, so a longer text is not cut: width 8 turns "4711" into
// "4711" and four spaces.
std::string Padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// A door's console served in this process in `directory`.
struct InProcessDoor {
  InProcessDoor(const std::string& directory, int node, std::string caller)
      : server(view, keys, shell, -1, clock, directory) {
    // The callback gives neither node nor process id, yet the listing shows both.
    server.Serve(node, [caller] {
      return VisitFacts{.callerName = caller, .minutesLeft = 59, .channel = "telnet"};
    });
  }
  FakeView view;
  FakeKeyboard keys;
  FakeCommandShell shell;
  FakeClock clock;
  // Last, because it is built from the fakes above and has to be destroyed before them.
  ConsoleServer server;
};

TEST(WatchListingTest, OneUnsafeDirectoryHidesNoneOfTheOthersAndEachLineSaysWhatToWatch) {
  TempDir dir;
  const std::string open = dir.PathOf("open");
  const std::string safe = dir.PathOf("safe");
  ASSERT_EQ(CheckWatchDirectory(safe, true), "");
  dir.MakeDir("open");
  // Set explicitly, since the umask may narrow the mode a directory is made with.
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  // Two doors of node 1: the second is served under its process id.
  InProcessDoor first(safe, 1, "Jane Caller");
  InProcessDoor second(safe, 1, "Al Second");
  ASSERT_EQ(second.server.socketPath(), safe + "/" + PidSocketName(getpid()));
  // The refused directory comes first, to show that the listing goes on past it. The missing one
  // is passed over without a word on `err`.
  const Listed listed = List({open, dir.PathOf("missing"), safe}, [&] {
    // Both doors are pumped each time, because the listing asks them one after the other in an
    // order this test doesn't rely on.
    first.server.keyboard().NoteInputReady();
    second.server.keyboard().NoteInputReady();
  });
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "sgpt: " + open + " is open to other users (not mode 0700)\n");
  const std::string pid = Padded(std::to_string(getpid()), 8);
  const std::string heading =
      "NODE  PID      WATCH    CALLER                     LEFT  CHANNEL       IDLE     "
      "TERMINAL\n";
  const std::string jane =
      "1     " + pid + " 1        Jane Caller                  59  telnet        0:00\n";
  // The WATCH column follows the socket's name: the first door has node1.sock and shows 1, while
  // this one is served by process id and shows that, though its node is 1 too.
  const std::string al = "1     " + pid + " " + pid +
                         " Al Second                    59  telnet        0:00\n";
  // Both doors have the same node and process: either may come first.
  EXPECT_TRUE(listed.out == heading + jane + al || listed.out == heading + al + jane)
      << listed.out;
  // Unsafe alone: nothing to list, and the status says so.
  EXPECT_EQ(List({open}).status, 1);
}

// A door's socket served by a process of user `uid` at `path`: it answers
// one listing with `caller`'s facts.
pid_t ServeAs(unsigned uid, const std::string& path, const std::string& caller) {
  // The child writes a byte once it listens. Without that wait the listing could find a bound
  // socket nobody listens on, take it for a stale one and remove it.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // Ends the child if nobody ever connects, as accept would wait for good.
    alarm(20);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Bound by root in any directory, listening as the user: the peer's
    // credentials are the listener's.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        setgid(uid) != 0 || setuid(uid) != 0 || listen(fd, 4) != 0) {
      // setgid has to precede setuid, because the right to change groups goes with root. _exit
      // skips the exit handlers and buffered output inherited from the test process.
      _exit(99);
    }
    if (write(ready[1], "x", 1) != 1) _exit(99);
    const int connection = accept(fd, nullptr, nullptr);
    char request[64];
    // A client that rejects the peer closes without asking, so recv returns 0 and no facts are
    // sent.
    if (recv(connection, request, sizeof request, 0) > 0) {
      const std::string facts = watch::FactsMessage(
          VisitFacts{.node = 5, .pid = getpid(), .callerName = caller});
      send(connection, facts.data(), facts.size(), MSG_NOSIGNAL);
    }
    _exit(0);
  }
  char byte;
  const bool listening = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  close(ready[1]);
  return listening ? child : -1;
}

TEST(WatchListingTest, ADoorIsTakenOnlyFromItsDirectorysOwnerOrRoot) {
  // Changing a directory's owner and taking on other user ids both need root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play several users";
  TempDir dir;
  const std::string ours = dir.PathOf("ours");
  const std::string theirs = dir.PathOf("theirs");
  ASSERT_EQ(CheckWatchDirectory(ours, true), "");
  ASSERT_EQ(CheckWatchDirectory(theirs, true), "");
  ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
  // Three cases: another user's door in root's directory is passed over, a user's door in that
  // user's own directory is listed, and a third user's door there is passed over.
  const pid_t doors[] = {
      ServeAs(kNobody, ours + "/node5.sock", "Planted In Ours"),
      ServeAs(kNobody, theirs + "/node6.sock", "Nick Nobody"),
      ServeAs(1234, theirs + "/node7.sock", "Planted In Theirs"),
  };
  for (pid_t door : doors) ASSERT_GT(door, 0);
  const Listed listed = List({ours, theirs});
  for (pid_t door : doors) {
    // The child may have exited already; it stays a zombie until waitpid, so its process id can't
    // have been reused.
    kill(door, SIGKILL);
    waitpid(door, nullptr, 0);
  }
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  EXPECT_NE(listed.out.find("Nick Nobody"), std::string::npos) << listed.out;
  // One search covers both planted callers, as their names begin with the same word.
  EXPECT_EQ(listed.out.find("Planted"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace sgpt
