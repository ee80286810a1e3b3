// The open text is built from a drop file and SGPT.CFG: any bytes must either
// be refused as a bad name (64) or give settings a port can take, and the
// settings written back out as an open text must read the same.
//
// fuzz-sources: platform/pc/open_text.cpp platform/pc/dos_error.cpp

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/pc/open_text.h"

using namespace sgpt;

namespace {

std::string Written(const PortSettings& open) {
  std::string text = "COM" + std::to_string(open.port) + ":";
  if (open.speed) text += std::to_string(*open.speed);
  text += ",";
  if (open.parity) text += *open.parity;
  text += ",";
  if (open.dataBits) text += std::to_string(*open.dataBits);
  text += ",";
  if (open.stopBits) text += std::to_string(*open.stopBits);
  return text + ",CS,DS,CD";
}

bool Same(const PortSettings& a, const PortSettings& b) {
  return a.port == b.port && a.speed == b.speed && a.parity == b.parity &&
         a.dataBits == b.dataBits && a.stopBits == b.stopBits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PortSettings open;
  try {
    open = ParsePortSettings(text);
  } catch (const DosError& error) {
    Require(error.code() == error_code::kBadFileName, "refused as a bad name");
    return 0;
  }
  Require(text.starts_with(open.port == 1 ? "COM1:" : "COM2:"), "port as written");
  Require(!open.speed || IsStandardRate(*open.speed), "standard speed");
  Require(!open.parity ||
              std::string_view("NEOSM").find(*open.parity) != std::string_view::npos,
          "known parity");
  Require(!open.dataBits || (*open.dataBits >= 5 && *open.dataBits <= 8), "data bits");
  Require(!open.stopBits || *open.stopBits == 1 || *open.stopBits == 2, "stop bits");
  Require(Same(ParsePortSettings(Written(open)), open), "written back, reads the same");
  return 0;
}
