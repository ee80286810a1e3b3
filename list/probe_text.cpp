/*
 * Puts the outcome of a probe into words: a mark for the table, a sentence for the page, a state
 * name and a JSON object. The fixed words come from one table looked up by state. The functions
 * then add what varies, which is the times of an answering board and the detail text.
 */
#include "list/probe_text.h"

#include <iterator>

namespace sgpt {
namespace {

using State = ProbeResult::State;

std::string Millis(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

// The time until the first bytes, counted from the start of the connection.
std::chrono::milliseconds Answered(const ProbeResult& r) {
  // The first bytes are timed from the moment of connecting, so 3 ms to connect and 40 ms of
  // waiting make 43 ms.
  return r.connectTime + r.firstBytesTime;
}

void AppendJsonText(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // Control characters are dropped, not escaped. Without the cast, a byte from 0x80 on would be
    // negative where char is signed and would be dropped too.
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  out += '"';
}

// What each outcome is called: its JSON name, its word in the table, and
// its sentence on the page (an answering board's is made from its times).
struct StateTexts {
  State state;
  const char* name;
  const char* mark;
  const char* sentence;
};
// A new state needs a row here, or it gets the words of the last one. The sentence for a failure
// ends in a colon because the detail follows it.
constexpr StateTexts kStates[] = {
    {State::kAnswering, "answering", "up", ""},
    {State::kRefusing, "refusing", "refused", "refusing connections"},
    {State::kNotResolving, "notResolving", "no name", "its name does not resolve"},
    {State::kSilent, "silent", "silent", "silent"},
    {State::kClosed, "closed", "hung up",
     "took the connection and closed it without a word"},
    {State::kFailed, "failed", "failed", "not reached:"},
    {State::kNotProbed, "notProbed", "unprobed", "not probed: the run's time was up"},
};

const StateTexts& TextsOf(State state) {
  for (const StateTexts& texts : kStates) {
    if (texts.state == state) return texts;
  }
  // A state without a row is described as not probed, which holds only while that row stays last.
  return kStates[std::size(kStates) - 1];
}

}  // namespace

std::string ProbeMark(const ProbeResult& r) {
  const std::string mark = TextsOf(r.state).mark;
  return r.state == State::kAnswering ? mark + " " + Millis(Answered(r)) : mark;
}

std::string ProbeSentence(const ProbeResult& r) {
  const std::string sentence = TextsOf(r.state).sentence;
  switch (r.state) {
    case State::kAnswering:
      // The detail, such as a banner, takes the place of the telnet remark; the flag is looked at
      // only when there is no detail.
      return "answering in " + Millis(Answered(r)) + " (connected in " +
             Millis(r.connectTime) + ", " +
             (!r.detail.empty()    ? r.detail
              : r.telnetNegotiated ? std::string("telnet, negotiated")
                                   : std::string("no telnet negotiation")) +
             ")";
    case State::kSilent:
      return sentence + " (" + r.detail + ")";
    case State::kFailed:
      return sentence + " " + r.detail;
    default:
      return sentence;
  }
}

std::string ProbeStateName(State state) { return TextsOf(state).name; }

std::string ProbeJson(const ProbeResult& r) {
  std::string out = "{\"state\": \"" + ProbeStateName(r.state) + "\"";
  // Only an answering board has these three keys, so a reader of the JSON must look at the state
  // first. The detail is written for each state, even when empty.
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
