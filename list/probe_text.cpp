#include "list/probe_text.h"

namespace sgpt {
namespace {

using State = ProbeResult::State;

std::string Millis(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

// The time until the first bytes, counted from the start of the connection.
std::chrono::milliseconds Answered(const ProbeResult& r) {
  return r.connectTime + r.firstBytesTime;
}

void AppendJsonText(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  out += '"';
}

}  // namespace

std::string ProbeMark(const ProbeResult& r) {
  switch (r.state) {
    case State::kAnswering:
      return "up " + Millis(Answered(r));
    case State::kRefusing:
      return "refused";
    case State::kNotResolving:
      return "no name";
    case State::kSilent:
      return "silent";
    case State::kClosed:
      return "hung up";
    case State::kFailed:
      return "failed";
    case State::kNotProbed:
      break;
  }
  return "unprobed";
}

std::string ProbeSentence(const ProbeResult& r) {
  switch (r.state) {
    case State::kAnswering: {
      std::string text = "answering in " + Millis(Answered(r)) + " (connected in " +
                         Millis(r.connectTime) + ", ";
      if (!r.detail.empty()) return text + r.detail + ")";
      return text +
             (r.telnetNegotiated ? "telnet, negotiated)" : "no telnet negotiation)");
    }
    case State::kRefusing:
      return "refusing connections";
    case State::kNotResolving:
      return "its name does not resolve";
    case State::kSilent:
      return "silent (" + r.detail + ")";
    case State::kClosed:
      return "took the connection and closed it without a word";
    case State::kFailed:
      return "not reached: " + r.detail;
    case State::kNotProbed:
      break;
  }
  return "not probed: the run's time was up";
}

std::string ProbeStateName(State state) {
  switch (state) {
    case State::kAnswering:
      return "answering";
    case State::kRefusing:
      return "refusing";
    case State::kNotResolving:
      return "notResolving";
    case State::kSilent:
      return "silent";
    case State::kClosed:
      return "closed";
    case State::kFailed:
      return "failed";
    case State::kNotProbed:
      break;
  }
  return "notProbed";
}

std::string ProbeJson(const ProbeResult& r) {
  std::string out = "{\"state\": \"" + ProbeStateName(r.state) + "\"";
  if (r.state == State::kAnswering) {
    out += ", \"connectMs\": " + std::to_string(r.connectTime.count()) +
           ", \"firstBytesMs\": " + std::to_string(r.firstBytesTime.count()) +
           ", \"telnetNegotiated\": " + (r.telnetNegotiated ? "true" : "false");
  }
  out += ", \"detail\": ";
  AppendJsonText(out, r.detail);
  return out + "}";
}

}  // namespace sgpt
