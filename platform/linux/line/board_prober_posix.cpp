/*
 * Probes many boards at once and reports for each whether it answers, refuses, closes, stays
 * silent or cannot be resolved. Worker threads look up the names, because that call blocks, while
 * one poll loop in Probe makes the connections and waits for the first bytes. The two sides share
 * one mutex-guarded block: workers append to its lists, then write to a pipe that the loop polls
 * beside its sockets. A board goes from the queue of names to the ready ones, then to the active
 * connections, and leaves with one final state.
 */
#include "platform/linux/line/board_prober_posix.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/linux/unique_fd_posix.h"

namespace sgpt {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using State = ProbeResult::State;

// A name looked up by a worker.
struct Resolved {
  size_t index;
  std::vector<ResolvedAddress> addresses;
};

// What the resolving threads share with the poll loop; held by each thread
// too, so that a thread still waiting for a name server when the run ends
// finds it all still there.
struct Resolving {
  std::mutex mutex;
  std::vector<ProbeTarget> targets;
  std::deque<size_t> todo;
  std::vector<size_t> begun;  // names a worker has started on
  std::vector<Resolved> done;
  bool stopped = false;
  std::shared_ptr<NameResolver> resolver;
  UniqueFd wakeRead;
  UniqueFd wakeWrite;
};

// Call it after the shared lists are changed, never before: the loop empties the pipe first and
// reads the lists second. Both ends live in the shared block, so a late worker never writes to a
// pipe whose reader is gone.
void Wake(Resolving& shared) {
  const char byte = 0;
  // A full pipe already wakes the loop.
  [[maybe_unused]] const ssize_t written = ::write(shared.wakeWrite.get(), &byte, 1);
}

// A worker takes names until the queue is empty or the run has stopped. It holds the mutex only to
// move entries, not during the lookup, so that a slow name delays neither the loop nor the other
// workers.
void Resolve(std::shared_ptr<Resolving> shared) {
  for (;;) {
    size_t index;
    {
      std::lock_guard lock(shared->mutex);
      if (shared->stopped || shared->todo.empty()) return;
      index = shared->todo.front();
      shared->todo.pop_front();
      shared->begun.push_back(index);
    }
    Wake(*shared);
    const ProbeTarget& target = shared->targets[index];
    std::vector<ResolvedAddress> addresses =
        shared->resolver->Resolve(target.host, target.port);
    {
      std::lock_guard lock(shared->mutex);
      // The run ended during the lookup and nobody will read the answer, so it is dropped.
      if (shared->stopped) return;
      shared->done.push_back({index, std::move(addresses)});
    }
    Wake(*shared);
  }
}

// Names looked up at once. A name server that does not answer holds a
// worker until the system's resolver gives up; the name's own limit is the
// board's, and the others go on in the remaining workers.
constexpr size_t kResolvers = 32;

// One board's connection in progress.
struct Attempt {
  size_t index = 0;
  std::vector<ResolvedAddress> addresses;
  size_t next = 0;  // the address to try after the current one
  UniqueFd socket;
  bool connected = false;
  nanoseconds started{0};  // when its connection was begun
  nanoseconds connectedAt{0};
  nanoseconds deadline{0};
};

// Whether the first bytes hold a telnet command: IAC then WILL, WONT, DO,
// DONT or SB.
bool HoldsTelnetCommand(std::string_view bytes) {
  // Stops one short of the end, so a 255 in the last byte has no command after it and does not
  // count. The bytes 255 251 1 give true at i = 0; 255 249 gives false, as 249 lies below the
  // range.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    const unsigned char command = static_cast<unsigned char>(bytes[i + 1]);
    if (static_cast<unsigned char>(bytes[i]) == 255 && command >= 250 && command <= 254)
      return true;
  }
  return false;
}

// An SSH server's version line, printable characters only.
std::string SshVersion(std::string_view bytes) {
  if (!bytes.starts_with("SSH-")) return "";
  std::string line;
  for (char c : bytes) {
    // The text comes from the remote host, so its length is capped at 100 and control bytes become
    // '?': "SSH-2.0-x", an escape byte and a line end give "SSH-2.0-x?".
    if (c == '\r' || c == '\n' || line.size() == 100) break;
    line += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return line;
}

milliseconds Millis(nanoseconds d) { return std::chrono::duration_cast<milliseconds>(d); }

}  // namespace

// Returns the addresses in the system's order, which is the order they are tried in. A failed
// lookup gives an empty list, which the loop reports as kNotResolving.
std::vector<ResolvedAddress> SystemResolver::Resolve(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  std::vector<ResolvedAddress> addresses;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return addresses;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    ResolvedAddress address;
    std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses;
}

PosixBoardProber::PosixBoardProber(Clock& clock, std::shared_ptr<NameResolver> resolver)
    : clock_(clock), resolver_(std::move(resolver)) {}

std::vector<ProbeResult> PosixBoardProber::Probe(std::span<const ProbeTarget> targets,
                                                 const ProbeLimits& limits) {
  std::vector<ProbeResult> results(targets.size());
  std::vector<bool> finished(targets.size(), false);
  std::vector<bool> resolved(targets.size(), false);
  size_t left = targets.size();
  if (left == 0) return results;

  auto shared = std::make_shared<Resolving>();
  // Copied, because a detached worker may still be reading its target after Probe has returned and
  // the caller's span is gone.
  shared->targets.assign(targets.begin(), targets.end());
  shared->resolver = resolver_;
  for (size_t i = 0; i < targets.size(); ++i) shared->todo.push_back(i);
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    for (ProbeResult& result : results) {
      result.state = State::kFailed;
      result.detail = std::strerror(errno);
    }
    return results;
  }
  shared->wakeRead = UniqueFd(pipe[0]);
  shared->wakeWrite = UniqueFd(pipe[1]);
  // The workers take no signal: a hang-up or a SIGTERM meant for the
  // program goes to its own thread, where it may be blocked and awaited.
  sigset_t all, before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  // One worker per target up to the cap: 3 targets start 3 threads, 100 start 32. They are
  // detached, since joining one would hold Probe until its lookup gave up.
  for (size_t i = 0; i < std::min(kResolvers, targets.size()); ++i) {
    std::thread(Resolve, shared).detach();
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);

  const nanoseconds runEnd = clock_.Monotonic() + limits.wholeRun;
  std::deque<Attempt> ready;
  std::vector<Attempt> active;
  // The names being looked up, with when their time is up.
  std::vector<std::pair<size_t, nanoseconds>> lookingUp;
  // Must run once per board, as each call lowers the count that ends the loop. Callers therefore
  // drop the attempt or the name straight after it.
  auto finish = [&](size_t index, State state, std::string detail = "") {
    results[index].state = state;
    results[index].detail = std::move(detail);
    finished[index] = true;
    --left;
  };
  // Tries the attempt's next address; finishes the board when none is left
  // (with what the last one said).
  auto connectNext = [&](Attempt& attempt, int lastError) -> bool {
    // Moves on only when an address fails with an error; one that stays silent uses up the board's
    // time instead. Each address tried gets a fresh deadline, which covers both the connection and
    // the wait for the first bytes.
    while (attempt.next < attempt.addresses.size()) {
      const ResolvedAddress& to = attempt.addresses[attempt.next++];
      UniqueFd socket(
          ::socket(to.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      if (socket.get() < 0) {
        lastError = errno;
        continue;
      }
      attempt.started = clock_.Monotonic();
      attempt.deadline = attempt.started + limits.perBoard;
      if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&to.address),
                    to.length) == 0) {
        attempt.connected = true;
        attempt.connectedAt = attempt.started;
      } else if (errno != EINPROGRESS) {
        lastError = errno;
        continue;
      }
      attempt.socket = std::move(socket);
      return true;
    }
    // The last error decides: unreachable then refused gives kRefusing, refused then unreachable
    // gives kFailed.
    finish(attempt.index, lastError == ECONNREFUSED ? State::kRefusing : State::kFailed,
           lastError == ECONNREFUSED ? "" : std::strerror(lastError));
    return false;
  };

  while (left > 0) {
    nanoseconds now = clock_.Monotonic();
    if (now >= runEnd) break;
    {
      char drain[64];
      // Emptied before the lists are read. A worker that adds an entry after that read writes its
      // byte after the drain, so the next poll still wakes for it.
      while (::read(shared->wakeRead.get(), drain, sizeof drain) > 0) {
      }
      std::lock_guard lock(shared->mutex);
      // A name's time starts when a worker has begun on it, so waiting in the queue behind other
      // names costs it nothing.
      for (size_t index : shared->begun)
        lookingUp.push_back({index, now + limits.perBoard});
      shared->begun.clear();
      for (Resolved& name : shared->done) {
        if (finished[name.index]) continue;  // its time was up
        if (name.addresses.empty()) {
          finish(name.index, State::kNotResolving);
        } else {
          resolved[name.index] = true;
          ready.push_back({.index = name.index, .addresses = std::move(name.addresses)});
        }
      }
      shared->done.clear();
    }
    // Runs after the answers are taken in, so a name resolved in this same pass is not timed out.
    std::erase_if(lookingUp, [&](const std::pair<size_t, nanoseconds>& name) {
      if (finished[name.first] || resolved[name.first]) return true;
      if (now < name.second) return false;
      finish(name.first, State::kNotResolving, "its name server did not answer in time");
      return true;
    });
    if (left == 0) break;
    // Boards above the limit stay in ready with no deadline running; theirs starts with the
    // connection.
    while (active.size() < limits.atOnce && !ready.empty()) {
      Attempt attempt = std::move(ready.front());
      ready.pop_front();
      if (connectNext(attempt, 0)) active.push_back(std::move(attempt));
    }
    // Entry 0 is the pipe, so active[i] is at polled[i + 1]. The active list must not change
    // between here and the loop that reads the events.
    std::vector<pollfd> polled = {{shared->wakeRead.get(), POLLIN, 0}};
    nanoseconds wake = runEnd;
    for (const auto& name : lookingUp) wake = std::min(wake, name.second);
    for (const Attempt& attempt : active) {
      polled.push_back({attempt.socket.get(),
                        static_cast<short>(attempt.connected ? POLLIN : POLLOUT), 0});
      wake = std::min(wake, attempt.deadline);
    }
    // Rounded up, so that 1.2 ms left waits 2 ms instead of waking early and spinning on a zero
    // timeout. Never below 0, because a negative timeout would make poll wait without end.
    const auto timeout =
        std::max<int64_t>(0, std::chrono::ceil<milliseconds>(wake - now).count());
    if (::poll(polled.data(), polled.size(), static_cast<int>(timeout)) < 0 &&
        errno != EINTR)
      break;
    now = clock_.Monotonic();
    std::vector<Attempt> still;
    for (size_t i = 0; i < active.size(); ++i) {
      Attempt& attempt = active[i];
      const short events = polled[i + 1].revents;
      ProbeResult& result = results[attempt.index];
      // Any event counts, errors and hang-ups included; SO_ERROR then tells whether the connection
      // was made.
      if (!attempt.connected && events != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(attempt.socket.get(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
          if (connectNext(attempt, error)) still.push_back(std::move(attempt));
          continue;
        }
        attempt.connected = true;
        attempt.connectedAt = now;
        result.connectTime = Millis(now - attempt.started);
      } else if (attempt.connected && events != 0) {
        char bytes[512];
        const ssize_t got = ::recv(attempt.socket.get(), bytes, sizeof bytes, 0);
        if (got > 0) {
          const std::string_view first(bytes, static_cast<size_t>(got));
          const ProbeTarget& target = targets[attempt.index];
          result.firstBytesTime = Millis(now - attempt.connectedAt);
          // Judged on this first read alone, at most 512 bytes; what the board sends later is not
          // looked at.
          result.telnetNegotiated = !target.ssh && HoldsTelnetCommand(first);
          finish(attempt.index, State::kAnswering, target.ssh ? SshVersion(first) : "");
          continue;
        }
        if (got == 0 || errno == ECONNRESET) {
          finish(attempt.index, State::kClosed);
          continue;
        }
        // EAGAIN and EINTR mean nothing was there to read after all, so the attempt stays active
        // until its deadline.
        if (errno != EAGAIN && errno != EINTR) {
          finish(attempt.index, State::kFailed, std::strerror(errno));
          continue;
        }
      }
      // Checked after the events, so bytes that are there when the deadline passes still count as
      // an answer.
      if (now >= attempt.deadline) {
        finish(attempt.index, State::kSilent,
               attempt.connected ? "connected, said nothing"
                                 : "no answer to the connection");
        continue;
      }
      still.push_back(std::move(attempt));
    }
    // Attempts not carried over are destroyed here, and their sockets with them.
    active = std::move(still);
  }
  {
    std::lock_guard lock(shared->mutex);
    // Idle workers take no further name, and one still in a lookup drops its result when it
    // returns.
    shared->stopped = true;
  }
  for (size_t i = 0; i < results.size(); ++i) {
    // Boards still open when the whole run's time was up, or when poll failed, whatever stage they
    // had reached.
    if (!finished[i]) results[i].state = State::kNotProbed;
  }
  return results;
}

}  // namespace sgpt
