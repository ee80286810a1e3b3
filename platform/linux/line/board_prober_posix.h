#pragma once

#include <sys/socket.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "services/board_probe.h"

namespace sgpt {

// A socket address a name resolved to.
struct ResolvedAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// Turns a board's name into addresses. Abstract so that tests can give
// names of their own (one that does not resolve, say) without a name
// server. Called from worker threads, several at once.
class NameResolver {
 public:
  virtual ~NameResolver() = default;
  // The addresses of `host` for TCP port `port`; empty when it has none.
  virtual std::vector<ResolvedAddress> Resolve(const std::string& host, int port) = 0;
};

// The system's resolver (getaddrinfo: /etc/hosts, then DNS).
class SystemResolver : public NameResolver {
 public:
  std::vector<ResolvedAddress> Resolve(const std::string& host, int port) override;
};

// Probes boards with non-blocking sockets in one poll loop, at most
// `atOnce` connections at a time; names are resolved by a few worker
// threads ahead of the connections. A name still resolving when its time
// or the run's is up is left to its thread, which holds what it needs.
// Durations are counted on the clock's monotonic reading.
class PosixBoardProber : public BoardProber {
 public:
  PosixBoardProber(Clock& clock, std::shared_ptr<NameResolver> resolver);
  std::vector<ProbeResult> Probe(std::span<const ProbeTarget> targets,
                                 const ProbeLimits& limits) override;

 private:
  Clock& clock_;
  std::shared_ptr<NameResolver> resolver_;
};

}  // namespace sgpt
