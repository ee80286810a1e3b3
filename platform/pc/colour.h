#pragma once

namespace sgpt {
namespace colour {

// The sixteen colours of the PC's text screen by their numbers: all sixteen
// as a cell's foreground, the first eight as its background. A foreground
// with kBlink added blinks.
enum PcColour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kWhite = 7,
  kGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15,
  kBlink = 16,
};

}  // namespace colour
}  // namespace sgpt
