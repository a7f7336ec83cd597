// The telnet core: the door's opening offers, its answers to each kind of option request, and
// two ends that stop talking once the options are settled.
#include <gtest/gtest.h>

#include <string>

#include "platform/telnet.h"

namespace {

using namespace telnet;

std::string Cmd(unsigned char verb, unsigned char option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// Feeds `in` to `f` and returns the answers (the data must stay empty: only commands were sent).
std::string Answers(TelnetFilter& f, const std::string& in) {
  std::string data, answers;
  f.Feed(in, data, answers);
  EXPECT_EQ(data, "");
  return answers;
}

TEST(TelnetFilter, OpeningOffersCharacterModeWithoutLocalEchoInEightBits) {
  TelnetFilter f;
  // WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD, WILL BINARY, DO BINARY.
  EXPECT_EQ(f.Opening(),
            std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15));
}

TEST(TelnetFilter, AnswersEachRequestOnceAndNeverAnAnswer) {
  constexpr unsigned char kUnknown = 200;
  struct Case {
    const char* name;
    std::string in;
    std::string answers;
    bool doorEcho;  // the door's side of ECHO afterwards
  };
  const Case cases[] = {
      {"client agrees to the door's echo", Cmd(kDo, kEcho), "", true},
      {"client refuses the door's echo: no reply, it stays off", Cmd(kDont, kEcho), "", false},
      {"client offers its own echo: refused", Cmd(kWill, kEcho), Cmd(kDont, kEcho), false},
      {"client agrees to SGA both ways", Cmd(kDo, kSga) + Cmd(kWill, kSga), "", false},
      {"client agrees to BINARY both ways", Cmd(kDo, kBinary) + Cmd(kWill, kBinary), "", false},
      {"client refuses SGA and BINARY", Cmd(kDont, kSga) + Cmd(kWont, kBinary), "", false},
      {"LINEMODE asked of the door and offered", Cmd(kDo, kLinemode) + Cmd(kWill, kLinemode),
       Cmd(kWont, kLinemode) + Cmd(kDont, kLinemode), false},
      {"NAWS offered and asked", Cmd(kWill, kNaws) + Cmd(kDo, kNaws),
       Cmd(kDont, kNaws) + Cmd(kWont, kNaws), false},
      {"TTYPE offered and asked", Cmd(kWill, kTtype) + Cmd(kDo, kTtype),
       Cmd(kDont, kTtype) + Cmd(kWont, kTtype), false},
      {"an unknown option", Cmd(kDo, kUnknown) + Cmd(kWill, kUnknown),
       Cmd(kWont, kUnknown) + Cmd(kDont, kUnknown), false},
      {"refusals of options never on: no reply", Cmd(kDont, kNaws) + Cmd(kWont, kTtype), "",
       false},
      {"the same agreement twice: one state, no reply", Cmd(kDo, kEcho) + Cmd(kDo, kEcho), "",
       true},
      {"echo agreed, then switched off: confirmed once",
       Cmd(kDo, kEcho) + Cmd(kDont, kEcho) + Cmd(kDont, kEcho), Cmd(kWont, kEcho), false},
      {"echo refused, then asked for: agreed", Cmd(kDont, kEcho) + Cmd(kDo, kEcho),
       Cmd(kWill, kEcho), true},
      {"SGA withdrawn after agreeing: confirmed", Cmd(kWill, kSga) + Cmd(kWont, kSga),
       Cmd(kDont, kSga), false},
      {"what Debian's telnet answers to the opening",
       Cmd(kDo, kEcho) + Cmd(kDo, kSga) + Cmd(kWill, kSga) + Cmd(kDo, kBinary) +
           Cmd(kWill, kBinary),
       "", true},
      {"a client opening with offers of its own",
       Cmd(kDo, kEcho) + Cmd(kDo, kSga) + Cmd(kWill, kSga) + Cmd(kWill, kTtype) +
           Cmd(kWill, kNaws) + Cmd(kWill, 32) + Cmd(kWill, kLinemode) + Cmd(kWill, 39) +
           Cmd(kDo, 5) + Cmd(kWill, 35) + Cmd(kDo, kBinary) + Cmd(kWill, kBinary),
       Cmd(kDont, kTtype) + Cmd(kDont, kNaws) + Cmd(kDont, 32) + Cmd(kDont, kLinemode) +
           Cmd(kDont, 39) + Cmd(kWont, 5) + Cmd(kDont, 35),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetFilter f;
    f.Opening();
    EXPECT_EQ(Answers(f, c.in), c.answers);
    EXPECT_EQ(f.DoorSide(kEcho), c.doorEcho);
  }
}

TEST(TelnetFilter, RequestsBeforeTheOpeningAreAnsweredAsRequests) {
  TelnetFilter f;
  EXPECT_EQ(Answers(f, Cmd(kDo, kEcho) + Cmd(kWill, kBinary)),
            Cmd(kWill, kEcho) + Cmd(kDo, kBinary));
  EXPECT_TRUE(f.DoorSide(kEcho));
  EXPECT_TRUE(f.ClientSide(kBinary));
}

// Two doors talking to each other: each answers the other's offers; they must fall silent.
TEST(TelnetFilter, TwoEndsFallSilent) {
  TelnetFilter a, b;
  std::string toB = a.Opening(), toA = b.Opening();
  int rounds = 0;
  while ((!toA.empty() || !toB.empty()) && rounds < 10) {
    std::string data, fromA, fromB;
    a.Feed(toA, data, fromA);
    b.Feed(toB, data, fromB);
    EXPECT_EQ(data, "");
    toA = fromB;
    toB = fromA;
    ++rounds;
  }
  EXPECT_LE(rounds, 2);
  EXPECT_TRUE(a.DoorSide(kSga) && a.ClientSide(kSga) && a.DoorSide(kBinary));
  EXPECT_FALSE(a.DoorSide(kEcho));  // each refused the other's echo
  EXPECT_FALSE(a.ClientSide(kEcho));
}

TEST(TelnetFilter, FloodsAndHalfSequencesKeepTheDataFlowing) {
  TelnetFilter f;
  f.Opening();
  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += Cmd(kDo, kEcho) + Cmd(kWill, kEcho) + Cmd(kDo, kNaws);
  std::string data, answers;
  f.Feed(flood + "k", data, answers);
  EXPECT_EQ(data, "k");
  // The agreement once is silent; every refused request gets its one refusal.
  EXPECT_EQ(answers.size(), 5000u * 2 * 3);
  // A sequence broken off, then data: the option byte is eaten, the rest is data again.
  data.clear();
  f.Feed("\xff", data, answers);
  f.Feed("\xfd", data, answers);
  EXPECT_EQ(data, "");
  f.Feed("\x01" "abc", data, answers);
  EXPECT_EQ(data, "abc");
}

}  // namespace
