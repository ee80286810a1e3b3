// Drop files come from the host BBS: any bytes must read without a crash and
// land in the places the rearrangement promises.
//
// fuzz-sources: door/drop_file.cpp common/text_routines.cpp
// fuzz-sources: platform/pc/dos_files.cpp platform/pc/dos_error.cpp
// fuzz-sources: testing/memory_files.cpp
// fuzz-args: -max_len=20000

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/drop_file.h"
#include "fuzz/fuzz_support.h"

using namespace sgpt;

namespace {

// The lines must be the bytes before the first Ctrl-Z, cut at line ends, an
// overlong line cut to its first bytes.
std::vector<std::string> ScanAndCheck(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  LineScanner scanner(bytes);
  size_t at = 0;
  while (!scanner.AtEnd()) {
    std::string line = scanner.Next();
    Require(line.find_first_of("\r\n\x1a") == std::string::npos, "no line end in a line");
    Require(text.compare(at, line.size(), line) == 0, "line is the next bytes");
    Require(line.size() <= kMaxLineBytes, "no line past the cap");
    const size_t start = at;
    at += line.size();
    if (line.size() == kMaxLineBytes) {
      // The rest of an overlong line is skipped, up to its line end.
      const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
      at = end - start > kLongestSkippedLine ? text.size() : end;
    }
    if (at < text.size()) {
      Require(text[at] == '\r' || text[at] == '\n', "line ends at a line end");
      at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    }
    lines.push_back(std::move(line));
  }
  Require(at == text.size(), "every byte before Ctrl-Z is in a line");
  return lines;
}

const std::string& LineOrEmpty(const std::vector<std::string>& lines, int n) {
  static const std::string kEmpty;
  return n <= static_cast<int>(lines.size()) ? lines[n - 1] : kEmpty;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = ScanAndCheck(bytes);

  MemoryDosFiles files;
  files.files["DOOR.SYS"] = std::string(bytes);
  CallerInfo plain;
  for (int n = 1; n <= CallerInfo::kPlaces; ++n) plain[n] = LineOrEmpty(lines, n);
  // Under another name the same bytes are a DOOR.SYS, every line in its
  // place but a port "COMn" given its colon, unless their first two lines
  // are a DOOR32.SYS's.
  DropFile asDoorSys = ReadDropFileAndChannel(files, "DOOR.SYS", "2");
  Require(asDoorSys.door32.has_value() == LooksLikeDoor32(plain),
          "a DOOR32.SYS by its first lines");
  if (!asDoorSys.door32) {
    const std::string& port = asDoorSys.callerInfo[1];
    Require(port == plain[1] ||
                (port == plain[1] + ":" && plain[1].starts_with("COM") &&
                 plain[1].size() > 3 &&
                 plain[1].find_first_not_of("0123456789", 3) == std::string::npos),
            "DOOR.SYS port kept, or COMn with its colon");
    for (int n = 2; n <= CallerInfo::kPlaces; ++n) {
      Require(asDoorSys.callerInfo[n] == plain[n], "DOOR.SYS line kept in its place");
    }
  }

  CallerInfo info = ReadDropFile(files, "DOOR.SYS", "1");
  // The same bytes as a DOOR32.SYS: its first 11 lines, mapped, whatever the
  // board type says.
  files.files["door32.sys"] = std::string(bytes);
  DropFile door32 = ReadDropFileAndChannel(files, "door32.sys", "1");
  Require(door32.door32.has_value(), "DOOR32.SYS hands over a channel");
  Require(door32.door32->commType == plain[1] && door32.door32->handle == plain[2],
          "comm type and handle as written");
  const CallerInfo& mapped = door32.callerInfo;
  Require(mapped[10] == plain[6] && mapped[15] == plain[8] && mapped[19] == plain[9] &&
              mapped[2] == plain[3] && mapped[3] == "8",
          "DOOR32.SYS lines moved");
  Require(mapped[1].empty() || mapped[1] == "COM0:" || mapped[1] == "COM1:", "port");
  Require(mapped[20] == "GR" || mapped[20] == "NG", "emulation");
  for (int n = 37; n <= CallerInfo::kPlaces; ++n)
    Require(mapped[n].empty(), "no more lines");
  return 0;
}
