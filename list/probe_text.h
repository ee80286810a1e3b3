#pragma once

#include <string>

#include "services/board_probe.h"

namespace sgpt {

// A probe's outcome in a word or two, for the table's note column: "up 12
// ms", "refused", "no name", "silent", "hung up", "failed", "unprobed".
std::string ProbeMark(const ProbeResult& result);

// The outcome in a sentence, for the page: "answering in 12 ms (telnet,
// negotiated)", "refusing connections", ...
std::string ProbeSentence(const ProbeResult& result);

// The outcome's state as JSON names it: "answering", "refusing",
// "notResolving", "silent", "closed", "failed", "notProbed".
std::string ProbeStateName(ProbeResult::State state);

// The outcome as one JSON object (state, connectMs, firstBytesMs,
// telnetNegotiated, detail), without the time of the probe.
std::string ProbeJson(const ProbeResult& result);

}  // namespace sgpt
