#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/line/line_connection_posix.h"
#include "platform/term/telnet.h"

namespace sgpt {

// The descriptor number a drop file's handle text names: decimal digits
// only, within the range of a descriptor; nothing otherwise.
std::optional<int> DescriptorOfHandle(std::string_view handle);

// Whether a handle is a negative number, which a DOOR32.SYS writes when it
// hands over no descriptor: the caller is on the door's standard I/O.
bool NamesNoDescriptor(std::string_view handle);

// The descriptor a handle names when it is an open stream socket passed on
// to the door; throws DosError 57 (the comm port error) otherwise.
int TelnetSocketOf(std::string_view handle);

// Whether a handle names an open, connected stream socket passed on to the
// door: a caller's connection (a listening socket is none).
bool IsConnectedStreamSocket(std::string_view handle);

// The descriptor a handle names when it is open and was passed on to the
// door (not close-on-exec, as the door's own descriptors are); throws
// DosError 57 otherwise.
int OpenDescriptorOf(std::string_view handle);

// The telnet protocol on a caller's connection: what the door sends goes out
// with each 255 doubled, what the caller sends comes in through a
// TelnetFilter, whose answers go back at once.
class TelnetStream {
 public:
  // `askTerminalType`: Start asks the client for its terminal type.
  explicit TelnetStream(bool askTerminalType) : filter_(askTerminalType) {}

  // Takes what the client has sent already and makes the door's opening
  // negotiation (character mode, and the terminal type when asked), which is
  // held to go in front of the first bytes sent, in the same write: a
  // socket with Nagle's algorithm on would hold a second write until the
  // client acknowledged the first. Waits for nothing: the terminal type's
  // answer is the door's to await (TerminalTypeSettled).
  void Start(LineConnection& connection);
  void Write(LineConnection& connection, std::string_view bytes);
  // Sends the opening when it is still held.
  void SendOpening(LineConnection& connection);
  bool HasInput(LineConnection& connection);
  // The next byte of the caller's data; only after HasInput() said so.
  char ReadByte();
  // True once the client answered the terminal type question (or refused
  // it), or when none was asked.
  bool TerminalTypeSettled() const { return filter_.TerminalTypeSettled(); }
  // The terminal type the client gave, or empty.
  const std::string& TerminalType() const { return filter_.terminalType(); }

 private:
  // One read's worth of what the connection has through the filter, the
  // answers sent; false when nothing was waiting.
  bool ReadWaiting(LineConnection& connection);

  TelnetFilter filter_;
  std::string opening_;
  std::string data_;
  size_t next_ = 0;
};

}  // namespace sgpt
