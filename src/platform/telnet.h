// Telnet handling of a raw telnet socket: IAC sequences out of the input, 0xFF doubled on output.
#pragma once
#include <string>
#include <string_view>

// Removes telnet commands from received bytes. Keeps its state between Feed calls, so a
// sequence split across reads is still removed.
class TelnetFilter {
 public:
  // Appends the caller's data bytes in `in` to `out`.
  void Feed(std::string_view in, std::string& out);
 private:
  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac } state_ = State::kData;
  void Data(unsigned char c, std::string& out);
};

// Doubles every 0xFF, as a telnet peer expects of data.
std::string TelnetEscape(std::string_view text);
