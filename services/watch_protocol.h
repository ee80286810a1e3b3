#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/keyboard.h"
#include "platform/pc/text_screen.h"
#include "services/console_service.h"

namespace sgpt::watch {

// The messages a door and `sgpt --watch` exchange on the door's console
// socket, one message a packet (SOCK_SEQPACKET), its first byte its kind.
// A tool opens with kList (the door answers kFacts and closes) or kAttach
// (the door answers kVersion, then sends kScreen whenever its screen
// changed, kShell when the SysOp's Alt-D came from that watcher, and kEnd
// as it ends; the watcher sends kKey for each key and kShellDone after a
// shell). Both openings carry the tool's protocol version; a door refuses
// an attach of another version with kEnd and a line naming both.
enum class Kind : char {
  kList = 'L',
  kAttach = 'A',
  kKey = 'K',
  kShellDone = 'D',
  kFacts = 'I',
  kScreen = 'S',
  kShell = 'H',
  kEnd = 'E',
  kVersion = 'V',
};

// The version of these messages, raised whenever one of them changes.
// Builds from before versions opened with the bare kind, and their doors
// answer an attach with a kScreen: version 1.
inline constexpr int kProtocolVersion = 2;
inline constexpr int kUnversioned = 1;

// The largest message either side sends; a packet that is longer is not
// one of ours.
inline constexpr size_t kLongestMessage = 8192;

// The kind of a message, or nothing for an empty one or one not known.
std::optional<Kind> KindOf(std::string_view message);

// A message of its kind alone (kShell).
std::string Request(Kind kind);

// A tool's first message: kList or kAttach with this build's version.
std::string Opening(Kind kind);
// The version an opening (kList, kAttach) or a kVersion names: kUnversioned
// for a bare opening; nothing for any other message or a version that is
// no number from 1 on.
std::optional<int> VersionOf(std::string_view message);
// kVersion with this build's version: a door's first answer to an attach.
std::string VersionMessage();
// The one line that says a door and a watcher cannot talk, naming both
// versions.
std::string VersionRefusal(int doorVersion, int watcherVersion);

std::string KeyMessage(const PcKey& key);
std::optional<PcKey> KeyOf(std::string_view message);

std::string ShellDoneMessage(bool ran);
// Whether the shell ran; nothing when `message` is not a kShellDone.
std::optional<bool> ShellDoneOf(std::string_view message);

// kEnd with the words of the door's ending, cut to fit a message.
std::string TextMessage(Kind kind, std::string_view text);
std::optional<std::string> TextOf(Kind kind, std::string_view message);

std::string FactsMessage(const VisitFacts& facts);
std::optional<VisitFacts> FactsOf(std::string_view message);

// The whole screen: every cell with its colours, the cursor and whether it
// shows.
std::string ScreenMessage(const TextScreen& screen);
// Puts a kScreen's cells and cursor into `screen` (its band and colour are
// left as they come out); false, and `screen` untouched, when `message` is
// not a whole kScreen.
bool LoadScreen(std::string_view message, TextScreen& screen);

// The listing of `sgpt --watch`: a heading and one line a door, the
// caller's name in plain ASCII so that nothing a drop file holds reaches
// the SysOp's terminal as a control.
// WATCH is what `sgpt --watch` takes to attach to that door: its node, or
// its process id when another door holds the node's socket.
std::string ListingHeading();
std::string ListingLine(const VisitFacts& facts, long watchNumber);
// "1:05", "12:00:00": a number of seconds as minutes and seconds, or hours,
// minutes and seconds from an hour on.
std::string IdleText(int64_t seconds);

}  // namespace sgpt::watch
