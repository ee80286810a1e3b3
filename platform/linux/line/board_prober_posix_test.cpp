#include "platform/linux/line/board_prober_posix.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/linux/clock_posix.h"
#include "platform/linux/unique_fd_posix.h"

namespace sgpt {
namespace {

using namespace std::chrono_literals;
using State = ProbeResult::State;

// How a board on loopback behaves once a caller connects.
enum class Board {
  kTelnet,       // negotiates an option, then greets
  kPlain,        // greets without negotiating
  kSsh,          // sends its version line
  kSilent,       // takes the connection and says nothing
  kCloseAtOnce,  // takes the connection and closes it
  kTrickle,      // greets one byte at a time, a fifth of a second apart
};

// Boards listening on 127.0.0.1, served by one thread; each records the
// bytes callers sent it and how many callers it held at once.
class LoopbackBoards {
 public:
  ~LoopbackBoards() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // A listening board's port.
  int Add(Board board) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(
        ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener.get(), 64), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    listeners_.push_back({std::move(listener), board});
    return ntohs(address.sin_port);
  }

  // A port on which nothing listens.
  static int Closed() {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address),
              0);
    socklen_t length = sizeof address;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

  void Start() {
    thread_ = std::thread([this] { Serve(); });
  }

  size_t BytesReceived() const { return received_; }
  size_t MostAtOnce() const { return mostAtOnce_; }

 private:
  struct Listener {
    UniqueFd socket;
    Board board;
  };
  struct Caller {
    UniqueFd socket;
    Board board;
    std::string toSend;
    std::chrono::steady_clock::time_point nextByte;
  };

  void Serve() {
    std::vector<Caller> callers;
    while (!stop_) {
      std::vector<pollfd> polled;
      for (const Listener& l : listeners_) polled.push_back({l.socket.get(), POLLIN, 0});
      for (const Caller& c : callers) polled.push_back({c.socket.get(), POLLIN, 0});
      ::poll(polled.data(), polled.size(), 20);
      for (size_t i = 0; i < listeners_.size(); ++i) {
        if (!(polled[i].revents & POLLIN)) continue;
        UniqueFd accepted(::accept4(listeners_[i].socket.get(), nullptr, nullptr,
                                    SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (accepted.get() < 0) continue;
        Caller caller{std::move(accepted), listeners_[i].board, "", {}};
        switch (caller.board) {
          case Board::kTelnet:
            caller.toSend = "\xFF\xFB\x01Welcome\r\n";
            break;
          case Board::kPlain:
          case Board::kTrickle:
            caller.toSend = "Welcome\r\n";
            break;
          case Board::kSsh:
            caller.toSend = "SSH-2.0-Loopback_1.0\r\n";
            break;
          case Board::kCloseAtOnce:
            continue;  // closed as it goes
          case Board::kSilent:
            break;
        }
        callers.push_back(std::move(caller));
      }
      const auto now = std::chrono::steady_clock::now();
      std::vector<Caller> still;
      for (size_t i = 0; i < callers.size(); ++i) {
        Caller& c = callers[i];
        if (polled.size() > listeners_.size() + i &&
            (polled[listeners_.size() + i].revents & (POLLIN | POLLHUP))) {
          char bytes[256];
          const ssize_t got = ::read(c.socket.get(), bytes, sizeof bytes);
          if (got > 0) received_ += static_cast<size_t>(got);
          if (got == 0) continue;  // the prober let go
        }
        if (!c.toSend.empty() && now >= c.nextByte) {
          const size_t n = c.board == Board::kTrickle ? 1 : c.toSend.size();
          const ssize_t sent = ::send(c.socket.get(), c.toSend.data(), n, MSG_NOSIGNAL);
          if (sent > 0) c.toSend.erase(0, static_cast<size_t>(sent));
          c.nextByte = now + 200ms;
        }
        still.push_back(std::move(c));
      }
      callers = std::move(still);
      mostAtOnce_ = std::max(mostAtOnce_.load(), callers.size());
    }
  }

  std::vector<Listener> listeners_;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::atomic<size_t> received_ = 0;
  std::atomic<size_t> mostAtOnce_ = 0;
};

// What a test shares with its resolver: the slow name's answer, held back
// until the test lets it go, and word that the resolver has gone (the
// prober and every one of its workers done with it). A worker given up on
// and still running after its test holds memory that a child a later test
// of this process forks, which has no such thread, reports as leaked.
class SlowName {
 public:
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  void HoldBack() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [this] { return released_; });
  }
  void ResolverGone() {
    std::lock_guard lock(mutex_);
    resolverGone_ = true;
    changed_.notify_all();
  }
  bool WaitForTheResolversEnd() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return resolverGone_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool resolverGone_ = false;
};

// Names of the test's own: a name it knows is 127.0.0.1, any other has no
// address, and slow.example.org is a name whose server takes five seconds,
// or less once the test lets it answer.
class LoopbackResolver : public NameResolver {
 public:
  explicit LoopbackResolver(std::shared_ptr<SlowName> slow = std::make_shared<SlowName>())
      : slow_(std::move(slow)) {}
  ~LoopbackResolver() override { slow_->ResolverGone(); }
  std::vector<ResolvedAddress> Resolve(const std::string& host, int port) override {
    if (host == "slow.example.org") slow_->HoldBack();
    if (host != "bbs.example.org" && host != "127.0.0.1") return {};
    ResolvedAddress resolved;
    auto* address = reinterpret_cast<sockaddr_in*>(&resolved.address);
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<uint16_t>(port));
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    resolved.length = sizeof *address;
    return {resolved};
  }

 private:
  std::shared_ptr<SlowName> slow_;
};

TEST(PosixBoardProber, TellsWhatEachBoardDidAndSendsNothing) {
  LoopbackBoards boards;
  const std::vector<ProbeTarget> targets = {
      {"bbs.example.org", boards.Add(Board::kTelnet)},
      {"127.0.0.1", boards.Add(Board::kPlain)},
      {"bbs.example.org", boards.Add(Board::kSsh), true},
      {"127.0.0.1", boards.Add(Board::kSilent)},
      {"127.0.0.1", boards.Add(Board::kCloseAtOnce)},
      {"127.0.0.1", boards.Add(Board::kTrickle)},
      {"127.0.0.1", LoopbackBoards::Closed()},
      {"no-such-board.invalid", 23},
      {"slow.example.org", 23},
  };
  boards.Start();
  SystemClock clock;
  auto slow = std::make_shared<SlowName>();
  auto prober =
      std::make_unique<PosixBoardProber>(clock, std::make_shared<LoopbackResolver>(slow));
  const auto started = std::chrono::steady_clock::now();
  const std::vector<ProbeResult> results =
      prober->Probe(targets, {.atOnce = 8, .perBoard = 1500ms, .wholeRun = 10s});
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(results.size(), targets.size());
  const struct {
    State state;
    bool negotiated;
    const char* detail;
  } expected[] = {
      {State::kAnswering, true, ""},
      {State::kAnswering, false, ""},
      {State::kAnswering, false, "SSH-2.0-Loopback_1.0"},
      {State::kSilent, false, "connected, said nothing"},
      {State::kClosed, false, ""},
      {State::kAnswering, false, ""},
      {State::kRefusing, false, ""},
      {State::kNotResolving, false, ""},
      {State::kNotResolving, false, "its name server did not answer in time"},
  };
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].state, expected[i].state);
    EXPECT_EQ(results[i].telnetNegotiated, expected[i].negotiated);
    EXPECT_EQ(results[i].detail, expected[i].detail);
  }
  EXPECT_LT(results[0].connectTime + results[0].firstBytesTime, 1000ms);
  // The silent board and the slow name are given up at their limit, and the
  // run ends with them.
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 4s);
  EXPECT_EQ(boards.BytesReceived(), 0u);
  prober.reset();
  slow->Release();
  EXPECT_TRUE(slow->WaitForTheResolversEnd());
}

TEST(PosixBoardProber, KeepsToItsLimitsOfBoardsAtOnceAndOfTheWholeRun) {
  LoopbackBoards boards;
  std::vector<ProbeTarget> targets;
  for (int i = 0; i < 8; ++i)
    targets.push_back({"127.0.0.1", boards.Add(Board::kSilent)});
  boards.Start();
  SystemClock clock;
  PosixBoardProber prober(clock, std::make_shared<LoopbackResolver>());
  const auto started = std::chrono::steady_clock::now();
  const std::vector<ProbeResult> results =
      prober.Probe(targets, {.atOnce = 3, .perBoard = 400ms, .wholeRun = 1s});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LE(boards.MostAtOnce(), 3u);
  // Two rounds of three fit in the second; the last two are never tried.
  size_t silent = 0, notProbed = 0;
  for (const ProbeResult& result : results) {
    silent += result.state == State::kSilent;
    notProbed += result.state == State::kNotProbed;
  }
  EXPECT_EQ(silent, 6u);
  EXPECT_EQ(notProbed, 2u);
  EXPECT_GE(took, 1s);
  EXPECT_LT(took, 3s);
}

}  // namespace
}  // namespace sgpt
