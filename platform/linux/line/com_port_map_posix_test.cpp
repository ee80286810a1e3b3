/*
 * Checks the mapping from setting text to target by value, without opening anything: one test goes
 * through accepted forms, the other through malformed "tcp:" and "fd:" settings and the error code
 * they throw.
 */
#include "platform/linux/line/com_port_map_posix.h"

#include <gtest/gtest.h>

#include "platform/pc/dos_error.h"

namespace sgpt {
namespace {

TEST(ComPortMap, HostSettingNamesTheDeviceOrStandardIo) {
  using Kind = ComPortTarget::Kind;
  EXPECT_EQ(ComPortTargetFor(1, nullptr), (ComPortTarget{Kind::kDevice, "/dev/ttyS0"}));
  EXPECT_EQ(ComPortTargetFor(2, ""), (ComPortTarget{Kind::kDevice, "/dev/ttyS1"}));
  EXPECT_EQ(ComPortTargetFor(1, "/dev/ttyUSB0"),
            (ComPortTarget{Kind::kDevice, "/dev/ttyUSB0"}));
  EXPECT_EQ(ComPortTargetFor(2, "-"), (ComPortTarget{Kind::kStandardIo}));
  EXPECT_EQ(ComPortTargetFor(1, "tcp:127.0.0.1:2323"),
            (ComPortTarget{Kind::kConnect, "", -1, "127.0.0.1", "2323"}));
  EXPECT_EQ(ComPortTargetFor(1, "tcp:[::1]:23"),
            (ComPortTarget{Kind::kConnect, "", -1, "::1", "23"}));
  EXPECT_EQ(ComPortTargetFor(2, "tcp:localhost:65535"),
            (ComPortTarget{Kind::kConnect, "", -1, "localhost", "65535"}));
  EXPECT_EQ(ComPortTargetFor(1, "fd:5"), (ComPortTarget{Kind::kDescriptor, "", 5}));
  // Descriptor 0 is the lowest one taken, and the port number plays no part once the setting names
  // a descriptor.
  EXPECT_EQ(ComPortTargetFor(0, "fd:0"), (ComPortTarget{Kind::kDescriptor, "", 0}));
  EXPECT_EQ(ComPortSettingName(2), "SGPT_COM2");
}

TEST(ComPortMap, AMalformedSettingIsABadName) {
  // The last two fail differently: "fd:5 " leaves a space unread after the number, while
  // 99999999999 does not fit an int.
  for (const char* setting :
       {"tcp:", "tcp:127.0.0.1", "tcp::23", "tcp:host:0", "tcp:host:65536",
        "tcp:host:23x", "fd:", "fd:-1", "fd:x", "fd:5 ", "fd:99999999999"}) {
    try {
      ComPortTargetFor(1, setting);
      // Reached only when nothing was thrown; the loop still goes on to the other settings.
      ADD_FAILURE() << setting << " taken";
    } catch (const DosError& error) {
      EXPECT_EQ(error.code(), error_code::kBadFileName) << setting;
    }
  }
}

}  // namespace
}  // namespace sgpt
