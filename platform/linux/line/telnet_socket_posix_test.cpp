// The host line on connections a BBS hands over: a telnet socket or a serial
// descriptor named by a drop file, and the host's mapping over them.
#include "platform/linux/line/telnet_socket_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/linux/clock_posix.h"
#include "platform/linux/line/host_line_posix.h"
#include "platform/pc/dos_error.h"
#include "testing/error_code_of.h"
#include "testing/pseudo_terminal.h"

namespace sgpt {
namespace {

using Kind = HandedOverLine::Kind;

// The door's opening on a telnet socket: WILL ECHO, WILL SUPPRESS-GO-AHEAD,
// DO SUPPRESS-GO-AHEAD.
const std::string kCharacterMode = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03";

// A host line whose COM ports are mapped as the environment would map them
// with SGPT_COM0 and SGPT_COM1 set to these values (nullptr: unset). Unless
// `options` ask the terminal type, the host's settings name the caller's
// terminal, so that a telnet caller is asked only for character mode.
struct Line {
  explicit Line(const char* com1 = nullptr, const char* com0 = nullptr,
                LineOptions options = {.askTerminalType = false})
      : channel(
            clock,
            [com0, com1](int port) {
              return port == 0 ? com0 : port == 1 ? com1 : nullptr;
            },
            std::move(options)),
        ports(channel) {}
  SystemClock clock;
  HostSerialChannel channel;
  HostIoPorts ports;
};

// The door's standard input and output on pipes for the life of the object;
// the test writes what the door reads and reads what it writes.
class StandardIoOnPipes {
 public:
  StandardIoOnPipes() {
    EXPECT_EQ(pipe(in_), 0);
    EXPECT_EQ(pipe(out_), 0);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(in_[0], STDIN_FILENO);
    dup2(out_[1], STDOUT_FILENO);
  }
  ~StandardIoOnPipes() {
    Restore();
    for (int fd : {in_[0], in_[1], out_[0], out_[1]}) close(fd);
  }
  // Standard input and output as they were; what was written stays readable.
  void Restore() {
    if (savedIn_ < 0) return;
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
    savedIn_ = savedOut_ = -1;
  }
  std::string Written() {
    char got[64] = {};
    pollfd p{out_[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return "";
    return std::string(got, static_cast<size_t>(read(out_[0], got, sizeof got)));
  }

 private:
  int in_[2] = {-1, -1};
  int out_[2] = {-1, -1};
  int savedIn_ = -1;
  int savedOut_ = -1;
};

// A connected pair of stream sockets: the BBS's end, which it hands to the
// door, and the caller's client.
class HandedOverTest : public ::testing::Test {
 protected:
  HandedOverTest() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    bbs_ = fds[0];
    caller_ = fds[1];
  }
  ~HandedOverTest() override {
    for (int fd : {bbs_, caller_}) {
      if (fd >= 0) close(fd);
    }
  }
  // The door's copy of the BBS's descriptor, as a door inherits it.
  HandedOverLine Telnet() { return {Kind::kTelnet, std::to_string(dup(bbs_))}; }

  void CallerSends(const std::string& bytes) {
    ASSERT_EQ(write(caller_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  std::string CallerReceives() {
    std::string got;
    char buffer[4096];
    pollfd p{caller_, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(caller_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  static std::string DoorReads(SerialChannel& channel) {
    pollfd p{channel.WaitDescriptor(), POLLIN, 0};
    if (!channel.HasInput()) poll(&p, 1, 1000);
    std::string got;
    while (channel.HasInput()) got += channel.ReadByte();
    return got;
  }

  int bbs_ = -1;
  int caller_ = -1;
};

TEST_F(HandedOverTest, SpeaksTelnetOnTheSocket) {
  Line line;
  const HandedOverLine telnet = Telnet();
  line.channel.OpenHandedOver("COM1:38400,N,8,1,CS,DS,CD", telnet);
  ASSERT_TRUE(line.channel.IsOpen());
  const int fd = std::stoi(telnet.handle);
  EXPECT_EQ(line.channel.WaitDescriptor(), fd);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);

  // Character mode offered first: the door echoes, no go-ahead either way.
  // The offer waits for the door's first bytes and goes in their write: a
  // second write would wait for the client's acknowledgement of the first.
  EXPECT_EQ(CallerReceives(), "");
  line.channel.Write("\x1B[1;37;40m\xFF\xDB\r\n");
  EXPECT_EQ(CallerReceives(), kCharacterMode + "\x1B[1;37;40m\xFF\xFF\xDB\r\n");

  // The client's agreement to the door's own offer is not answered.
  CallerSends("\xFF\xFD\x01\xFF\xFB\x1FY\r");
  EXPECT_EQ(DoorReads(line.channel), "Y\r");
  EXPECT_EQ(CallerReceives(), "\xFF\xFE\x1F");
  CallerSends(std::string(1, '\0') + "n\xFF\xFF");
  EXPECT_EQ(DoorReads(line.channel), "n\xFF");
  CallerSends("\xFF\xFB\x18");  // a negotiation alone is no input
  EXPECT_EQ(DoorReads(line.channel), "");
  EXPECT_EQ(CallerReceives(), "\xFF\xFE\x18");
  EXPECT_EQ(line.ports.In(0x3FE), uart::kCts | uart::kCarrierDetect);
}

// The client plays its side on a thread of its own while the door opens the
// line: it waits for the door's question and answers it (or not at all).
TEST_F(HandedOverTest, TheClientsTerminalTypeIsAskedAtTheOpening) {
  const std::string ttypeSend = "\xFF\xFA\x18\x01\xFF\xF0";
  const std::string will = "\xFF\xFB\x18", wont = "\xFF\xFC\x18";
  struct Case {
    const char* what;
    std::string answer;        // empty: the client says nothing
    const char* terminalType;  // the name the line then holds
    std::string typed;         // what the door then reads
  } cases[] = {
      {"answered",
       will + "\xFF\xFA\x18" + std::string(1, '\0') + "XTERM-256COLOR\xFF\xF0" + "a",
       "XTERM-256COLOR", "a"},
      {"refused", wont + "b", "", "b"},
      {"silent", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string heard;
    std::thread client([&] {
      pollfd p{caller_, POLLIN, 0};
      char buffer[256];
      while (heard.find(ttypeSend) == std::string::npos && poll(&p, 1, 2000) > 0) {
        const ssize_t n = read(caller_, buffer, sizeof buffer);
        if (n <= 0) break;
        heard.append(buffer, static_cast<size_t>(n));
      }
      if (!c.answer.empty()) CallerSends(c.answer);
    });
    Line line(nullptr, nullptr, {.askTerminalType = true});
    line.channel.OpenHandedOver("COM1:", Telnet());
    EXPECT_FALSE(line.channel.TerminalHint().settled);
    // The opening waits for the door's first bytes, or for SendHeld as here;
    // the door then waits for the answer as long as it likes.
    line.channel.SendHeld();
    for (int look = 0; look < 40 && !line.channel.TerminalHint().settled; ++look) {
      pollfd input{line.channel.WaitDescriptor(), POLLIN, 0};
      poll(&input, 1, 50);
      line.channel.HasInput();
    }
    client.join();
    EXPECT_EQ(heard, kCharacterMode + "\xFF\xFD\x18" + ttypeSend);
    const bool settled = !c.answer.empty();
    EXPECT_EQ(line.channel.TerminalHint(),
              (CallerTerminalHint{CallerTerminalHint::Source::kTelnet, c.terminalType,
                                  settled}));
    EXPECT_EQ(DoorReads(line.channel), c.typed);
    line.channel.Close();
  }
}

TEST_F(HandedOverTest, InputBehindManyCommandsIsThereAtOnce) {
  Line line;
  line.channel.OpenHandedOver("COM1:", Telnet());
  std::string nops;
  for (int i = 0; i < 3000; ++i) nops += "\xFF\xF1";
  CallerSends(nops + "x");
  EXPECT_EQ(DoorReads(line.channel), "x");
}

TEST_F(HandedOverTest, ACallerWhoClosesIsCarrierLoss) {
  // As HostLine has it for the door: a write to a gone caller fails, it does
  // not end the process.
  signal(SIGPIPE, SIG_IGN);
  Line line;
  line.channel.OpenHandedOver("COM1:", Telnet());
  close(caller_);
  caller_ = -1;
  // Writing to a closed connection is no error.
  EXPECT_EQ(ErrorCodeOf([&] { line.channel.Write(std::string(200000, 'x')); }), 0);
  EXPECT_EQ(line.ports.In(0x3FE), uart::kCts);
  EXPECT_FALSE(line.channel.HasInput());
}

TEST_F(HandedOverTest, ClosingLeavesTheBbsCopyOpenAndAsTheBbsSetIt) {
  const int flags = fcntl(bbs_, F_GETFL);
  ASSERT_FALSE(flags & O_NONBLOCK);
  const HandedOverLine telnet = Telnet();
  const int fd = std::stoi(telnet.handle);
  {
    Line line;
    line.channel.OpenHandedOver("COM1:", telnet);
    // The socket stays blocking; a read with nothing waiting returns at once.
    EXPECT_FALSE(line.channel.HasInput());
    line.channel.Write("x");
    EXPECT_EQ(CallerReceives(), kCharacterMode + "x");
    EXPECT_EQ(fcntl(bbs_, F_GETFL), flags) << "changed while the door has it";
    line.channel.Close();
    EXPECT_FALSE(line.channel.IsOpen());
    EXPECT_EQ(ErrorCodeOf([&] { line.channel.Write("x"); }), error_code::kCommPortIo);
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the door's copy is closed";
  EXPECT_EQ(fcntl(bbs_, F_GETFL), flags);
  ASSERT_EQ(write(bbs_, "still here", 10), 10);
  EXPECT_EQ(CallerReceives(), "still here");
}

TEST_F(HandedOverTest, AHandleThatIsNoOpenStreamSocketIsACommPortError) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int datagrams[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagrams), 0);
  const int closedFd = dup(pipeFds[0]);
  close(closedFd);
  for (const std::string& handle :
       {std::to_string(pipeFds[0]), std::to_string(datagrams[0]),
        std::to_string(closedFd), std::string(""), std::string("-"), std::string("-0"),
        std::string("abc"), std::string(" 5"), std::string("5 "),
        std::string("99999999999999999999"), std::string("2147483647")}) {
    Line line;
    EXPECT_EQ(ErrorCodeOf([&] {
                line.channel.OpenHandedOver("COM1:", {Kind::kTelnet, handle});
              }),
              error_code::kCommPortIo)
        << '"' << handle << '"';
    EXPECT_FALSE(line.channel.IsOpen());
  }
  // A serial descriptor must be open; it need be no socket.
  Line line;
  EXPECT_EQ(
      ErrorCodeOf([&] {
        line.channel.OpenHandedOver("COM1:", {Kind::kSerial, std::to_string(closedFd)});
      }),
      error_code::kCommPortIo);
  for (int fd : {pipeFds[0], pipeFds[1], datagrams[0], datagrams[1]}) close(fd);
}

TEST_F(HandedOverTest, ASerialDescriptorIsUsedAsADeviceIsAndGetsItsSettingsBack) {
  PseudoTerminalPair pty;
  const int master = pty.master, slave = pty.slave;
  ASSERT_GE(master, 0);
  termios before;
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    Line line;
    line.channel.OpenHandedOver("COM1:2400,N,8,1,CS,DS,CD",
                                {Kind::kSerial, std::to_string(dup(slave))});
    termios during;
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & ICANON);
    EXPECT_EQ(cfgetospeed(&during), speed_t{B2400});
    line.channel.Write("\xFF\r\n");  // no telnet on a serial line
    char got[8] = {};
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_EQ(std::string(got, read(master, got, sizeof got)), "\xFF\r\n");
    line.channel.Close();
  }
  termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON);
}

TEST_F(HandedOverTest, TheHostsSettingDecidesOverTheHandle) {
  StandardIoOnPipes standardIo;
  {
    Line line("-");
    line.channel.OpenHandedOver("COM1:", Telnet());
    line.channel.Write("\xFF");
    line.channel.Close();
  }
  standardIo.Restore();
  EXPECT_EQ(standardIo.Written(), "\xFF") << "on standard output, no telnet";
  EXPECT_EQ(CallerReceives(), "");
}

// A board that runs its doors on standard I/O writes -1 for the handle,
// whatever its comm type says.
TEST_F(HandedOverTest, ANegativeHandleIsTheCallerOnStandardIo) {
  for (Kind kind : {Kind::kSerial, Kind::kTelnet}) {
    for (const char* handle : {"-1", "-12", "-99999999999999999999"}) {
      SCOPED_TRACE(handle);
      StandardIoOnPipes standardIo;
      {
        Line line;
        EXPECT_FALSE(line.channel.StandardIoIsCallers());
        line.channel.OpenHandedOver("COM1:", {kind, handle});
        EXPECT_TRUE(line.channel.StandardIoIsCallers());
        line.channel.Write("\xFF");
        line.channel.Close();
      }
      standardIo.Restore();
      EXPECT_EQ(standardIo.Written(), "\xFF") << "plain bytes, no telnet";
    }
  }
}

TEST_F(HandedOverTest, WithoutTelnetOnSocketsTheSocketCarriesPlainBytes) {
  Line line(nullptr, nullptr, LineOptions{.telnetOnSockets = false});
  line.channel.OpenHandedOver("COM1:", Telnet());
  line.channel.Write("\xFF\xDB\r\n");
  EXPECT_EQ(CallerReceives(), "\xFF\xDB\r\n");
  CallerSends("\xFF\xFD\x01Y\r");
  EXPECT_EQ(DoorReads(line.channel), "\xFF\xFD\x01Y\r");
  EXPECT_EQ(CallerReceives(), "") << "no answer to what is no negotiation";
}

TEST(HostLineCom0, SgptCom0DashOrConnectOrTheDoorsLineServesCom0) {
  EXPECT_FALSE(Line().channel.ServesCom0());
  EXPECT_FALSE(Line(nullptr, "").channel.ServesCom0());
  EXPECT_FALSE(Line(nullptr, "/dev/ttyS0").channel.ServesCom0());
  EXPECT_FALSE(Line("-").channel.ServesCom0());
  EXPECT_TRUE(Line(nullptr, "-").channel.ServesCom0());
  EXPECT_TRUE(Line(nullptr, "tcp:127.0.0.1:2323").channel.ServesCom0());
  EXPECT_TRUE(Line(nullptr, nullptr, {.line = "/dev/ttyS0"}).channel.ServesCom0());

  Line unserved;
  EXPECT_EQ(ErrorCodeOf([&] { unserved.channel.Open("COM0:2400,N,8,1,CS,DS,CD"); }),
            error_code::kBadFileName);
  Line served(nullptr, "-");
  EXPECT_EQ(ErrorCodeOf([&] { served.channel.Open("COM0:2400,X"); }),
            error_code::kBadFileName);
}

TEST(DescriptorOfHandleTest, ANegativeNumberNamesNoDescriptor) {
  for (const char* none : {"-1", "-7", "-0012", "-99999999999999999999"}) {
    EXPECT_TRUE(NamesNoDescriptor(none)) << none;
  }
  for (const char* some : {"", "-", "-0", "--1", "1", "- 1", "-1 ", "-x"}) {
    EXPECT_FALSE(NamesNoDescriptor(some)) << some;
  }
}

TEST(DescriptorOfHandleTest, TakesDecimalDigitsOnly) {
  EXPECT_EQ(DescriptorOfHandle("0"), 0);
  EXPECT_EQ(DescriptorOfHandle("7"), 7);
  EXPECT_EQ(DescriptorOfHandle("0012"), 12);
  for (const char* bad : {"", "-3", "+3", "3.0", "0x10", "1e3", "4294967296"}) {
    EXPECT_EQ(DescriptorOfHandle(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace sgpt
