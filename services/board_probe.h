#pragma once

#include <chrono>
#include <span>
#include <string>
#include <vector>

namespace sgpt {

// A board to try: where it says it answers on the internet.
struct ProbeTarget {
  std::string host;  // a name, or an IPv4 or IPv6 address
  int port = 23;
  bool ssh = false;  // an SSH port, else telnet
};

// What a board did when it was tried.
struct ProbeResult {
  enum class State {
    kAnswering,     // sent its first bytes
    kRefusing,      // refused the connection
    kNotResolving,  // its name has no address
    kSilent,        // took no connection, or took it and said nothing, in time
    kClosed,        // took the connection and closed it without a word
    kFailed,        // the system could not reach it (detail says why)
    kNotProbed,     // the whole run's time was up before its turn
  };
  State state = State::kNotProbed;
  // How long the connection took to be made (one round trip of the
  // network), and how long from then until its first bytes.
  std::chrono::milliseconds connectTime{0};
  std::chrono::milliseconds firstBytesTime{0};
  // A telnet board whose first bytes hold a telnet command (an option
  // negotiation): a telnet server, not some other program on the port.
  bool telnetNegotiated = false;
  // For kFailed the system's words; for an SSH board that answered, its
  // version line ("SSH-2.0-...").
  std::string detail;
};

// How a probe run is bounded: how many boards are tried at once, how long
// one board may take (for its name, then for its connection and first
// bytes), and how long the whole run may take.
struct ProbeLimits {
  size_t atOnce = 128;
  std::chrono::milliseconds perBoard{5000};
  std::chrono::milliseconds wholeRun{45000};
};

// Tries boards over the network: connects to each and waits for its first
// bytes, sending nothing at all (a telnet or SSH server speaks first, so
// no byte of ours is needed to hear it). Abstract so that sgptlist's tests
// run without a network.
class BoardProber {
 public:
  virtual ~BoardProber() = default;
  // One result per target, in the targets' order.
  virtual std::vector<ProbeResult> Probe(std::span<const ProbeTarget> targets,
                                         const ProbeLimits& limits) = 0;
};

}  // namespace sgpt
