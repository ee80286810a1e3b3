#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sgpt {

// What the SysOp's tools are told of the visit a door is running.
struct VisitFacts {
  // The node of the drop file; nothing when it names none.
  std::optional<int> node;
  int64_t pid = 0;
  std::string callerName;  // code page 437, as the drop file has it
  int64_t minutesLeft = 0;
  // How the caller is connected: "console", "serial", "standard I/O",
  // "telnet" or "connect".
  std::string channel;
  int64_t idleSeconds = 0;
  // What the door decided of the caller's terminal ("VT, UTF-8, measured");
  // empty in a console session.
  std::string terminal;
  bool operator==(const VisitFacts&) const = default;
};

// The door's console offered to the SysOp at other terminals: its screen
// shown and its keys taken wherever the SysOp is logged in. Abstract so that
// tests and tools run without serving anything.
class ConsoleService {
 public:
  virtual ~ConsoleService() = default;
  // Starts serving the console under the node's number (none: the
  // process's id). `facts` is asked each time a tool lists the doors; it
  // fills in everything but the pid.
  virtual void Serve(std::optional<int> node, std::function<VisitFacts()> facts) = 0;
};

}  // namespace sgpt
