/*
 * Turns the environment setting of each port into a device path or the standard streams; nothing
 * is opened or checked here.
 */
#include "platform/linux/com_port_map_posix.h"

#include <cstdlib>
#include <string_view>

namespace sgpt {

ComPortTarget ComPortTargetFor(int port, const char* setting) {
  // Null becomes an empty view first, as a string_view cannot be built from a null pointer; unset
  // and empty then share one branch.
  const std::string_view value = setting != nullptr ? setting : "";
  if (value == "-") return {ComPortTarget::Kind::kStandardIo, "", -1};
  if (value.empty()) {
    return {ComPortTarget::Kind::kDevice, "/dev/ttyS" + std::to_string(port - 1), -1};
  }
  return {ComPortTarget::Kind::kDevice, std::string(value), -1};
}

std::string ComPortSettingName(int port) { return "SGPT_COM" + std::to_string(port); }

bool AnyComPortOnStandardIo() {
  for (int port : {0, 1, 2}) {
    const char* setting = std::getenv(ComPortSettingName(port).c_str());
    if (setting != nullptr && std::string_view(setting) == "-") return true;
  }
  return false;
}

}  // namespace sgpt
