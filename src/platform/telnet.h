// Telnet handling of a raw telnet socket: the door's opening offers, its answers to the client's
// option requests, IAC sequences out of the input, 0xFF doubled on output.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Telnet option codes the door speaks of.
namespace telnet {
constexpr unsigned char kIac = 255, kSb = 250, kSe = 240;
constexpr unsigned char kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr unsigned char kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31,
                        kLinemode = 34;
}  // namespace telnet

// Removes telnet commands from received bytes and negotiates options, one state per option and
// direction (the "Q method" without queues): the door wants ECHO, SUPPRESS-GO-AHEAD and BINARY
// on its side and SUPPRESS-GO-AHEAD and BINARY on the client's, and refuses every other option.
// A request that would change nothing, and an answer to the door's own offer, get no reply, so
// two ends never talk in a loop. Keeps its state between Feed calls, so a sequence split across
// reads is still removed.
class TelnetFilter {
 public:
  // The offers the door opens with: WILL ECHO, WILL SGA, DO SGA, WILL BINARY, DO BINARY (one
  // character at a time, no local echo at the client, eight bits both ways). Marks them asked.
  std::string Opening();
  // Appends the caller's data bytes in `in` to `data` and the door's replies to `answers`.
  void Feed(std::string_view in, std::string& data, std::string& answers);
  // Whether an option is on at the door's side (WILL) or at the client's (DO).
  bool DoorSide(unsigned char option) const { return us_[option] == Q::kYes; }
  bool ClientSide(unsigned char option) const { return him_[option] == Q::kYes; }

 private:
  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac } state_ = State::kData;
  enum class Q : uint8_t { kNo, kYes, kWantYes };
  void Data(unsigned char c, std::string& out);
  void Option(unsigned char verb, unsigned char option, std::string& answers);
  unsigned char verb_ = 0;
  std::array<Q, 256> us_{}, him_{};
};

// Doubles every 0xFF, as a telnet peer expects of data.
std::string TelnetEscape(std::string_view text);
