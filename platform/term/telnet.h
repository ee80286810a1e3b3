#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sgpt {

namespace telnet {
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

// The server's end of a telnet connection that the BBS has already set up
// with the caller's client and handed to the door. The door starts no
// negotiation of its own. From the caller's bytes it takes out every command,
// option negotiation and subnegotiation, turns IAC IAC into one 255 and an
// Enter (CR NUL or CR LF) into one CR; it answers the caller's option
// requests as a server must: it echoes, never sends go-ahead and sends 8-bit
// bytes, and takes 8-bit bytes and no go-ahead from the client; every other
// option is refused. An answer is sent only when it changes an option's
// state, so two ends never loop. Works across reads: a sequence split
// between two reads is taken whole.
class TelnetFilter {
 public:
  struct Received {
    std::string data;     // the caller's bytes, for the door's input
    std::string replies;  // to send to the caller's client at once
  };

  Received Receive(std::string_view bytes);

 private:
  enum class State { kData, kIac, kNegotiation, kSub, kSubIac };
  enum class Option : uint8_t { kUnknown, kOn, kOff };

  void Negotiate(uint8_t verb, uint8_t option, std::string& replies);
  // The reply to a request about one side's option (`askedOn`: DO or WILL)
  // that the side may perform when `allowed`; `state` follows it.
  enum class Reply { kNone, kAgree, kRefuse };
  static Reply ReplyTo(Option& state, bool askedOn, bool allowed);
  // The caller's data byte, with the byte after a CR dropped when it is the
  // NUL or LF of an Enter.
  void TakeData(char byte, std::string& data);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  bool afterCr_ = false;
  std::array<Option, 256> ours_{};    // options the door performs
  std::array<Option, 256> theirs_{};  // options the caller's client performs
};

// Data for the caller as the telnet protocol carries it: each 255 doubled.
std::string TelnetEscape(std::string_view data);

}  // namespace sgpt
