/*
 * Checks a default-built HostLine through its channel, registers and BIOS bytes: which error code
 * an open text gives, and what the line reads as when no port is open.
 */
#include "platform/host_line.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "testing/error_code_of.h"

namespace sgpt {
namespace {

TEST(HostLine, ComPortsFailAsDeviceErrorsAndOtherNamesAsBadNames) {
  HostLine line;
  struct Case {
    const char* openText;
    int code;
  };
  for (const Case& c : {Case{"COM1:2400,N,8,1,CS,DS,CD", error_code::kCommPortIo},
                        Case{"COM2:", error_code::kCommPortIo},
                        Case{"COM3:2400", error_code::kBadFileName},
                        Case{",N,8,1,CS,DS,CD", error_code::kBadFileName}}) {
    EXPECT_EQ(ErrorCodeOf([&] { line.channel().Open(c.openText); }), c.code)
        << c.openText;
    EXPECT_FALSE(line.channel().IsOpen());
  }
}

TEST(HostLine, BiosWordReadsCom2BaseAndModemLinesReadOn) {
  HostLine line;
  // Low byte first: F8h at offset 2 and 02h at offset 3 make 02F8h.
  EXPECT_EQ(line.bios().Read(0x02), 0xF8);
  EXPECT_EQ(line.bios().Read(0x03), 0x02);
  EXPECT_EQ(line.ports().In(0x3FE) & (uart::kCts | uart::kCarrierDetect),
            uart::kCts | uart::kCarrierDetect);
}

}  // namespace
}  // namespace sgpt
