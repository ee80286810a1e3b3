#include "platform/term/telnet.h"

namespace sgpt {
namespace {

bool DoorPerforms(uint8_t option) {
  return option == telnet::kEcho || option == telnet::kSuppressGoAhead ||
         option == telnet::kBinary;
}

bool DoorAccepts(uint8_t option) {
  return option == telnet::kSuppressGoAhead || option == telnet::kBinary;
}

void AppendCommand(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(telnet::kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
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
          TakeData(byte, received.data);
          state_ = State::kData;
        } else if (code >= telnet::kWill && code <= telnet::kDont) {
          verb_ = code;
          state_ = State::kNegotiation;
        } else if (code == telnet::kSb) {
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
        if (code == telnet::kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        state_ = code == telnet::kSe ? State::kData : State::kSub;
        break;
    }
  }
  return received;
}

void TelnetFilter::TakeData(char byte, std::string& data) {
  const bool enterTail = afterCr_ && (byte == '\0' || byte == '\n');
  afterCr_ = byte == '\r';
  if (!enterTail) data += byte;
}

void TelnetFilter::Negotiate(uint8_t verb, uint8_t option, std::string& replies) {
  const bool ours = verb == telnet::kDo || verb == telnet::kDont;
  const Reply reply =
      ours ? ReplyTo(ours_[option], verb == telnet::kDo, DoorPerforms(option))
           : ReplyTo(theirs_[option], verb == telnet::kWill, DoorAccepts(option));
  if (reply == Reply::kAgree)
    AppendCommand(replies, ours ? telnet::kWill : telnet::kDo, option);
  if (reply == Reply::kRefuse) {
    AppendCommand(replies, ours ? telnet::kWont : telnet::kDont, option);
  }
}

TelnetFilter::Reply TelnetFilter::ReplyTo(Option& state, bool askedOn, bool allowed) {
  const bool enable = askedOn && allowed;
  if (enable && state != Option::kOn) {
    state = Option::kOn;
    return Reply::kAgree;
  }
  if (!enable && state != Option::kOff) {
    state = Option::kOff;
    return Reply::kRefuse;
  }
  if (!enable && askedOn) return Reply::kRefuse;  // a refusal is always answered
  return Reply::kNone;
}

std::string TelnetEscape(std::string_view data) {
  std::string escaped;
  escaped.reserve(data.size());
  for (const char byte : data) {
    escaped += byte;
    if (static_cast<uint8_t>(byte) == telnet::kIac) escaped += byte;
  }
  return escaped;
}

}  // namespace sgpt
