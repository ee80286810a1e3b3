#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_channel.h"
#include "platform/telnet.h"

namespace sgpt {

// The descriptor number a drop file's handle text names: decimal digits
// only, within the range of a descriptor; nothing otherwise.
std::optional<int> DescriptorOfHandle(std::string_view handle);

// The caller's telnet connection: a stream socket the BBS left open for the
// door, the door speaking the server's side of the telnet protocol on it
// (TelnetFilter). The descriptor is the door's copy of the BBS's
// connection: closing it leaves the BBS's own copy, and the call, open. Its
// file status flags are shared with the BBS, so the channel never changes
// them; each read and send says itself that it must not block or raise
// SIGPIPE.
class TelnetSocketChannel : public SerialChannel {
 public:
  // `handle` is the drop file's handle text.
  explicit TelnetSocketChannel(std::string handle);
  ~TelnetSocketChannel() override;
  TelnetSocketChannel(const TelnetSocketChannel&) = delete;
  TelnetSocketChannel& operator=(const TelnetSocketChannel&) = delete;

  // Takes the handle over; the open text's speed and settings mean nothing
  // on a socket. Throws DosError 57 when the handle is not an open stream
  // socket. The descriptor is kept from programs the door starts.
  void Open(std::string_view openText) override;
  void OpenHandedOver(std::string_view openText, const HandedOverLine&) override {
    Open(openText);
  }
  bool IsOpen() const override { return fd_ >= 0; }
  // Sends the bytes with each 255 doubled. A connection the caller has
  // closed takes the bytes without a word (the carrier check ends the call);
  // any other failure throws DosError 57.
  void Write(std::string_view bytes) override;
  bool HasInput() override;
  char ReadByte() override;
  void Close() override;
  int WaitDescriptor() const override { return fd_; }

  // Whether the caller has closed or reset the connection: the carrier of a
  // telnet line.
  bool PeerGone();

 private:
  void Fill();
  void SendAll(std::string_view bytes);

  std::string handle_;
  int fd_ = -1;
  bool peerGone_ = false;
  TelnetFilter filter_;
  std::string input_;
  size_t next_ = 0;
};

// The UART registers of a telnet line, which has no modem lines: CTS is
// always on, carrier detect is on while the connection lasts, DTR writes
// change nothing.
class TelnetSocketPorts : public IoPorts {
 public:
  explicit TelnetSocketPorts(TelnetSocketChannel& channel) : channel_(channel) {}
  uint8_t In(uint16_t address) override;
  void Out(uint16_t, uint8_t) override {}

 private:
  TelnetSocketChannel& channel_;
};

}  // namespace sgpt
