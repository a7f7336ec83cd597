// Fuzzes what reads bytes from a terminal or a socket: the screen model's ANSI interpreter,
// the key decoder, the telnet filter with its negotiation and the caller's UTF-8 input filter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/caller_charset.h"
#include "platform/console.h"
#include "platform/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cut = data[0] % 16;  // the bytes come in pieces of this length (0: all at once)
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  ScreenModel screen;
  KeyDecoder keys;
  TelnetFilter telnet;
  Utf8InputFilter utf8;
  std::string clean, answers, keys_typed;
  answers = telnet.Opening();
  size_t pos = 0;
  while (pos < in.size()) {
    const size_t n = cut == 0 ? in.size() : cut;
    const std::string_view piece = in.substr(pos, n);
    pos += piece.size();
    screen.Write(piece);
    telnet.Feed(piece, clean, answers);
    utf8.Feed(piece, keys_typed);
    keys.Feed(piece);
    int code = 0;
    while (keys.Next(code, piece.size() & 1)) {
    }
  }
  int code = 0;
  while (keys.Next(code, true)) {
  }
  (void)TelnetEscape(clean);
  (void)Cp437ToCallerUtf8(clean);
  // Every answer is one whole command of three bytes, and never more than one per request.
  if (answers.size() % 3 != 0 || answers.size() > 15 + in.size()) __builtin_trap();
  for (unsigned char c : keys_typed)
    if (c >= 0x80) __builtin_trap();
  for (int row = 1; row <= ScreenModel::kRows; ++row) (void)screen.RowText(row);
  if (screen.CursorRow() < 1 || screen.CursorRow() > ScreenModel::kRows ||
      screen.CursorCol() < 1 || screen.CursorCol() > ScreenModel::kCols)
    __builtin_trap();
  return 0;
}
