// Telnet handling of a raw telnet socket: IAC sequences out of the input, 0xFF doubled on output.
#include "platform/telnet.h"

namespace {
constexpr unsigned char kIac = 255, kSb = 250, kSe = 240;
constexpr unsigned char kWill = 251, kWont = 252, kDo = 253, kDont = 254;
}  // namespace

void TelnetFilter::Data(unsigned char c, std::string& out) {
  out.push_back(static_cast<char>(c));
  state_ = c == '\r' ? State::kCr : State::kData;
}

void TelnetFilter::Feed(std::string_view in, std::string& out) {
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kCr:
        // A telnet client ends a line with CR NUL or CR LF: both are one CR.
        if (c == 0 || c == '\n') {
          state_ = State::kData;
          break;
        }
        [[fallthrough]];
      case State::kData:
        if (c == kIac) state_ = State::kIac;
        else Data(c, out);
        break;
      case State::kIac:
        if (c == kIac) Data(c, out);  // IAC IAC is a data byte 255
        else if (c == kWill || c == kWont || c == kDo || c == kDont) state_ = State::kOption;
        else if (c == kSb) state_ = State::kSub;
        else state_ = State::kData;   // a two-byte command (NOP, GA, AYT, ...)
        break;
      case State::kOption: state_ = State::kData; break;
      case State::kSub: if (c == kIac) state_ = State::kSubIac; break;
      case State::kSubIac: state_ = c == kSe ? State::kData : State::kSub; break;
    }
  }
}

std::string TelnetEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    out.push_back(ch);
    if (static_cast<unsigned char>(ch) == kIac) out.push_back(ch);
  }
  return out;
}
