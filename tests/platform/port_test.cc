// The caller's channels over socket pairs and ptys, the memory channel and the input wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/lock.h"
#include "platform/port.h"
#include "platform/read_waiting.h"
#include "platform/scratch_dir.h"
#include "platform/wait.h"

namespace {

// A literal with NUL bytes in it, all of it.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// Everything the port hands out until nothing is waiting.
std::string Drain(Port& port) {
  std::string out;
  for (int c = port.GetChar(); c != 0; c = port.GetChar()) out.push_back(static_cast<char>(c));
  return out;
}

void WriteAll(int fd, const std::string& s) {
  ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

// A port on the descriptor `fd`, not opened yet.
std::unique_ptr<Port> DescriptorPortOn(int fd, bool telnet = false) {
  PortChoice choice;
  choice.kind = PortChoice::Kind::kDescriptor;
  choice.fd = fd;
  choice.telnet = telnet;
  return MakePort(choice);
}

class SocketPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHangupSignal();
    ClearHangupSignal();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
  }
  void TearDown() override {
    port_.reset();
    if (fds_[0] >= 0) close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
    ClearHangupSignal();
  }
  void OpenPort(bool telnet) {
    port_ = DescriptorPortOn(fds_[0], telnet);
    ASSERT_TRUE(port_->Open());
  }
  void ClosePeer() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};  // [0] the door's end, [1] the caller's
  std::unique_ptr<Port> port_;
};

TEST_F(SocketPortTest, BytesBothWaysAndNulDropped) {
  OpenPort(false);
  EXPECT_FALSE(port_->CharsWaiting());
  EXPECT_EQ(port_->GetChar(), 0);
  WriteAll(fds_[1], Bytes("hi\0\xff"));
  EXPECT_TRUE(port_->CharsWaiting());
  EXPECT_EQ(Drain(*port_), "hi\xff");
  port_->Send("\x1b[1;1fhello\xff");
  port_->Flush();
  EXPECT_EQ(ReadWaiting(fds_[1]), "\x1b[1;1fhello\xff");
  EXPECT_FALSE(port_->CarrierLost());
  EXPECT_EQ(port_->WaitFd(), fds_[0]);
}

TEST_F(SocketPortTest, CarrierLostWhenThePeerClosesAfterWhatItTyped) {
  OpenPort(false);
  WriteAll(fds_[1], "ab");
  ClosePeer();
  EXPECT_FALSE(port_->CarrierLost());  // what came before the hang-up is still handed out
  EXPECT_EQ(Drain(*port_), "ab");
  EXPECT_TRUE(port_->CarrierLost());
  port_->Send("nobody there");  // no SIGPIPE, no hang
  EXPECT_TRUE(port_->CarrierLost());
}

TEST_F(SocketPortTest, FlushInputDiscardsWhatArrived) {
  OpenPort(false);
  WriteAll(fds_[1], "old typing");
  port_->FlushInput();
  EXPECT_FALSE(port_->CharsWaiting());
  WriteAll(fds_[1], "n");
  EXPECT_EQ(port_->GetChar(), 'n');
}

TEST_F(SocketPortTest, SendDeliversEverythingThroughAFullLine) {
  OpenPort(false);
  fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK);  // writes meet EAGAIN
  std::string big;
  for (int i = 0; i < 1 << 20; ++i) big.push_back(static_cast<char>('a' + i % 26));
  std::string got;
  std::thread reader([&] {
    char buf[8192];
    while (got.size() < big.size()) {
      const ssize_t n = read(fds_[1], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  });
  port_->Send(big);
  reader.join();
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
}

TEST_F(SocketPortTest, SendStopsWhenTheCallerGoesMidway) {
  OpenPort(false);
  fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ClosePeer();
  });
  port_->Send(std::string(8 << 20, 'x'));  // far more than the socket holds
  closer.join();
  EXPECT_TRUE(port_->CarrierLost());
}

// A caller who reads nothing: the write waits on the clock (the fake one here, which jumps a
// second per wait), never in the kernel, and its check is told how long nothing was taken, so
// the session can end it; once the output is dropped, nothing waits again.
TEST_F(SocketPortTest, AWriteToACallerWhoReadsNothingWaitsOnTheClockWithItsCheck) {
  FakeClock clock;
  SetClock(&clock);
  const int small = 4096;
  setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  OpenPort(false);  // a blocking descriptor, as a host hands it over
  struct GiveUp {};
  std::vector<int64_t> stalled;
  SetSendWaitCheck([&](int64_t ms) {
    stalled.push_back(ms);
    if (ms > 240000) throw GiveUp{};
  });
  const int64_t start = clock.MonotonicMs();
  EXPECT_THROW(port_->Send(std::string(1 << 20, 'x')), GiveUp);
  SetSendWaitCheck(nullptr);
  ASSERT_GE(stalled.size(), 2u);
  EXPECT_EQ(stalled.front(), 1000);  // one check a second
  EXPECT_LE(clock.MonotonicMs() - start, 242000);
  EXPECT_FALSE(port_->CarrierLost());  // the line itself is still up
  port_->DropOutput();
  port_->Send(std::string(1 << 20, 'y'));
  port_->Flush();
  port_->Close();  // returns: nothing is left to write
  EXPECT_EQ(fcntl(fds_[0], F_GETFL) & O_NONBLOCK, 0);  // the host's descriptor as it was
  SetClock(nullptr);
}

// While this process holds a lock of the game directory, output stays in the channel's buffer,
// however much of it there is: a caller who reads nothing cannot keep a lock from the other
// nodes. The first flush without a lock delivers it all, in order.
TEST_F(SocketPortTest, NothingIsWrittenWhileALockIsHeld) {
  ScratchDir dir;
  OpenPort(false);
  std::string screen;
  for (int i = 0; i < 100000; ++i) screen.push_back(static_cast<char>('a' + i % 26));
  {
    GameLock lock(LockId::kMaintenance);
    for (size_t at = 0; at < screen.size(); at += 1000) port_->Send(screen.substr(at, 1000));
    port_->Flush();
    EXPECT_EQ(ReadWaiting(fds_[1], 0), "");
    const int records = open("rec.dat", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    {
      RecordLock record(records, 0, 16);
      port_->Flush();
      EXPECT_EQ(ReadWaiting(fds_[1], 0), "");
    }
    close(records);
  }
  std::string got;
  std::thread reader([&] {
    char buf[8192];
    while (got.size() < screen.size()) {
      const ssize_t n = read(fds_[1], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  });
  port_->Flush();
  reader.join();
  EXPECT_TRUE(got == screen);
}

// The door's first write on a telnet socket: what it asks of the client.
const std::string kOpening = Bytes("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00");

TEST_F(SocketPortTest, OutputIsHeldUntilAFlushACloseOrAFullBuffer) {
  OpenPort(false);
  port_->Send("one ");
  port_->Send("two");
  EXPECT_EQ(ReadWaiting(fds_[1]), "");  // gathered: a screen goes out in few packets
  port_->Flush();
  EXPECT_EQ(ReadWaiting(fds_[1]), "one two");
  port_->Flush();  // nothing held: nothing written
  EXPECT_EQ(ReadWaiting(fds_[1]), "");
  // A long screen goes out in pieces while it is sent, the rest with the flush.
  const std::string screen(20000, 's');
  for (size_t at = 0; at < screen.size(); at += 100) port_->Send(screen.substr(at, 100));
  std::string got = ReadWaiting(fds_[1]);
  EXPECT_GE(got.size(), 16000u);
  EXPECT_LT(got.size(), screen.size());
  port_->Flush();
  got += ReadWaiting(fds_[1]);
  EXPECT_EQ(got, screen);
  port_->Send("bye");
  port_->Close();  // the close writes what is held
  EXPECT_EQ(ReadWaiting(fds_[1]), "bye");
  ASSERT_TRUE(port_->Open());
  ClosePeer();
  port_->Send("gone");
  port_->Flush();  // a caller who is gone: dropped, no SIGPIPE
  EXPECT_TRUE(port_->CarrierLost());
}

TEST_F(SocketPortTest, TelnetAnswersGoOutBehindHeldOutputAndAtOnce) {
  OpenPort(true);
  EXPECT_EQ(ReadWaiting(fds_[1]), kOpening);  // the offers are not held
  port_->Send("held");
  WriteAll(fds_[1], Bytes("\xff\xfb\x1fk"));  // WILL NAWS and a key
  EXPECT_EQ(port_->GetChar(), 'k');
  EXPECT_EQ(ReadWaiting(fds_[1]), Bytes("held\xff\xfe\x1f"));  // in order: DONT NAWS after it
}

struct TelnetCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST_F(SocketPortTest, TelnetCommandsAreRemovedEvenWhenSplit) {
  const TelnetCase cases[] = {
      {"IAC IAC is one 255", "a\xff\xff" "b", "a\xff" "b"},
      {"WILL/DO/DONT/WONT with options", "\xff\xfb\x01x\xff\xfd\x03y\xff\xfe\x22z\xff\xfc\x01!",
       "xyz!"},
      {"subnegotiation", Bytes("\xff\xfa\x18\x00VT100\xff\xf0ok"), "ok"},
      {"IAC IAC inside a subnegotiation",
       Bytes("\xff\xfa\x1f\x00\x50\xff\xff\x00\x19\xff\xf0q"), "q"},
      {"two-byte commands", "\xff\xf1n\xff\xf9g", "ng"},
      {"CR NUL and CR LF are one CR", Bytes("a\r\0b\r\nc\rd"), "a\rb\rc\rd"},
      {"CR LF with the LF read later", "x\r\ny", "x\ry"},
  };
  for (const TelnetCase& c : cases) {
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      SetUp();
      OpenPort(true);
      WriteAll(fds_[1], c.in.substr(0, cut));
      std::string got;
      while (port_->CharsWaiting()) got.push_back(static_cast<char>(port_->GetChar()));
      if (cut < c.in.size()) WriteAll(fds_[1], c.in.substr(cut));
      got += Drain(*port_);
      EXPECT_EQ(got, c.out) << c.name << ", cut at " << cut;
      TearDown();
    }
  }
}

TEST_F(SocketPortTest, TelnetOpensWithItsOffersOnceAndDoubles255) {
  OpenPort(true);
  EXPECT_EQ(ReadWaiting(fds_[1]), kOpening);  // the first write, before the door sends anything
  port_->Send("\xff\x01\xff\xff");
  port_->Flush();
  EXPECT_EQ(ReadWaiting(fds_[1]), "\xff\xff\x01\xff\xff\xff\xff");
  port_->Close();
  ASSERT_TRUE(port_->Open());  // the door's refresh: the options stand, nothing is offered again
  port_->Send("x");
  port_->Flush();
  EXPECT_EQ(ReadWaiting(fds_[1]), "x");
}

TEST_F(SocketPortTest, TelnetAnswersGoOutAtOnceAndBetweenWrites) {
  OpenPort(true);
  ReadWaiting(fds_[1]);
  // The client's answers to the offers, its own requests and a key, in one packet.
  WriteAll(fds_[1], Bytes("\xff\xfd\x01\xff\xfb\x03\xff\xfb\x1f\xff\xfd\x18y"));
  EXPECT_EQ(port_->GetChar(), 'y');
  EXPECT_EQ(ReadWaiting(fds_[1]), Bytes("\xff\xfe\x1f\xff\xfc\x18"));  // DONT NAWS, WONT TTYPE
  // A flood of requests while the door keeps reading keys: one refusal each, the keys arrive.
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += Bytes("\xff\xfb\x22");
  std::string answers;
  std::thread client([&] {
    WriteAll(fds_[1], flood + "z");
    for (int i = 0; i < 100 && answers.size() < 2000 * 3; ++i) answers += ReadWaiting(fds_[1]);
  });
  int key = 0;
  for (int i = 0; i < 1000 && key == 0; ++i) {
    WaitForInput(port_.get(), nullptr, GetClock().MonotonicMs() + 50);
    key = port_->GetChar();
  }
  client.join();
  EXPECT_EQ(key, 'z');
  EXPECT_EQ(answers.size(), 2000u * 3);
  EXPECT_EQ(answers.substr(0, 3), Bytes("\xff\xfe\x22"));
  EXPECT_FALSE(port_->CarrierLost());
}

TEST_F(SocketPortTest, TelnetClientThatNeverNegotiatesStillPlays) {
  OpenPort(true);
  WriteAll(fds_[1], "\xff");  // half a command, never finished; then the client goes quiet
  EXPECT_FALSE(port_->CharsWaiting());
  WaitForInput(port_.get(), nullptr, GetClock().MonotonicMs() + 30);  // blocks, then times out
  port_->Send("menu");
  port_->Flush();
  EXPECT_EQ(ReadWaiting(fds_[1]), kOpening + "menu");
  WriteAll(fds_[1], "\xf1q");  // the command ends as a NOP; the key follows
  EXPECT_EQ(Drain(*port_), "q");
}

TEST_F(SocketPortTest, HangupSignalDropsEveryChannel) {
  OpenPort(false);
  MemoryPort memory;
  memory.Open();
  EXPECT_FALSE(port_->CarrierLost());
  EXPECT_FALSE(memory.CarrierLost());
  std::raise(SIGHUP);  // the handler only raises the flag: the test process lives on
  EXPECT_TRUE(HangupSignalled());
  EXPECT_TRUE(port_->CarrierLost());
  EXPECT_TRUE(memory.CarrierLost());
  port_->Send("gone");
  EXPECT_EQ(ReadWaiting(fds_[1]), "");
}

TEST_F(SocketPortTest, ClosedOrNeverOpenedChannelsSendNothingAndKeepCarrier) {
  port_ = DescriptorPortOn(fds_[0]);
  ClosePeer();  // even with the caller gone, a port never opened reports no loss
  EXPECT_FALSE(port_->IsOpen());
  EXPECT_FALSE(port_->CarrierLost());
  port_->Send("x");
  EXPECT_EQ(port_->WaitFd(), -1);
  for (auto kind : {PortChoice::Kind::kNone, PortChoice::Kind::kMemory}) {
    PortChoice s;
    s.kind = kind;
    auto p = MakePort(s);
    EXPECT_FALSE(p->CarrierLost());
    p->Send("x");
    EXPECT_EQ(p->GetChar(), 0);
  }
  PortChoice none;
  EXPECT_FALSE(MakePort(none)->Open());  // local play: never open
}

TEST(DescriptorPort, OpenFailsOnABadDescriptor) {
  EXPECT_FALSE(DescriptorPortOn(987)->Open());
}

// A pty stands in for the host's terminal line; its slave side is the door's end.
class PtyPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHangupSignal();
    ClearHangupSignal();
    char name[128];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slave_name_ = name;
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
    ASSERT_TRUE(cooked_.c_lflag & ICANON);  // a fresh pty is cooked, as hosts hand it over
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  termios SlaveModes() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void ExpectCooked() {
    const termios t = SlaveModes();
    EXPECT_EQ(t.c_lflag, cooked_.c_lflag);
    EXPECT_EQ(t.c_iflag, cooked_.c_iflag);
    EXPECT_EQ(t.c_oflag, cooked_.c_oflag);
    EXPECT_EQ(t.c_cflag, cooked_.c_cflag);
  }
  static void ExpectRaw(const termios& t) {
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | ISTRIP));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  }
  void CloseMaster() {
    close(master_);
    master_ = -1;
  }
  int master_ = -1, slave_ = -1;
  std::string slave_name_;
  termios cooked_{};
};

TEST_F(PtyPortTest, DescriptorIsRawWhileOpenAndRestoredAfterClose) {
  auto port = DescriptorPortOn(slave_);
  ASSERT_TRUE(port->Open());
  ExpectRaw(SlaveModes());
  WriteAll(master_, "k\r");  // raw: the key comes at once, CR stays CR, nothing echoed
  EXPECT_EQ(Drain(*port), "k\r");
  port->Send("a\nb");  // no output processing: LF is not turned into CR LF
  port->Flush();
  EXPECT_EQ(ReadWaiting(master_), "a\nb");
  port->Close();
  ExpectCooked();
  ASSERT_TRUE(port->Open());  // the refresh of the door: close, then open again
  ExpectRaw(SlaveModes());
  port.reset();  // destroying an open channel restores too
  ExpectCooked();
}

// The child opens the channel and leaves without closing it; the line must be cooked again.
TEST_F(PtyPortTest, ModesComeBackOnEveryWayOut) {
  enum class Out { kExit, kTerm };
  for (Out way : {Out::kExit, Out::kTerm}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto* port = DescriptorPortOn(slave_).release();  // never destroyed: no Close on the way out
      if (!port->Open()) _exit(3);
      termios t{};
      tcgetattr(slave_, &t);
      if (t.c_lflag & ICANON) _exit(4);
      if (way == Out::kTerm) std::raise(SIGTERM);
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (way == Out::kTerm) {
      ASSERT_TRUE(WIFSIGNALED(status));  // the signal still ends the program
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ExpectCooked();
  }
}

TEST_F(PtyPortTest, DescriptorLosesCarrierOnHangUp) {
  auto port = DescriptorPortOn(slave_);
  ASSERT_TRUE(port->Open());
  EXPECT_FALSE(port->CarrierLost());
  CloseMaster();
  EXPECT_TRUE(port->CarrierLost());
  EXPECT_EQ(port->GetChar(), 0);
}

TEST_F(PtyPortTest, DeviceWithoutModemLinesHasCarrierUntilHangUp) {
  PortChoice choice;
  choice.kind = PortChoice::Kind::kDevice;
  choice.device = slave_name_;
  auto port = MakePort(choice);
  ASSERT_TRUE(port->Open());
  const termios t = SlaveModes();
  ExpectRaw(t);
  EXPECT_TRUE(t.c_iflag & IXON);
  EXPECT_TRUE(t.c_iflag & IXOFF);
  EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&cooked_));  // the speed is left alone
  EXPECT_FALSE(port->CarrierLost());
  WriteAll(master_, "z");
  EXPECT_EQ(port->GetChar(), 'z');
  port->Send("out");
  port->Flush();
  EXPECT_EQ(ReadWaiting(master_), "out");
  CloseMaster();
  EXPECT_TRUE(port->CarrierLost());
  port->Close();
}

TEST_F(PtyPortTest, DeviceThatCannotBeOpened) {
  for (const std::string path : {"/nonexistent-dir/ttyS0", "/tmp"}) {
    PortChoice choice;
    choice.kind = PortChoice::Kind::kDevice;
    choice.device = path;
    EXPECT_FALSE(MakePort(choice)->Open()) << path;
  }
}

TEST_F(PtyPortTest, StdioOnATerminalIsRawUntilClosed) {
  // Standard input/output become the pty for the length of the test.
  const int saved_in = dup(STDIN_FILENO), saved_out = dup(STDOUT_FILENO);
  dup2(slave_, STDIN_FILENO);
  dup2(slave_, STDOUT_FILENO);
  PortChoice choice;
  choice.kind = PortChoice::Kind::kStdio;
  auto port = MakePort(choice);
  const bool opened = port->Open();
  const termios raw = SlaveModes();
  port->Send("to caller");
  WriteAll(master_, "y");
  const int got = port->GetChar();
  port->Close();
  const termios after = SlaveModes();
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  close(saved_in);
  close(saved_out);

  ASSERT_TRUE(opened);
  ExpectRaw(raw);
  EXPECT_EQ(got, 'y');
  EXPECT_EQ(ReadWaiting(master_), "to caller");
  EXPECT_EQ(after.c_lflag, cooked_.c_lflag);
  EXPECT_EQ(after.c_oflag, cooked_.c_oflag);
  EXPECT_EQ(after.c_iflag, cooked_.c_iflag);
}

TEST(PortChoiceFromEnvironment, Table) {
  using K = PortChoice::Kind;
  struct Case { const char* value; K kind; std::string device; int fd; bool telnet; bool error; };
  const Case cases[] = {
      {nullptr, K::kStdio, "", -1, false, false},
      {"", K::kStdio, "", -1, false, false},
      {"stdio", K::kStdio, "", -1, false, false},
      {"none", K::kNone, "", -1, false, false},
      {"/dev/ttyS0", K::kDevice, "/dev/ttyS0", -1, false, false},
      {"/dev/ttyUSB1", K::kDevice, "/dev/ttyUSB1", -1, false, false},
      {"fd:5", K::kDescriptor, "", 5, false, false},
      {"telnet:12", K::kDescriptor, "", 12, true, false},
      {"fd:", K::kNone, "", -1, false, true},
      {"fd:-1", K::kNone, "", -1, false, true},
      {"telnet:3x", K::kNone, "", -1, false, true},
      {"COM1", K::kNone, "", -1, false, true},
  };
  const char* old = std::getenv("BRINDLOX_PORT");
  const std::string saved = old ? old : "";
  for (const Case& c : cases) {
    if (c.value) setenv("BRINDLOX_PORT", c.value, 1);
    else unsetenv("BRINDLOX_PORT");
    const PortChoice choice = PortChoiceFromEnvironment();
    const std::string label = c.value ? c.value : "(unset)";
    EXPECT_EQ(choice.kind, c.kind) << label;
    EXPECT_EQ(choice.device, c.device) << label;
    if (c.kind == K::kDescriptor) {
      EXPECT_EQ(choice.fd, c.fd) << label;
    }
    EXPECT_EQ(choice.telnet, c.telnet) << label;
    EXPECT_EQ(!choice.error.empty(), c.error) << label;
  }
  if (old) setenv("BRINDLOX_PORT", saved.c_str(), 1);
  else unsetenv("BRINDLOX_PORT");
}

class MemoryPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    ClearHangupSignal();
    t0_ = clock_.MonotonicMs();
  }
  void TearDown() override { SetClock(nullptr); }
  FakeClock clock_;
  int64_t t0_ = 0;
  MemoryPort port_;
};

TEST_F(MemoryPortTest, ScriptedBytesArriveOnTime) {
  port_.Type("late", t0_ + 1000);
  port_.Type(Bytes("n\0w"), t0_);
  EXPECT_FALSE(port_.CharsWaiting());  // nothing before Open
  port_.Open();
  EXPECT_EQ(Drain(port_), "nw");
  EXPECT_EQ(port_.NextReadyMs(), t0_ + 1000);
  clock_.Advance(999);
  EXPECT_EQ(port_.GetChar(), 0);
  clock_.Advance(1);
  EXPECT_EQ(port_.NextReadyMs(), -1);
  EXPECT_EQ(Drain(port_), "late");
}

TEST_F(MemoryPortTest, HangUpStopsSendingAtItsTime) {
  port_.Open();
  port_.HangUp(t0_ + 50);
  port_.Type("x", t0_ + 200);
  EXPECT_EQ(port_.NextReadyMs(), t0_ + 50);  // the wait wakes for the hang-up first
  port_.Send("one");
  clock_.Advance(50);
  EXPECT_TRUE(port_.CarrierLost());
  port_.Send("two");
  EXPECT_EQ(port_.sent, "one");
  port_.Close();
  EXPECT_FALSE(port_.CarrierLost());
}

TEST_F(MemoryPortTest, FlushDropsOnlyWhatHasArrived) {
  port_.Open();
  port_.Type("ab", t0_);
  port_.Type("c", t0_ + 10);
  port_.FlushInput();
  clock_.Advance(10);
  EXPECT_EQ(Drain(port_), "c");
}

class WaitTest : public MemoryPortTest {};

TEST_F(WaitTest, WakesAtTheEarliestOfInputKeysAndDeadline) {
  HeadlessConsole con;
  port_.Open();
  struct Case { int64_t port_at, key_at, deadline, woke; };
  // Offsets from the start of each case; -1 = none scripted.
  const Case cases[] = {
      {300, -1, 1000, 300}, {-1, 200, 1000, 200}, {500, 100, 1000, 100},
      {-1, -1, 1000, 1000}, {5000, 7000, 1000, 1000},
  };
  for (const Case& c : cases) {
    const int64_t start = clock_.MonotonicMs();
    port_.FlushInput();
    con.FlushKeys();
    if (c.port_at >= 0) port_.Type("p", start + c.port_at);
    if (c.key_at >= 0) con.PressKey('k', start + c.key_at);
    WaitForInput(&port_, &con, start + c.deadline);
    EXPECT_EQ(clock_.MonotonicMs() - start, c.woke);
    clock_.Advance(10000);  // lets every leftover of the case arrive, to be flushed
  }
}

TEST_F(WaitTest, ReturnsAtOnceWhenInputIsWaitingOrTheDeadlinePassed) {
  HeadlessConsole con;
  port_.Open();
  port_.Type("x");
  WaitForInput(&port_, &con, t0_ + 5000);
  EXPECT_EQ(clock_.MonotonicMs(), t0_);
  port_.GetChar();
  con.PressKey(pckey::kF5);
  WaitForInput(nullptr, &con, t0_ + 5000);
  EXPECT_EQ(clock_.MonotonicMs(), t0_);
  con.ReadKey();
  WaitForInput(&port_, nullptr, t0_ - 1);
  EXPECT_EQ(clock_.MonotonicMs(), t0_);
  WaitForInput(nullptr, nullptr, t0_ + 70);
  EXPECT_EQ(clock_.MonotonicMs(), t0_ + 70);
}

TEST(WaitOnRealChannel, BlocksUntilTheCallerTypes) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto port = DescriptorPortOn(fds[0]);
  ASSERT_TRUE(port->Open());
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteAll(fds[1], "!");
  });
  // The deadline is far away: only the caller's byte can end this wait.
  WaitForInput(port.get(), nullptr, GetClock().MonotonicMs() + 60000);
  caller.join();
  EXPECT_EQ(port->GetChar(), '!');
  close(fds[0]);
  close(fds[1]);
}

TEST(WaitOnRealChannel, HangupSignalEndsTheWait) {
  InstallHangupSignal();
  ClearHangupSignal();
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto port = DescriptorPortOn(fds[0]);
  ASSERT_TRUE(port->Open());
  std::thread host([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGHUP);
  });
  WaitForInput(port.get(), nullptr, GetClock().MonotonicMs() + 60000);
  host.join();
  EXPECT_TRUE(HangupSignalled());
  EXPECT_TRUE(port->CarrierLost());
  ClearHangupSignal();
  EXPECT_FALSE(port->CarrierLost());
  close(fds[0]);
  close(fds[1]);
}

// Local play has no caller's channel to wait on: a host stopping the door still ends the wait.
TEST(WaitOnRealChannel, StopSignalEndsAWaitWithoutACaller) {
  InstallStopSignals();
  ClearHangupSignal();
  std::thread host([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  // The deadline is beyond the test's time limit: only the signal can end this wait.
  WaitForInput(nullptr, nullptr, GetClock().MonotonicMs() + 600000);
  host.join();
  EXPECT_TRUE(HangupSignalled());
  ClearHangupSignal();
}

// Bytes typed on a still-cooked terminal raise SIGINT, SIGQUIT and SIGTSTP from the kernel. In
// BBS play that terminal is the caller's line before the door has it in raw mode, so they are
// noise and end nothing; in local play a typed Ctrl-C is the sysop's and ends the session. A stop
// sent from outside ends it either way. The child owns a fresh pty as its controlling terminal.
TEST(StopSignals, KeysTypedOnACookedCallerLineAreNoiseButAStopFromOutsideIsNot) {
  struct Case {
    const char* name;
    bool callerLineNoise;
    const char* typed;
    bool endsAfterTyping;
  };
  const Case cases[] = {
      {"BBS play: Ctrl-C, Ctrl-\\ and Ctrl-Z in the noise", true, "x\x03y\x1c\x1az", false},
      {"local play: a typed Ctrl-C", false, "\x03", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1;
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallHangupSignal();
      InstallStopSignals(c.callerLineNoise);
      ClearHangupSignal();
      char b = 'r';
      if (write(ready[1], &b, 1) != 1) _exit(10);
      while (read(go[0], &b, 1) < 0) {  // a noted signal interrupts the read: read again
      }
      const bool ended = HangupSignalled();
      if (ended != c.endsAfterTyping) _exit(ended ? 11 : 12);
      kill(getpid(), SIGTERM);  // the host stopping the door
      _exit(HangupSignalled() ? 0 : 13);
    }
    char b;
    ASSERT_EQ(read(ready[0], &b, 1), 1);
    ASSERT_EQ(write(master, c.typed, std::strlen(c.typed)),
              static_cast<ssize_t>(std::strlen(c.typed)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the kernel delivers them
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    if (WIFSTOPPED(status)) {  // stopped by the typed Ctrl-Z
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "stopped by signal " << WSTOPSIG(status);
      status = 0;
    } else {
      EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    }
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (int fd : {master, ready[0], ready[1], go[0], go[1]}) close(fd);
  }
}

}  // namespace
