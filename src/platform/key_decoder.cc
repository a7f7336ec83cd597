// Terminal input bytes to PC key codes: xterm, vt100 and Linux-console key sequences.
#include <cstdlib>

#include "platform/console.h"

namespace {
constexpr char kEscChar = 27;

// Scan codes of the letters a-z, for Alt-letter (Esc + letter on a terminal).
constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr int kEnd = 79 * 256, kInsert = 82 * 256, kDelete = 83 * 256;
constexpr int kPgUp = 73 * 256, kPgDn = 81 * 256;
constexpr int kF11 = 133 * 256, kF12 = 134 * 256;

struct TildeKey { int number; int code; };
// "Esc [ n ~" forms (vt220/xterm/Linux console).
constexpr TildeKey kTildeKeys[] = {
    {1, pckey::kHome}, {2, kInsert},    {3, kDelete},    {4, kEnd},       {5, kPgUp},
    {6, kPgDn},        {7, pckey::kHome}, {8, kEnd},     {11, pckey::kF1}, {12, pckey::kF2},
    {13, pckey::kF3},  {14, pckey::kF4}, {15, pckey::kF5}, {17, pckey::kF6}, {18, pckey::kF7},
    {19, pckey::kF8},  {20, pckey::kF9}, {21, pckey::kF10}, {23, kF11},      {24, kF12},
};

// The key of a final letter after "Esc [" or "Esc O" (0 = none).
int LetterKey(char final) {
  switch (final) {
    case 'A': return pckey::kUp;
    case 'B': return pckey::kDown;
    case 'C': return pckey::kRight;
    case 'D': return pckey::kLeft;
    case 'H': return pckey::kHome;
    case 'F': return kEnd;
    case 'P': return pckey::kF1;
    case 'Q': return pckey::kF2;
    case 'R': return pckey::kF3;
    case 'S': return pckey::kF4;
    case 'M': return pckey::kEnter;  // keypad Enter in application mode
    default: return 0;
  }
}

int AltKey(unsigned char c) {
  if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'] * 256;
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'] * 256;
  if (c >= '1' && c <= '9') return (120 + (c - '1')) * 256;
  if (c == '0') return 129 * 256;
  return 0;
}

// The key of a complete "Esc [ params final" sequence (0 = unknown, dropped).
int CsiKey(const std::string& params, char final) {
  if (final == '~') {
    const int number = std::atoi(params.c_str());
    for (const TildeKey& k : kTildeKeys)
      if (k.number == number) return k.code;
    return 0;
  }
  // Linux console F1-F5: "Esc [ [ A" .. "Esc [ [ E".
  if (params == "[" && final >= 'A' && final <= 'E') return pckey::kF1 + (final - 'A') * 256;
  return LetterKey(final);  // modifiers ("1;5A") do not change the key
}
}  // namespace

void KeyDecoder::Feed(std::string_view bytes) { buf_.append(bytes); }

bool KeyDecoder::Next(int& code, bool flush_esc) {
  while (!buf_.empty()) {
    const auto c = static_cast<unsigned char>(buf_[0]);
    if (c != kEscChar) {
      buf_.erase(0, 1);
      const bool after_cr = last_cr_;
      last_cr_ = c == 13;
      if (c == 10 && after_cr) continue;  // CR LF is one Enter
      if (c == 0) continue;
      code = (c == 13 || c == 10) ? pckey::kEnter : (c == 127 ? pckey::kBackspace : c);
      return true;
    }
    last_cr_ = false;
    int result = 0;
    size_t used = 0;
    if (!DecodeEscape(result, used)) {
      if (!flush_esc) return false;  // the rest of the sequence may still be on its way
      if (buf_ == "\x1bO") {  // Alt-O, not the start of a key sequence after all
        buf_.clear();
        code = AltKey('O');
        return true;
      }
      // Nothing more came: a lone Esc (what followed of a broken sequence is dropped).
      buf_.clear();
      code = pckey::kEsc;
      return true;
    }
    buf_.erase(0, used);
    if (result != 0) {
      code = result;
      return true;
    }
  }
  return false;
}

// Decodes the escape sequence at the front of the buffer; false while it is incomplete.
bool KeyDecoder::DecodeEscape(int& code, size_t& used) {
  if (buf_.size() < 2) return false;
  const char second = buf_[1];
  if (second == '[') {
    for (size_t i = 2; i < buf_.size(); ++i) {
      const auto b = static_cast<unsigned char>(buf_[i]);
      const bool final = (b >= 0x40 && b <= 0x7e) && !(i == 2 && b == '[');
      if (final) {
        code = CsiKey(buf_.substr(2, i - 2), static_cast<char>(b));
        used = i + 1;
        return true;
      }
      if (b < 0x20 || i > 16) {  // not a key sequence: drop what came so far
        code = 0;
        used = i;
        return true;
      }
    }
    return false;
  }
  if (second == 'O') {
    if (buf_.size() < 3) return false;
    code = LetterKey(buf_[2]);
    used = 3;
    return true;
  }
  if (second == kEscChar) {  // Esc Esc: the first one is a key of its own
    code = pckey::kEsc;
    used = 1;
    return true;
  }
  code = AltKey(static_cast<unsigned char>(second));
  if (code == 0) {  // Esc + another character: both as keys
    code = pckey::kEsc;
    used = 1;
  } else {
    used = 2;
  }
  return true;
}
