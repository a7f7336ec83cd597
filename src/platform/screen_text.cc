// Control bytes kept from screens: the stand-in for names and texts read from files.
#include "platform/screen_text.h"

namespace {

bool IsControl(unsigned char c, bool c1) {
  return c < 32 || c == 127 || (c1 && c >= 128 && c <= 159);
}

std::string Replaced(std::string_view text, char stand_in, bool keep_line_ends, bool c1) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if (keep_line_ends && (c == '\r' || c == '\n')) continue;
    if (IsControl(c, c1)) ch = stand_in;
  }
  return out;
}

}  // namespace

std::string ScreenSafe(std::string_view text, char stand_in) {
  return Replaced(text, stand_in, false, true);
}

std::string ScreenSafeCp437(std::string_view text, char stand_in) {
  return Replaced(text, stand_in, false, false);
}

std::string ScreenSafeLines(std::string_view text, char stand_in) {
  return Replaced(text, stand_in, true, true);
}

char Cp437NearestAscii(unsigned char ch) {
  // Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
  static const char kNearest[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";
  return ch >= 128 && ch <= 159 ? kNearest[ch - 128] : '?';
}
