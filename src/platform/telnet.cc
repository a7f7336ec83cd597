// Telnet handling of a raw telnet socket: the door's opening offers, its answers to the client's
// option requests, IAC sequences out of the input, 0xFF doubled on output.
#include "platform/telnet.h"

using namespace telnet;

namespace {
bool DoorWants(unsigned char option) {
  return option == kEcho || option == kSga || option == kBinary;
}
bool DoorWantsOfClient(unsigned char option) { return option == kSga || option == kBinary; }

void Put(std::string& out, unsigned char verb, unsigned char option) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}
}  // namespace

std::string TelnetFilter::Opening() {
  std::string out;
  Put(out, kWill, kEcho);
  Put(out, kWill, kSga);
  Put(out, kDo, kSga);
  Put(out, kWill, kBinary);
  Put(out, kDo, kBinary);
  for (unsigned char o : {kEcho, kSga, kBinary})
    if (us_[o] == Q::kNo) us_[o] = Q::kWantYes;
  for (unsigned char o : {kSga, kBinary})
    if (him_[o] == Q::kNo) him_[o] = Q::kWantYes;
  return out;
}

// DO/DONT speak of the door's side, WILL/WONT of the client's. `wanted` says whether the door
// agrees to the option being on at that side.
void TelnetFilter::Option(unsigned char verb, unsigned char option, std::string& answers) {
  const bool ours = verb == kDo || verb == kDont;
  const bool on = verb == kDo || verb == kWill;
  Q& q = ours ? us_[option] : him_[option];
  const bool wanted = ours ? DoorWants(option) : DoorWantsOfClient(option);
  const unsigned char yes = ours ? kWill : kDo, no = ours ? kWont : kDont;
  if (on) {
    if (q == Q::kYes) return;                   // already on: nothing to say
    if (q == Q::kWantYes) {                     // the answer to the door's offer
      q = Q::kYes;
      return;
    }
    if (wanted) q = Q::kYes;
    Put(answers, wanted ? yes : no, option);
  } else {
    if (q == Q::kNo) return;                    // already off (or refused): nothing to say
    const bool refusal = q == Q::kWantYes;      // the client refuses the door's offer
    q = Q::kNo;
    if (!refusal) Put(answers, no, option);     // an option that was on goes off: confirmed
  }
}

void TelnetFilter::Data(unsigned char c, std::string& out) {
  out.push_back(static_cast<char>(c));
  state_ = c == '\r' ? State::kCr : State::kData;
}

void TelnetFilter::Feed(std::string_view in, std::string& data, std::string& answers) {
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
        else Data(c, data);
        break;
      case State::kIac:
        if (c == kIac) {
          Data(c, data);  // IAC IAC is a data byte 255
        } else if (c == kWill || c == kWont || c == kDo || c == kDont) {
          verb_ = c;
          state_ = State::kOption;
        } else if (c == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // a two-byte command (NOP, GA, AYT, ...)
        }
        break;
      case State::kOption:
        Option(verb_, c, answers);
        state_ = State::kData;
        break;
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
