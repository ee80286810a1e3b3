#pragma once

#include <string>
#include <string_view>

#include "setup/setup_answers.h"

namespace sgpt {

// The batch-file prefix for the answer to "DOES YOUR SYSTEM USE DOORxx.BAT
// (Y/N)": Y gives "DOOR", N gives "LIVE" (either case); any other answer is
// taken as the prefix itself, since some boards name their door files
// differently.
std::string BatchPrefixFor(std::string_view answer);

// Prefix, door number and ".BAT", joined as typed: "DOOR" and "5" give
// "DOOR5.BAT".
std::string BatchFileName(const SetupAnswers& answers);

// The door's and the BBS's place as the summary shows them: drive upper-cased,
// ":\", directory upper-cased.
std::string DoorPathText(const SetupAnswers& answers);
std::string BbsPathText(const SetupAnswers& answers);

// The seven CR LF lines through which the BBS starts the door: change to the
// door's drive and directory, run "SGPT SGPT.CFG", change back to the BBS and
// give the command that restarts it (an empty line when there is none).
// Nothing is checked: a drive typed with its colon gives "C::".
std::string BatchFileText(const SetupAnswers& answers);

}  // namespace sgpt
