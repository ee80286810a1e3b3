#include "platform/linux/line/host_line_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/linux/clock_posix.h"
#include "platform/linux/hang_up_posix.h"
#include "platform/pc/dos_error.h"
#include "testing/error_code_of.h"
#include "testing/fake_clock.h"
#include "testing/pseudo_terminal.h"

namespace sgpt {
namespace {

constexpr uint8_t kCtsAndCarrier = uart::kCts | uart::kCarrierDetect;

// A pseudo-terminal pair: the test holds the caller's end (the master) and
// the channel opens the other end by its path.
// The pair hangs up when the last descriptor of the door's end closes: the
// slave is kept open until the channel has opened its own (Release).
struct Pty : PseudoTerminalPair {
  void Release() { CloseSlave(); }
  void HangUp() { CloseMaster(); }
  // Everything the door's end has sent so far.
  std::string Received() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) break;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
};

// A line whose COM ports the host maps to `setting` (a device path, or
// "" for none) and whose handed-over connections are descriptors.
struct Line {
  explicit Line(std::string setting, LineOptions options = {})
      : setting(std::move(setting)),
        channel(
            clock, [this](int) { return this->setting.c_str(); }, std::move(options)),
        ports(channel) {}
  std::string setting;
  SystemClock clock;
  HostSerialChannel channel;
  HostIoPorts ports;
};

std::string Device(const std::string& path) { return path; }

TEST(HostLine, PseudoTerminalIsRawWithoutHangUpOnCloseAtTheOpenTextsSpeed) {
  Pty pty;
  Line line(Device(pty.path));
  line.channel.Open("COM1:38400,N,8,1,CS,DS,CD");
  termios t;
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t{B38400});
  EXPECT_EQ(t.c_cflag & (CLOCAL | HUPCL | CRTSCTS | CSTOPB | PARENB), tcflag_t{CLOCAL});
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
}

// A pseudo-terminal always carries 8 bits without parity, so the framing is
// checked on the settings themselves.
TEST(HostLine, FramingOfTheOpenText) {
  struct Case {
    const char* openText;
    tcflag_t expected;  // within CSIZE, PARENB, PARODD, CMSPAR, CSTOPB
  };
  const tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  for (const Case& c :
       {Case{"COM1:2400,E,7,1", CS7 | PARENB}, Case{"COM1:2400,N,8,1", CS8},
        Case{"COM1:2400,O,5,2", CS5 | PARENB | PARODD | CSTOPB},
        Case{"COM1:2400,M,6,1", CS6 | PARENB | PARODD | CMSPAR},
        Case{"COM1:2400,S,8,1", CS8 | PARENB | CMSPAR}}) {
    termios t{};
    t.c_cflag = CS8 | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS;
    ASSERT_TRUE(SetLineTermios(t, ParsePortSettings(c.openText)));
    EXPECT_EQ(t.c_cflag & mask, c.expected) << c.openText;
    EXPECT_EQ(t.c_cflag & (HUPCL | CRTSCTS | CLOCAL), tcflag_t{CLOCAL});
  }
  termios kept{};
  kept.c_cflag = CS7 | PARENB;
  ASSERT_TRUE(SetLineTermios(kept, ParsePortSettings("COM1:2400")));
  EXPECT_EQ(kept.c_cflag & mask, tcflag_t{CS7 | PARENB});  // left out: kept
}

TEST(HostLine, EmptySpeedKeepsTheDevicesSpeed) {
  Pty pty;
  termios t;
  tcgetattr(pty.slave, &t);
  cfsetspeed(&t, B4800);
  tcsetattr(pty.slave, TCSANOW, &t);
  Line line(Device(pty.path));
  line.channel.Open("COM1:,N,8,1,CS,DS,CD");
  tcgetattr(pty.slave, &t);
  EXPECT_EQ(cfgetospeed(&t), speed_t{B4800});
}

TEST(HostLine, BytesPassUnchangedBothWays) {
  Pty pty;
  Line line(Device(pty.path));
  line.channel.Open("COM1:2400,N,8,1,CS,DS,CD");
  pty.Release();
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  line.channel.Write(all + "\r\n");
  EXPECT_EQ(pty.Received(), all + "\r\n");

  EXPECT_FALSE(line.channel.HasInput());
  ASSERT_EQ(write(pty.master, "a\r\xFF", 3), 3);
  pollfd p{line.channel.WaitDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  std::string got;
  while (line.channel.HasInput()) got += line.channel.ReadByte();
  EXPECT_EQ(got, "a\r\xFF");
}

// On either port, and in that port's status register only.
TEST(HostLine, CallerHangingUpDropsCarrierAndLaterWritesAreNotErrors) {
  const struct {
    const char* openText;
    uint16_t status;
  } ports[] = {{"COM1:2400,N,8,1,CS,DS,CD", 0x3FE}, {"COM2:2400,N,8,1,CS,DS,CD", 0x2FE}};
  for (const auto& port : ports) {
    SCOPED_TRACE(port.openText);
    Pty pty;
    Line line(Device(pty.path));
    line.channel.Open(port.openText);
    pty.Release();
    EXPECT_EQ(line.ports.In(port.status), kCtsAndCarrier);
    pty.HangUp();
    // The door looks after every piece it sends: an answer stands for a few
    // milliseconds before the line is asked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(line.ports.In(port.status), uart::kCts);
    EXPECT_EQ(line.ports.In(port.status ^ 0x100), kCtsAndCarrier);  // the other port
    EXPECT_NO_THROW(line.channel.Write("after the hang-up"));
    EXPECT_FALSE(line.channel.HasInput());
  }
}

// A wait that watched the line and saw no hang-up is a look of its own: the
// hang-up that comes after it is seen by the first look a few milliseconds
// on, as after any other.
TEST(HostLine, AWaitThatSawNoHangUpAnswersTheNextLook) {
  FakeClock clock;
  Pty pty;
  HostSerialChannel channel(clock, [&](int) { return pty.path.c_str(); });
  HostIoPorts ports(channel);
  channel.Open("COM1:2400,N,8,1,CS,DS,CD");
  pty.Release();
  EXPECT_EQ(ports.In(0x3FE), kCtsAndCarrier);
  clock.Advance(std::chrono::milliseconds(10));
  channel.NoteNoHangUp();
  pty.HangUp();
  EXPECT_EQ(ports.In(0x3FE), kCtsAndCarrier);
  clock.Advance(std::chrono::milliseconds(10));
  EXPECT_EQ(ports.In(0x3FE), uart::kCts);
}

TEST(HostLine, ClosedSocketIsAHangUpSeenByReadOrByTheStatusRegister) {
  for (bool byRead : {false, true}) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Line line("");
    line.channel.OpenHandedOver(
        "COM1:", HandedOverLine{HandedOverLine::Kind::kSerial, std::to_string(pair[0])});
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    close(pair[1]);
    if (byRead) {
      ASSERT_TRUE(line.channel.HasInput());
      EXPECT_EQ(line.channel.ReadByte(), 'x');
      EXPECT_FALSE(line.channel.HasInput());
    } else {
      EXPECT_NO_THROW(line.channel.Write("to no one"));  // EPIPE, not SIGPIPE
    }
    EXPECT_EQ(line.ports.In(0x3FE), uart::kCts) << byRead;
  }
}

TEST(HostLine, LinesWithoutModemSignalsIgnoreDtrAndKeepAnsweringAfterClose) {
  Pty pty;
  Line line(Device(pty.path));
  EXPECT_EQ(line.ports.In(0x2FE), kCtsAndCarrier);  // not opened yet
  line.channel.Open("COM2:2400,N,8,1,CS,DS,CD");
  line.ports.Out(0x2FC, 0x0A);
  line.channel.Close();
  EXPECT_FALSE(line.channel.IsOpen());
  EXPECT_EQ(line.ports.In(0x2FC), 0x0A);
  line.ports.Out(0x2FC, line.ports.In(0x2FC) | uart::kDtr);
  EXPECT_EQ(line.ports.In(0x2FC), 0x0B);
  EXPECT_EQ(line.ports.In(0x2FE), kCtsAndCarrier);
}

TEST(HostLine, ModemLinesMapOntoTheUartBits) {
  EXPECT_EQ(ModemStatusBits(TIOCM_CTS | TIOCM_CAR | TIOCM_DSR | TIOCM_RNG),
            kCtsAndCarrier);
  EXPECT_EQ(ModemStatusBits(TIOCM_CAR), uart::kCarrierDetect);
  EXPECT_EQ(ModemStatusBits(TIOCM_DSR), 0);
  EXPECT_EQ(ModemControlBits(TIOCM_DTR | TIOCM_RTS | TIOCM_CTS), 0x03);
  EXPECT_EQ(ModemControlBits(TIOCM_RTS), 0x02);
}

TEST(HostLine, OpenFailuresCarryTheirCodes) {
  Pty pty;
  struct Case {
    std::string target;
    const char* openText;
    int code;
  };
  const Case cases[] = {
      {Device("/nonexistent/ttyS0"), "COM1:2400,N,8,1,CS,DS,CD", error_code::kCommPortIo},
      {Device(pty.path), "COM3:2400,N,8,1,CS,DS,CD", error_code::kBadFileName},
      {Device(pty.path), "COM1:14400,N,8,1,CS,DS,CD", error_code::kBadFileName},
      {Device(pty.path), "COM1:2400,N,8,1,CS,DS,CD,LF", error_code::kBadFileName},
  };
  for (const Case& c : cases) {
    Line line(c.target);
    EXPECT_EQ(ErrorCodeOf([&] { line.channel.Open(c.openText); }), c.code) << c.openText;
    EXPECT_FALSE(line.channel.IsOpen());
  }
}

TEST(HostLine, WriteFailureOtherThanAHangUpIsACommPortError) {
  Line line(Device("/dev/full"));
  line.channel.Open("COM1:");
  EXPECT_EQ(ErrorCodeOf([&] { line.channel.Write("x"); }), error_code::kCommPortIo);
}

// A caller who stops reading must not hold the door in a write: the line
// holds what the device cannot take and sends it on as room comes.
TEST(HostLine, WriteToACallerWhoStoppedReadingHoldsTheRest) {
  Pty pty;
  Line line(Device(pty.path));
  line.channel.Open("COM1:2400,N,8,1,CS,DS,CD");
  pty.Release();
  // Far more than a pseudo-terminal buffers; the caller reads none of it yet.
  const std::string bytes = std::string(1 << 20, 'x') + "end";
  const auto start = std::chrono::steady_clock::now();
  line.channel.Write(bytes);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  size_t held = line.channel.SendHeld();
  EXPECT_GT(held, 0u);
  ASSERT_GE(line.channel.SendDescriptor(), 0);
  std::string received;
  char buffer[65536];
  while (held > 0) {
    pollfd p{line.channel.SendDescriptor(), POLLOUT, 0};
    if (poll(&p, 1, 0) == 0) {
      const ssize_t n = read(pty.master, buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      received.append(buffer, static_cast<size_t>(n));
    }
    held = line.channel.SendHeld();
  }
  received += pty.Received();
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received.ends_with("xend"));
  // What a caller who hangs up never took is dropped.
  line.channel.Write(std::string(1 << 20, 'y'));
  EXPECT_GT(line.channel.SendHeld(), 0u);
  pty.HangUp();
  EXPECT_EQ(line.ports.In(0x3FE), uart::kCts);
  EXPECT_EQ(line.channel.SendHeld(), 0u);
}

TEST(HostLine, HandedOverSerialDescriptorUnlessTheHostMapsThePort) {
  Pty mapped, handed;
  const int fd = open(handed.path.c_str(), O_RDWR | O_NOCTTY);
  const HandedOverLine serial{HandedOverLine::Kind::kSerial, std::to_string(fd)};
  {
    Line line(mapped.path);  // SGPT_COM1 set: the host's mapping wins
    line.channel.OpenHandedOver("COM1:", serial);
    line.channel.Write("m");
    EXPECT_EQ(mapped.Received(), "m");
  }
  Line line("");
  line.channel.OpenHandedOver("COM1:2400,N,8,1,CS,DS,CD", serial);
  line.channel.Write("h");
  EXPECT_EQ(handed.Received(), "h");
  const int bbsCopy = dup(fd);  // shares the description, as the BBS's does
  const int bbsFlags = fcntl(bbsCopy, F_GETFL);
  // The door reads with nothing waiting and writes without changing the
  // description the BBS shares: it stays blocking.
  EXPECT_FALSE(line.channel.HasInput());
  line.channel.Write("i");
  EXPECT_EQ(handed.Received(), "i");
  EXPECT_EQ(fcntl(bbsCopy, F_GETFL), bbsFlags);
  EXPECT_EQ(bbsFlags & O_NONBLOCK, 0);
  line.channel.Close();
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // taken over and closed with the line
  EXPECT_EQ(fcntl(bbsCopy, F_GETFL), bbsFlags);
  close(bbsCopy);
  for (const char* handle : {"", "x", "99999", "-0"}) {
    EXPECT_EQ(ErrorCodeOf([&] {
                line.channel.OpenHandedOver(
                    "COM1:", HandedOverLine{HandedOverLine::Kind::kSerial, handle});
              }),
              error_code::kCommPortIo)
        << handle;
  }
}

// A descriptor that cannot be opened again as a description of the door's
// own (a pseudo-terminal's master would open as a new pseudo-terminal) stays
// blocking and shared: it is polled before each read and each write.
TEST(HostLine, AHandedOverDescriptorThatCannotBeReopenedIsPolled) {
  PseudoTerminalPair pty;
  const int master = pty.master, slave = pty.slave;
  ASSERT_GE(master, 0);
  ASSERT_GE(slave, 0);
  termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  const int handed = dup(master);
  const int bbsFlags = fcntl(master, F_GETFL);
  Line line("");
  line.channel.OpenHandedOver("COM1:",
                              {HandedOverLine::Kind::kSerial, std::to_string(handed)});
  EXPECT_FALSE(line.channel.HasInput());  // nothing waiting: no blocking read
  const std::string bytes(5000, 'p');
  line.channel.Write(bytes);
  std::string received;
  char buffer[4096];
  while (received.size() < bytes.size()) {
    pollfd p{slave, POLLIN, 0};
    line.channel.SendHeld();
    if (poll(&p, 1, 1000) <= 0) break;
    const ssize_t n = read(slave, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(received, bytes);
  ASSERT_EQ(write(slave, "k", 1), 1);
  pollfd p{master, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  ASSERT_TRUE(line.channel.HasInput());
  EXPECT_EQ(line.channel.ReadByte(), 'k');
  EXPECT_EQ(fcntl(master, F_GETFL), bbsFlags);
  line.channel.Close();
  EXPECT_EQ(fcntl(master, F_GETFL), bbsFlags);
}

// A stale drop file can name a descriptor number the BBS passed on no longer,
// which the door itself has opened since (its hang-up signal's, say): that
// one is no caller's line, to read from or to close.
TEST(HostLine, AHandleNamingOneOfTheDoorsOwnDescriptorsIsRefused) {
  SystemClock clock;
  SignalFdHangUp hangUp(clock);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  const struct {
    HandedOverLine::Kind kind;
    int fd;
  } cases[] = {{HandedOverLine::Kind::kSerial, hangUp.WaitDescriptor()},
               {HandedOverLine::Kind::kTelnet, sockets[0]}};
  for (const auto& c : cases) {
    Line line("");
    EXPECT_EQ(ErrorCodeOf([&] {
                line.channel.OpenHandedOver("COM1:", {c.kind, std::to_string(c.fd)});
              }),
              error_code::kCommPortIo)
        << c.fd;
    EXPECT_FALSE(line.channel.IsOpen());
    EXPECT_NE(fcntl(c.fd, F_GETFD), -1) << "closed by the door";
  }
  close(sockets[0]);
  close(sockets[1]);
}

// A BBS that listens on the loopback for its door's connection.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    close(fd_);
    if (accepted_ >= 0) close(accepted_);
  }
  // "tcp:HOST:PORT"; listening only after Listen(), refusing before.
  std::string Setting(std::string_view host = "127.0.0.1") const {
    return "tcp:" + std::string(host) + ":" + std::to_string(port_);
  }
  void Listen() { EXPECT_EQ(listen(fd_, 1), 0); }
  int Accept() { return accepted_ = accept(fd_, nullptr, nullptr); }

 private:
  int fd_ = -1;
  int accepted_ = -1;
  int port_ = 0;
};

TEST(HostLine, ConnectsToTheBoardAndCarriesPlainBytes) {
  Listener board;
  board.Listen();
  // The door's --line decides over the host's setting for the port.
  Line line("/nonexistent/ttyS0", {.line = board.Setting()});
  line.channel.Open("COM1:38400,N,8,1,CS,DS,CD");
  const int bbs = board.Accept();
  ASSERT_GE(bbs, 0);
  EXPECT_FALSE(line.channel.StandardIoIsCallers());
  line.channel.Write("\x1B[1;37;40m\xFF\xDB\r\n");
  char got[32] = {};
  pollfd p{bbs, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_EQ(std::string(got, read(bbs, got, sizeof got)), "\x1B[1;37;40m\xFF\xDB\r\n")
      << "one 255 for one 255: no telnet on this connection";
  ASSERT_EQ(write(bbs, "\xFF\xFD\x01y\r", 5), 5);
  pollfd in{line.channel.WaitDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&in, 1, 2000), 1);
  std::string typed;
  while (line.channel.HasInput()) typed += line.channel.ReadByte();
  EXPECT_EQ(typed, "\xFF\xFD\x01y\r");
  EXPECT_EQ(line.ports.In(0x3FE), kCtsAndCarrier);
  shutdown(bbs, SHUT_RDWR);
  // An answer stands for a few milliseconds before the line is asked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(line.ports.In(0x3FE), uart::kCts) << "the board closing is a lost carrier";
}

TEST(HostLine, LocalhostIsTheLoopback) {
  Listener board;
  board.Listen();
  Line line(board.Setting("localhost"));
  line.channel.Open("COM1:");
  EXPECT_GE(board.Accept(), 0);
}

TEST(HostLine, ConnectFailuresCarryTheirCodes) {
  Listener refusing;  // bound, never listening: connections are refused
  struct Case {
    std::string setting;
    int code;
  };
  const Case cases[] = {
      {refusing.Setting(), error_code::kCommPortIo},
      // No name service: a name other than localhost is no address.
      {"tcp:bbs.example:23", error_code::kCommPortIo},
      {"tcp:", error_code::kBadFileName},
      {"tcp:127.0.0.1", error_code::kBadFileName},
      {"tcp::23", error_code::kBadFileName},
      {"tcp:127.0.0.1:0", error_code::kBadFileName},
      {"tcp:127.0.0.1:65536", error_code::kBadFileName},
      {"tcp:127.0.0.1:23x", error_code::kBadFileName},
  };
  for (const Case& c : cases) {
    Line line(c.setting);
    EXPECT_EQ(ErrorCodeOf([&] { line.channel.Open("COM2:2400,N,8,1,CS,DS,CD"); }), c.code)
        << c.setting;
    EXPECT_FALSE(line.channel.IsOpen());
  }
}

TEST(HostLine, BiosWordReadsCom2Base) {
  MemoryBiosDataArea bios;
  EXPECT_EQ(bios.Read(0x02), 0xF8);
  EXPECT_EQ(bios.Read(0x03), 0x02);
}

TEST(SignalFdHangUp, SighupAndSigtermAreRaisedAsDataNotDeath) {
  for (int signal : {SIGHUP, SIGTERM}) {
    SystemClock clock;
    SignalFdHangUp hangUp(clock);
    EXPECT_FALSE(hangUp.Raised());
    ASSERT_EQ(kill(getpid(), signal), 0);
    pollfd p{hangUp.WaitDescriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 2000), 1);
    usleep(3000);  // the descriptor is looked at once every 2 ms
    EXPECT_TRUE(hangUp.Raised());
    EXPECT_TRUE(hangUp.Raised());
  }
}

// The door's wait polls the descriptor; when it found it readable, the door
// must not have to wait out the 2 ms between looks.
TEST(SignalFdHangUp, AWaitThatSawTheSignalLetsTheNextLookSeeIt) {
  SystemClock clock;
  SignalFdHangUp hangUp(clock);
  EXPECT_FALSE(hangUp.Raised());
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  pollfd p{hangUp.WaitDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 2000), 1);
  hangUp.NoteInputReady();
  EXPECT_TRUE(hangUp.Raised());
}

// A wait that watched the descriptor and found it quiet was a look: the next
// look is due 2 ms after the wait, as after any other.
TEST(SignalFdHangUp, AQuietWaitCountsAsALook) {
  FakeClock clock;
  SignalFdHangUp hangUp(clock);
  clock.Advance(std::chrono::milliseconds(5));
  hangUp.NoteQuiet();
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  pollfd p{hangUp.WaitDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  clock.Advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(hangUp.Raised());
  clock.Advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(hangUp.Raised());
}

// The signals belong to the door only while it runs: afterwards the mask is
// as it was, and a second hang-up that came meanwhile does not end the
// process when the mask is given back.
TEST(SignalFdHangUp, GoingAwayGivesTheSignalMaskBack) {
  sigset_t before;
  sigprocmask(SIG_BLOCK, nullptr, &before);
  {
    SystemClock clock;
    SignalFdHangUp hangUp(clock);
    ASSERT_EQ(kill(getpid(), SIGHUP), 0);
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    pollfd p{hangUp.WaitDescriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_TRUE(hangUp.Raised());  // takes one; the other is still pending
  }
  sigset_t after;
  sigprocmask(SIG_BLOCK, nullptr, &after);
  for (int signal : {SIGHUP, SIGTERM}) {
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
  }
}

// A program that ends with the object keeps the signals blocked: a hang-up
// that comes after the last look ends nothing before the program's status.
TEST(SignalFdHangUp, KeptBlockedToTheEndALateHangUpEndsNothing) {
  for (bool kept : {true, false}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGTERM's own action, whatever an earlier test of this process left:
      // curses installs a handler of its own when it opens a terminal and
      // never takes it away.
      signal(SIGTERM, SIG_DFL);
      {
        SystemClock clock;
        SignalFdHangUp hangUp(clock);
        if (kept) hangUp.KeepBlockedToTheEnd();
      }
      kill(getpid(), SIGTERM);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (kept) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
  }
}

// Blocked signals that no descriptor reports would never be seen: without
// its descriptor the host's hang-up must still end the door.
TEST(SignalFdHangUp, WithoutADescriptorTheSignalsAreLeftUnblocked) {
  SystemClock clock;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The sanitizer's type check of the object needs descriptors of its own
    // the first time it meets the type.
    { SignalFdHangUp first(clock); }
    sigset_t hangUps;
    sigemptyset(&hangUps);
    sigaddset(&hangUps, SIGHUP);
    sigaddset(&hangUps, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &hangUps, nullptr);
    // No descriptor can be made from here on.
    const int lowestFree = dup(0);
    close(lowestFree);
    const rlimit none{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    setrlimit(RLIMIT_NOFILE, &none);
    SystemClock clock;
    SignalFdHangUp hangUp(clock);
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    const bool blocked = sigismember(&now, SIGHUP) || sigismember(&now, SIGTERM);
    _exit(hangUp.WaitDescriptor() < 0 && !blocked ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sgpt
