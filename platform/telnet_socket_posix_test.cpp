/*
 * Tests the telnet channel over a real connected socket pair, with the test playing the caller on
 * one end. The door's end is handed over as a number in text, as a drop file would give it, and
 * the channel then owns and closes it. The tests follow bytes in both directions, then the ways a
 * connection ends, then the handles that Open must refuse.
 */
#include "platform/telnet_socket_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/dos_error.h"
#include "testing/error_code_of.h"

namespace sgpt {
namespace {

// A connected pair of stream sockets: the door's end, as the BBS hands it
// over, and the caller's client.
class TelnetSocketTest : public ::testing::Test {
 protected:
  TelnetSocketTest() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door_ = fds[0];
    caller_ = fds[1];
  }
  ~TelnetSocketTest() override {
    // Only the caller's end is closed here, since the channel closes the door's end. A test that
    // closes caller_ itself sets it to -1.
    if (caller_ >= 0) close(caller_);
  }

  void CallerSends(const std::string& bytes) {
    ASSERT_EQ(write(caller_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  std::string CallerReceives() {
    std::string got;
    char buffer[256];
    ssize_t n;
    // Bytes sent on a local socket pair can be read at once, so reading until nothing is waiting
    // gets all of them.
    while ((n = recv(caller_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      got.append(buffer, n);
    return got;
  }
  std::string DoorReads(TelnetSocketChannel& channel) {
    std::string got;
    while (channel.HasInput()) got += channel.ReadByte();
    return got;
  }

  int door_ = -1;
  int caller_ = -1;
};

TEST_F(TelnetSocketTest, SpeaksTelnetOnTheHandedOverSocket) {
  TelnetSocketChannel channel(std::to_string(door_));
  channel.Open("COM1:38400,N,8,1,CS,DS,CD");
  ASSERT_TRUE(channel.IsOpen());
  EXPECT_EQ(channel.WaitDescriptor(), door_);
  EXPECT_TRUE(fcntl(door_, F_GETFD) & FD_CLOEXEC);

  channel.Write("\x1B[1;37;40m\xFF\xDB\r\n");
  // The single 255 arrives doubled; the other bytes are unchanged.
  EXPECT_EQ(CallerReceives(), "\x1B[1;37;40m\xFF\xFF\xDB\r\n");

  // The caller sends DO for option 1 and WILL for option 31, then text. The filter agrees to the
  // first with WILL (251) and declines the second with DONT (254). Reading the input is what sends
  // these replies.
  CallerSends("\xFF\xFD\x01\xFF\xFB\x1FY\r");
  EXPECT_EQ(DoorReads(channel), "Y\r");
  EXPECT_EQ(CallerReceives(), "\xFF\xFB\x01\xFF\xFE\x1F");
  // The nul belongs to the carriage return that ended the previous batch, so it is dropped
  // although it comes in a later read. The doubled 255 becomes one.
  CallerSends(std::string(1, '\0') + "n\xFF\xFF");
  EXPECT_EQ(DoorReads(channel), "n\xFF");

  TelnetSocketPorts ports(channel);
  EXPECT_EQ(ports.In(0x3FE), uart::kCts | uart::kCarrierDetect);
  EXPECT_FALSE(channel.PeerGone());
}

TEST_F(TelnetSocketTest, ACallerWhoClosesIsCarrierLoss) {
  TelnetSocketChannel channel(std::to_string(door_));
  channel.Open("COM1:");
  TelnetSocketPorts ports(channel);
  CallerSends("bye\r\n");
  close(caller_);
  caller_ = -1;
  // Writing to a closed connection is no error and raises no SIGPIPE.
  EXPECT_EQ(ErrorCodeOf([&] { channel.Write(std::string(200000, 'x')); }), 0);
  // Carrier is lost even though "bye" is still unread.
  EXPECT_EQ(ports.In(0x3FE), uart::kCts);
  EXPECT_TRUE(channel.PeerGone());
}

TEST_F(TelnetSocketTest, EndOfInputIsCarrierLossToo) {
  TelnetSocketChannel channel(std::to_string(door_));
  channel.Open("COM1:");
  // Only the caller's sending side ends, yet this counts as a hang-up: the read in HasInput gets 0
  // bytes.
  shutdown(caller_, SHUT_WR);
  EXPECT_FALSE(channel.HasInput());
  TelnetSocketPorts ports(channel);
  EXPECT_EQ(ports.In(0x3FE), uart::kCts);
}

TEST_F(TelnetSocketTest, ClosingLeavesTheBbsCopyOpen) {
  const int bbsCopy = dup(door_);
  {
    TelnetSocketChannel channel(std::to_string(door_));
    channel.Open("COM1:");
    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
    // A closed channel throws, unlike one whose caller has gone, which drops the bytes quietly.
    EXPECT_EQ(ErrorCodeOf([&] { channel.Write("x"); }), error_code::kCommPortIo);
  }
  EXPECT_EQ(fcntl(door_, F_GETFD), -1) << "the door's copy is closed";
  // The connection lasts as long as one descriptor still refers to it.
  ASSERT_EQ(write(bbsCopy, "still here", 10), 10);
  EXPECT_EQ(CallerReceives(), "still here");
  close(bbsCopy);
}

TEST_F(TelnetSocketTest, AHandleThatIsNoOpenStreamSocketIsACommPortError) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int datagrams[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagrams), 0);
  // Duplicating and closing gives a number that was valid a moment ago but is no longer open.
  const int closedFd = dup(pipeFds[0]);
  close(closedFd);
  // Each check in Open is reached: the pipe is no socket, the datagram socket is no stream, the
  // closed number and 2147483647 parse but are not open, and the other texts are no descriptor
  // number.
  for (const std::string& handle :
       {std::to_string(pipeFds[0]), std::to_string(datagrams[0]),
        std::to_string(closedFd), std::string(""), std::string("-1"), std::string("abc"),
        std::string(" 5"), std::string("5 "), std::string("99999999999999999999"),
        std::string("2147483647")}) {
    TelnetSocketChannel channel(handle);
    EXPECT_EQ(ErrorCodeOf([&] { channel.Open("COM1:"); }), error_code::kCommPortIo)
        << '"' << handle << '"';
    EXPECT_FALSE(channel.IsOpen());
  }
  // The refused descriptors are still open, because a failed Open does not take them over.
  for (int fd : {pipeFds[0], pipeFds[1], datagrams[0], datagrams[1]}) close(fd);
}

TEST(DescriptorOfHandleTest, TakesDecimalDigitsOnly) {
  EXPECT_EQ(DescriptorOfHandle("0"), 0);
  EXPECT_EQ(DescriptorOfHandle("7"), 7);
  // Leading zeros do not mean octal: "0012" is 12, not 10.
  EXPECT_EQ(DescriptorOfHandle("0012"), 12);
  for (const char* bad : {"", "-3", "+3", "3.0", "0x10", "1e3", "4294967296"}) {
    EXPECT_EQ(DescriptorOfHandle(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace sgpt
