/*
 * Separates a caller's data from telnet commands and keeps the option state of both ends. Receive
 * runs each byte through a state machine whose state outlives the call; data goes through
 * TakeData, requests through Negotiate and ReplyTo, and a finished subnegotiation yields the
 * terminal type. Opening makes the door's own requests, which ReplyTo later recognises by their
 * kWantYes state. TelnetEscape serves the other direction and shares no state with the filter.
 */
#include "platform/term/telnet.h"

namespace sgpt {
namespace {

// A subnegotiation is read this far; the rest is passed over.
constexpr size_t kLongestSubnegotiation = 64;
// RFC 1091: a terminal type name has at most 40 characters.
constexpr size_t kLongestTerminalType = 40;

bool DoorPerforms(uint8_t option) {
  return option == telnet::kEcho || option == telnet::kSuppressGoAhead ||
         option == telnet::kBinary;
}

void AppendCommand(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(telnet::kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

void AppendTerminalTypeSend(std::string& out) {
  for (const uint8_t byte : {telnet::kIac, telnet::kSb, telnet::kTerminalType,
                             telnet::kSend, telnet::kIac, telnet::kSe}) {
    out += static_cast<char>(byte);
  }
}

}  // namespace

TelnetFilter::Received TelnetFilter::Receive(std::string_view bytes) {
  Received received;
  for (const char byte : bytes) {
    const auto code = static_cast<uint8_t>(byte);
    switch (state_) {
      case State::kData:
        if (code == telnet::kIac) {
          state_ = State::kIac;
        } else {
          TakeData(byte, received.data);
        }
        break;
      case State::kIac:
        if (code == telnet::kIac) {
          // Goes through TakeData like plain data, so that a 255 after a CR also ends the wait for
          // the Enter's second byte.
          TakeData(byte, received.data);
          state_ = State::kData;
        } else if (code >= telnet::kWill && code <= telnet::kDont) {
          // WILL, WONT, DO and DONT are 251 to 254 without a gap. The verb is kept in a member
          // because its option byte may come in the next read.
          verb_ = code;
          state_ = State::kNegotiation;
        } else if (code == telnet::kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // a two-byte command: nothing the door acts on
        }
        break;
      case State::kNegotiation:
        Negotiate(verb_, code, received.replies);
        state_ = State::kData;
        break;
      case State::kSub:
        if (code == telnet::kIac) {
          state_ = State::kSubIac;
        } else if (sub_.size() < kLongestSubnegotiation) {
          sub_ += byte;
        }
        break;
      case State::kSubIac:
        if (code == telnet::kSe) {
          Subnegotiation();
          state_ = State::kData;
        } else {
          // A doubled IAC is one 255 of the content; any other byte after IAC is dropped and the
          // subnegotiation goes on until IAC SE.
          if (code == telnet::kIac && sub_.size() < kLongestSubnegotiation) sub_ += byte;
          state_ = State::kSub;
        }
        break;
    }
  }
  // A client that agreed only now may have passed over the opening's SEND,
  // sent before its agreement: it is asked once more.
  if (terminalTypeAgreed_ && !terminalTypeAnswered_ && opened_) {
    AppendTerminalTypeSend(received.replies);
  }
  // Cleared after each read, or every later read would send another SEND until the name arrived.
  terminalTypeAgreed_ = false;
  return received;
}

void TelnetFilter::TakeData(char byte, std::string& data) {
  // Judged before afterCr_ is updated. The CR itself has already gone out, so CR LF gives CR at
  // once, even when the LF comes in a later read; in CR NUL NUL only the first NUL is dropped.
  const bool enterTail = afterCr_ && (byte == '\0' || byte == '\n');
  afterCr_ = byte == '\r';
  if (!enterTail) data += byte;
}

bool TelnetFilter::DoorAccepts(uint8_t option) const {
  return option == telnet::kSuppressGoAhead || option == telnet::kBinary ||
         (option == telnet::kTerminalType && askTerminalType_);
}

void TelnetFilter::Negotiate(uint8_t verb, uint8_t option, std::string& replies) {
  // DO and DONT speak of the door's options, answered with WILL or WONT; WILL and WONT speak of
  // the client's, answered with DO or DONT.
  const bool ours = verb == telnet::kDo || verb == telnet::kDont;
  Option& state = ours ? ours_[option] : theirs_[option];
  // Copied first, since ReplyTo changes the state through its reference.
  const Option before = state;
  const Reply reply = ours ? ReplyTo(state, verb == telnet::kDo, DoorPerforms(option))
                           : ReplyTo(state, verb == telnet::kWill, DoorAccepts(option));
  if (reply == Reply::kAgree)
    AppendCommand(replies, ours ? telnet::kWill : telnet::kDo, option);
  if (reply == Reply::kRefuse) {
    AppendCommand(replies, ours ? telnet::kWont : telnet::kDont, option);
  }
  if (!ours && option == telnet::kTerminalType && before == Option::kWantYes &&
      state == Option::kYes) {
    terminalTypeAgreed_ = true;
  }
}

TelnetFilter::Reply TelnetFilter::ReplyTo(Option& state, bool askedOn, bool allowed) {
  const bool enable = askedOn && allowed;
  switch (state) {
    case Option::kWantYes:  // the answer to the door's own request
      state = enable ? Option::kYes : Option::kNo;
      return Reply::kNone;
    case Option::kYes:
      if (enable) return Reply::kNone;
      state = Option::kNo;
      return Reply::kRefuse;
    case Option::kNo:
      if (!askedOn) return Reply::kNone;
      if (!allowed) return Reply::kRefuse;  // a refusal is always answered
      state = Option::kYes;
      return Reply::kAgree;
    case Option::kUnknown:
      break;
  }
  // With the earlier state unknown, even DONT or WONT is answered. A first DO ECHO gives kYes and
  // WILL, a second gives no reply, and a DONT then gives kNo and WONT.
  state = enable ? Option::kYes : Option::kNo;
  return enable ? Reply::kAgree : Reply::kRefuse;
}

void TelnetFilter::Subnegotiation() {
  if (sub_.size() < 2 || static_cast<uint8_t>(sub_[0]) != telnet::kTerminalType ||
      static_cast<uint8_t>(sub_[1]) != telnet::kIs || !askTerminalType_ ||
      terminalTypeAnswered_) {
    return;
  }
  // Set even if no usable character follows, so an empty name also settles the question and later
  // names are ignored.
  terminalTypeAnswered_ = true;
  for (const char c : std::string_view(sub_).substr(2)) {
    // Keeps printable ASCII without spaces; bytes of 128 and more fail one of the two comparisons
    // whether char is signed or not.
    if (c > ' ' && c < 0x7F && terminalType_.size() < kLongestTerminalType)
      terminalType_ += c;
  }
}

void TelnetFilter::Request(bool ours, uint8_t option, std::string& out) {
  Option& state = ours ? ours_[option] : theirs_[option];
  if (state != Option::kUnknown) return;
  state = Option::kWantYes;
  AppendCommand(out, ours ? telnet::kWill : telnet::kDo, option);
}

std::string TelnetFilter::Opening() {
  opened_ = true;
  std::string out;
  Request(true, telnet::kEcho, out);
  Request(true, telnet::kSuppressGoAhead, out);
  Request(false, telnet::kSuppressGoAhead, out);
  if (askTerminalType_) {
    Request(false, telnet::kTerminalType, out);
    // Also sent when the client had already offered its type and Request therefore wrote no DO;
    // left out only after a refusal.
    if (theirs_[telnet::kTerminalType] != Option::kNo) AppendTerminalTypeSend(out);
  }
  return out;
}

// Agreement alone does not settle it: with a silent client this stays false.
bool TelnetFilter::TerminalTypeSettled() const {
  return !askTerminalType_ || terminalTypeAnswered_ ||
         theirs_[telnet::kTerminalType] == Option::kNo;
}

std::string TelnetEscape(std::string_view data) {
  std::string escaped;
  escaped.reserve(data.size());
  // The bytes between two IACs go across in one append, each IAC doubled.
  for (size_t iac; (iac = data.find(static_cast<char>(telnet::kIac))) != data.npos;) {
    // The append includes the IAC found and the next line adds its twin: 61 FF 62 becomes 61 FF FF
    // 62.
    escaped.append(data.data(), iac + 1);
    escaped += static_cast<char>(telnet::kIac);
    data.remove_prefix(iac + 1);
  }
  escaped.append(data);
  return escaped;
}

}  // namespace sgpt
