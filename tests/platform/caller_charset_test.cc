// The caller's character set: CP437 in UTF-8 form on the way out, UTF-8 characters dropped whole
// on the way in, and the filter in front of a channel.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/caller_charset.h"
#include "platform/clock.h"
#include "platform/port.h"

namespace {

// Checks the caller's character set from the bare conversions up to a working channel.
// Cp437ToCallerUtf8 and Utf8InputFilter are tried alone, then together behind WithCallerCharset,
// where a MemoryPort records what goes out and supplies what is typed. A socket pair then shows
// the bytes that a telnet port built by MakePort puts on the line, and the last table reads the
// setting from the environment. The channel tests run on a fake clock installed for their
// duration.
TEST(CallerCharset, Cp437BytesGoOutAsTheirGlyphsInUtf8) {
  struct Case {
    // Strings rather than char pointers, because the last case holds a NUL byte that would end a C
    // string early.
    std::string in, out;
  };
  // Expected forms written out from the code page's chart.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"\x1b[1;37;40m\r\n\a\b\x7f", "\x1b[1;37;40m\r\n\a\b\x7f"},  // sequences and controls
      {"\xc4\xb3\xda\xbf", "\u2500\u2502\u250c\u2510"},              // the frame
      {"\xdb\xdc\xdf\xb0\xb1\xb2", "\u2588\u2584\u2580\u2591\u2592\u2593"},  // blocks
      {"\xfa\xf9", "\u00b7\u2219"},                                   // the middle dots
      {"\x83\x80\x9b", "\u00e2\u00c7\u00a2"},
      {"\xff", "\u00a0"},
      {std::string(1, '\0') + "x", std::string(1, '\0') + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToCallerUtf8(c.in), c.out) << c.in;
}

TEST(CallerCharset, TypedUtf8IsDroppedWholeEvenWhenSplit) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"ASCII passes", "Yes\r", "Yes\r"},
      {"two-byte character", "a\xc3\xa9" "b", "ab"},
      {"three-byte character", "\xe2\x94\x80q", "q"},
      {"four-byte character", "\xf0\x9f\x98\x80z", "z"},
      {"broken off by a key: the key counts", "\xe2\x94y", "y"},
      {"stray continuation bytes", "\x80\xbfn", "n"},
      {"bytes that start nothing", "\xff\xfe" "e", "e"},
      {"a C1 control in UTF-8 form", "\xc2\x9b" "A", "A"},
  };
  for (const Case& c : cases) {
    // Both ends are included, so one of the two feeds is empty at the first and last cut. In the
    // four bytes of a, C3, A9, b, cut 2 parts C3 from A9, and the A9 must still be dropped.
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      // The filter remembers an unfinished character between feeds, so each cut starts with a new
      // one.
      Utf8InputFilter f;
      std::string out;
      f.Feed(c.in.substr(0, cut), out);
      // Feed appends to out, which is why the two halves can be compared as one result.
      f.Feed(c.in.substr(cut), out);
      EXPECT_EQ(out, c.out) << c.name << ", cut at " << cut;
    }
  }
}

class CharsetPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    ClearHangupSignal();
  }
  // Uninstalls the clock while clock_ still exists; the global pointer would otherwise outlive the
  // fixture.
  void TearDown() override { SetClock(nullptr); }
  std::string Drain(Port& p) {
    std::string out;
    while (p.CharsWaiting()) out.push_back(static_cast<char>(p.GetChar()));
    return out;
  }
  FakeClock clock_;
  MemoryPort memory_;
};

TEST_F(CharsetPortTest, EachSettingOnTheChannel) {
  struct Case {
    CallerCharset charset;
    std::string sent, typed;
  };
  const Case cases[] = {
      {CallerCharset::kCp437, "\x1b[0m\xdb\xc4", "a\xc3\xa9" "b"},
      {CallerCharset::kAuto, "\x1b[0m\xdb\xc4", "a\xc3\xa9" "b"},  // as CP437 until chosen
      {CallerCharset::kUtf8, "\x1b[0m\u2588\u2500", "ab"},
  };
  for (const Case& c : cases) {
    // A new port for each case, since sent accumulates and would carry over the previous output.
    // It is declared before the wrapper that uses it and so is destroyed after it.
    MemoryPort memory;
    auto port = WithCallerCharset(memory, c.charset);
    ASSERT_TRUE(port->Open());
    EXPECT_EQ(port->Charset(), c.charset);
    port->Send("\x1b[0m\xdb\xc4");
    EXPECT_EQ(memory.sent, c.sent);
    memory.Type("a\xc3\xa9" "b");
    EXPECT_EQ(Drain(*port), c.typed);
  }
}

TEST_F(CharsetPortTest, TheDetectionsChoiceTakesEffectAtOnce) {
  auto port = WithCallerCharset(memory_, CallerCharset::kAuto);
  port->Open();
  port->Send("\xb3");
  port->SetCharset(CallerCharset::kUtf8);
  port->Send("\xb3");
  // The first B3 went out unchanged and stays so; only the one sent after SetCharset became the
  // three-byte form.
  EXPECT_EQ(memory_.sent, "\xb3\u2502");
  memory_.Type("\xe2\x94\x82k");
  EXPECT_EQ(Drain(*port), "k");
  // A character waiting for the caller's hang-up is still handed out first.
  memory_.Type("x", clock_.MonotonicMs());
  // The hang-up falls at the same clock time as the typed x, so both are due and only their order
  // is tested. CarrierLost is asked after the x has been taken.
  memory_.HangUp(clock_.MonotonicMs());
  EXPECT_TRUE(port->CharsWaiting());
  EXPECT_EQ(port->GetChar(), 'x');
  EXPECT_TRUE(port->CarrierLost());
}

// Telnet gives byte 255 a meaning of its own, so as data it must be sent twice. UTF-8 never
// contains that byte, so the text has to arrive exactly as converted.
TEST_F(CharsetPortTest, Utf8OverTelnetNeedsNoDoubling) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  PortChoice choice;
  choice.kind = PortChoice::Kind::kDescriptor;
  choice.fd = fds[0];
  choice.telnet = true;
  choice.charset = CallerCharset::kUtf8;
  auto port = MakePort(choice);
  ASSERT_TRUE(port->Open());
  port->Send("\xff\xdb");  // 255 is a no-break space in UTF-8: no byte 255 on the line
  port->Flush();
  std::string got;
  char buf[256];
  pollfd p{fds[1], POLLIN, 0};
  // Reads until the line has been quiet for 50 ms of real time, as the output may come in several
  // pieces.
  while (poll(&p, 1, 50) > 0) {
    const ssize_t n = read(fds[1], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  // The text starts after 15 other bytes. The check must stop the test here because substr throws
  // when its start lies past the end.
  ASSERT_GE(got.size(), 15u);
  EXPECT_EQ(got.substr(15), "\u00a0\u2588");
  // The port goes first, while its descriptor is still open.
  port.reset();
  close(fds[0]);
  close(fds[1]);
}

TEST(CallerCharsetFromEnvironment, Table) {
  struct Case {
    const char* value;
    CallerCharset charset;
    bool error;
  };
  const Case cases[] = {
      {nullptr, CallerCharset::kAuto, false}, {"", CallerCharset::kAuto, false},
      {"auto", CallerCharset::kAuto, false},  {"cp437", CallerCharset::kCp437, false},
      {"utf8", CallerCharset::kUtf8, false},  {"utf-8", CallerCharset::kUtf8, false},
      {"latin1", CallerCharset::kAuto, true},
  };
  const char* old = std::getenv("BRINDLOX_CHARSET");
  // Copied because setenv and unsetenv may invalidate the pointer from getenv; afterwards old is
  // only tested for null.
  const std::string saved = old ? old : "";
  unsetenv("BRINDLOX_PORT");
  for (const Case& c : cases) {
    if (c.value) setenv("BRINDLOX_CHARSET", c.value, 1);
    else unsetenv("BRINDLOX_CHARSET");
    const PortChoice choice = PortChoiceFromEnvironment();
    const std::string label = c.value ? c.value : "(unset)";
    EXPECT_EQ(!choice.error.empty(), c.error) << label;
    // The charset is compared only for accepted values, so the kAuto in the latin1 row is never
    // checked.
    if (!c.error) EXPECT_EQ(choice.charset, c.charset) << label;
    else EXPECT_EQ(choice.kind, PortChoice::Kind::kNone) << label;
  }
  if (old) setenv("BRINDLOX_CHARSET", saved.c_str(), 1);
  else unsetenv("BRINDLOX_CHARSET");
}

}  // namespace
