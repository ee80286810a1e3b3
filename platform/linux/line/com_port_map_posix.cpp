/*
 * Turns the text of a COM port's setting into a ComPortTarget. ComPortTargetFor picks the form by
 * exact match or prefix and hands "tcp:" and "fd:" text to a parser each, which takes the whole
 * text or throws kBadFileName. Text that matches no form passes through as a device path. Nothing
 * is opened or resolved here.
 */
#include "platform/linux/line/com_port_map_posix.h"

#include <charconv>
#include <string_view>

#include "platform/pc/dos_error.h"

namespace sgpt {
namespace {

constexpr std::string_view kConnectPrefix = "tcp:";
constexpr std::string_view kDescriptorPrefix = "fd:";

[[noreturn]] void RefuseConnectSetting() {
  throw DosError(error_code::kBadFileName,
                 "not tcp:HOST:PORT (an address or localhost, a port from 1 to 65535)");
}

ComPortTarget ConnectTarget(std::string_view setting) {
  const std::string_view spec = setting.substr(kConnectPrefix.size());
  // The last colon splits host from port, so the colons of an IPv6 address stay with the host:
  // "[::1]:23" gives "[::1]" and "23", and the brackets come off below.
  const size_t colon = spec.rfind(':');
  if (colon == std::string_view::npos) RefuseConnectSetting();
  std::string_view host = spec.substr(0, colon);
  const std::string_view service = spec.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  int number = 0;
  const auto [end, error] =
      std::from_chars(service.data(), service.data() + service.size(), number);
  // from_chars stops at the first character that is no digit, so the comparison with the end is
  // what turns away "23x".
  if (host.empty() || service.empty() || error != std::errc() ||
      end != service.data() + service.size() || number < 1 || number > 65535) {
    RefuseConnectSetting();
  }
  return {ComPortTarget::Kind::kConnect, "", -1, std::string(host), std::string(service)};
}

ComPortTarget DescriptorTarget(std::string_view setting) {
  const std::string_view number = setting.substr(kDescriptorPrefix.size());
  int fd = -1;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), fd);
  // from_chars reads a minus sign into an int, so "-1" parses and only the range check refuses it.
  if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
      fd < 0) {
    throw DosError(error_code::kBadFileName, "not fd:NUMBER (a descriptor number)");
  }
  return {ComPortTarget::Kind::kDescriptor, "", fd};
}

}  // namespace

ComPortTarget ComPortTargetFor(int port, const char* setting) {
  const std::string_view value = setting != nullptr ? setting : "";
  if (value == "-") return {ComPortTarget::Kind::kStandardIo};
  if (value.starts_with(kConnectPrefix)) return ConnectTarget(value);
  if (value.starts_with(kDescriptorPrefix)) return DescriptorTarget(value);
  if (value.empty()) {
    return {ComPortTarget::Kind::kDevice, "/dev/ttyS" + std::to_string(port - 1)};
  }
  return {ComPortTarget::Kind::kDevice, std::string(value)};
}

std::string ComPortSettingName(int port) { return "SGPT_COM" + std::to_string(port); }

bool Com0SettingServesACaller(const char* setting) {
  const std::string_view value = setting != nullptr ? setting : "";
  return value == "-" || value.starts_with(kConnectPrefix);
}

}  // namespace sgpt
