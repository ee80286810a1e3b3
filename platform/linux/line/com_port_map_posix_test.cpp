#include "platform/linux/line/com_port_map_posix.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(ComPortSettingName(2), "SGPT_COM2");
}

}  // namespace
}  // namespace sgpt
