/*
 * Runs a table of probe results through the functions for the mark, the sentence and the JSON, and
 * compares the words exactly. The results are filled in by position in places, so those rows
 * depend on the order of the members of ProbeResult.
 */
#include "list/probe_text.h"

#include <gtest/gtest.h>

namespace sgpt {
namespace {

using State = ProbeResult::State;
using std::chrono::milliseconds;

TEST(ProbeText, EveryOutcomeInAWordInASentenceAndInJson) {
  const struct {
    ProbeResult result;
    const char* mark;
    const char* sentence;
    // Null where the JSON is not compared; the loop then checks the mark and the sentence only.
    const char* json;
  } cases[] = {
      {{State::kAnswering, milliseconds(3), milliseconds(40), false, "SSH-2.0-x"},
       "up 43 ms",
       "answering in 43 ms (connected in 3 ms, SSH-2.0-x)",
       "{\"state\": \"answering\", \"connectMs\": 3, \"firstBytesMs\": 40, "
       "\"telnetNegotiated\": false, \"detail\": \"SSH-2.0-x\"}"},
      {{State::kAnswering, milliseconds(1), milliseconds(1), false, ""},
       "up 2 ms",
       "answering in 2 ms (connected in 1 ms, no telnet negotiation)",
       nullptr},
      {{State::kRefusing},
       "refused",
       "refusing connections",
       "{\"state\": \"refusing\", \"detail\": \"\"}"},
      {{State::kNotResolving}, "no name", "its name does not resolve", nullptr},
      {{.state = State::kSilent, .detail = "connected, said nothing"},
       "silent",
       "silent (connected, said nothing)",
       nullptr},
      {{State::kClosed},
       "hung up",
       "took the connection and closed it without a word",
       nullptr},
      {{.state = State::kFailed, .detail = "No route to host"},
       "failed",
       "not reached: No route to host",
       "{\"state\": \"failed\", \"detail\": \"No route to host\"}"},
      {{State::kNotProbed},
       "unprobed",
       "not probed: the run's time was up",
       "{\"state\": \"notProbed\", \"detail\": \"\"}"},
  };
  // The first case shows how the times combine: 3 ms and 40 ms are "up 43 ms" in the mark, while
  // the sentence gives 43 and 3, and the JSON keeps 3 and 40 apart. The second case has neither
  // detail nor telnet, so the sentence falls back to "no telnet negotiation".
  for (const auto& c : cases) {
    EXPECT_EQ(ProbeMark(c.result), c.mark);
    EXPECT_EQ(ProbeSentence(c.result), c.sentence);
    if (c.json) {
      EXPECT_EQ(ProbeJson(c.result), c.json);
    }
  }
  // A banner with a quote stays one JSON string.
  EXPECT_EQ(ProbeJson({.state = State::kFailed, .detail = "a \"b\"\\"}),
            "{\"state\": \"failed\", \"detail\": \"a \\\"b\\\"\\\\\"}");
}

}  // namespace
}  // namespace sgpt
