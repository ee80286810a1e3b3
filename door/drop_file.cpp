#include "door/drop_file.h"

#include <memory>
#include <string>

#include "common/text_routines.h"

namespace sgpt {
namespace {

// Lines of a CALLINFO.BBS that move unchanged: {from, to}.
constexpr struct {
  int from;
  int to;
} kMovedLines[] = {
    {1, 10},  {3, 11},  {4, 15},  {5, 19},  {7, 14}, {17, 12},
    {18, 17}, {22, 16}, {25, 28}, {26, 29}, {27, 3}, {30, 32},
};

// DOOR.SYS places that a CALLINFO.BBS has no value for.
constexpr int kEmptiedLines[] = {4,  5,  7,  8,  9,  13, 18, 21,
                                 22, 23, 24, 25, 26, 27, 30, 31};

std::string RateText(const std::string& rateCode) {
  double code = ParseNumber(rateCode);
  if (code == 0) return "2400";
  if (code == 1) return "300";
  if (code == 2) return "1200";
  if (code == 3) return "9600";
  if (code == 4) return "19200";
  return rateCode;
}

}  // namespace

CallerInfo ReadDropFile(DosFiles& files, std::string_view path,
                        std::string_view bbsType) {
  std::unique_ptr<LineReader> reader = files.OpenForReading(path);
  CallerInfo info;
  for (int place = 1; place <= CallerInfo::kPlaces && !reader->AtEnd(); ++place) {
    info[place] = reader->ReadLine();
  }
  if (bbsType == "1") RearrangeCallInfo(info);
  return info;
}

void RearrangeCallInfo(CallerInfo& info) {
  // Line 6 is converted where it stands (and stays there, unused); the
  // graphics line gets the conversion only, so a value that was already "GR"
  // or "NG" is no more a known one than any other.
  std::string graphics;
  if (info[6] == "MONO") graphics = "NG";
  if (info[6] == "COLOR") graphics = "GR";
  if (!graphics.empty()) info[6] = graphics;

  // Old and new numbers overlap: every value is taken before any is written.
  const CallerInfo old = info;
  for (const auto& move : kMovedLines) info[move.to] = old[move.from];
  info[1] = old[29] + ":";
  info[2] = RateText(old[2]);
  info[20] = graphics;
  for (int line : kEmptiedLines) info[line].clear();
}

}  // namespace sgpt
