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
inline constexpr uint8_t kTerminalType = 24;
// TERMINAL-TYPE subnegotiation: the server's SEND, the client's IS name.
inline constexpr uint8_t kIs = 0;
inline constexpr uint8_t kSend = 1;
}  // namespace telnet

// The server's end of a telnet connection that the BBS has set up with the
// caller's client and handed to the door. From the caller's bytes it takes
// out every command, option negotiation and subnegotiation, turns IAC IAC
// into one 255 and an Enter (CR NUL or CR LF) into one CR; it answers the
// caller's option requests as a server must: it echoes, never sends go-ahead
// and sends 8-bit bytes, and takes 8-bit bytes and no go-ahead from the
// client (and its terminal type, when it asks for that); every other option
// is refused. Options follow RFC 1143: an answer is sent only when it
// changes an option's state, and an answer to the door's own request is
// answered by nobody, so two ends never loop and no client answers twice.
// What the board agreed before the door started is not known, so every
// option starts in a state of its own that takes any request as news. Works
// across reads: a sequence split between two reads is taken whole.
class TelnetFilter {
 public:
  struct Received {
    std::string data;     // the caller's bytes, for the door's input
    std::string replies;  // to send to the caller's client at once
  };

  // `askTerminalType`: the door will ask the client its terminal type
  // (RFC 1091), so it agrees when the client offers to tell it.
  explicit TelnetFilter(bool askTerminalType = false)
      : askTerminalType_(askTerminalType) {}

  Received Receive(std::string_view bytes);

  // The door's opening, to send once before the first screen: it offers to
  // echo and to suppress go-ahead and asks the client to suppress go-ahead,
  // each unless the client has already spoken of it; and, when asking,
  // asks for the terminal type (DO TERMINAL-TYPE and at once SEND, which a
  // client the board had asked before answers although it does not answer
  // the DO again).
  std::string Opening();
  // True once the terminal type question has its answer (a name, or the
  // client's refusal), or when there is none to ask.
  bool TerminalTypeSettled() const;
  // The first name the client gave, or empty.
  const std::string& terminalType() const { return terminalType_; }

 private:
  enum class State { kData, kIac, kNegotiation, kSub, kSubIac };
  // RFC 1143's states, and kUnknown for the state the board left.
  enum class Option : uint8_t { kUnknown, kNo, kYes, kWantYes };

  void Negotiate(uint8_t verb, uint8_t option, std::string& replies);
  // The reply to a request about one side's option (`askedOn`: DO or WILL)
  // that the side may perform when `allowed`; `state` follows it.
  enum class Reply { kNone, kAgree, kRefuse };
  static Reply ReplyTo(Option& state, bool askedOn, bool allowed);
  bool DoorAccepts(uint8_t option) const;
  // Asks for an option the door wants (`ours`: the door's to perform) when
  // nothing was said of it yet.
  void Request(bool ours, uint8_t option, std::string& out);
  void Subnegotiation();
  // The caller's data byte, with the byte after a CR dropped when it is the
  // NUL or LF of an Enter.
  void TakeData(char byte, std::string& data);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  bool afterCr_ = false;
  std::array<Option, 256> ours_{};    // options the door performs
  std::array<Option, 256> theirs_{};  // options the caller's client performs
  std::string sub_;                   // the subnegotiation being read
  bool askTerminalType_;
  bool opened_ = false;
  // The client agreed to the door's request for its terminal type in this
  // read (which happens once).
  bool terminalTypeAgreed_ = false;
  bool terminalTypeAnswered_ = false;
  std::string terminalType_;
};

// Data for the caller as the telnet protocol carries it: each 255 doubled.
std::string TelnetEscape(std::string_view data);

}  // namespace sgpt
