// The caller's character set as a core fed bytes: the door's CP437 in UTF-8 form on the way out,
// the caller's UTF-8 characters dropped whole on the way in.
#include "platform/caller_charset.h"

#include <array>
#include <cstdint>

#include "platform/console.h"

namespace {
// The UTF-8 forms of the bytes 128-255, made once.
const std::array<std::string, 128>& UpperForms() {
  static const std::array<std::string, 128> forms = [] {
    std::array<std::string, 128> f;
    for (int i = 0; i < 128; ++i) f[i] = Cp437ToUtf8(static_cast<uint8_t>(128 + i));
    return f;
  }();
  return forms;
}
}  // namespace

std::string Cp437ToCallerUtf8(std::string_view text) {
  const auto& forms = UpperForms();
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 128) out.push_back(ch);
    else out += forms[c - 128];
  }
  return out;
}

void Utf8InputFilter::Feed(std::string_view in, std::string& out) {
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (need_ > 0) {
      if ((c & 0xC0) == 0x80) {
        --need_;
        continue;
      }
      need_ = 0;  // broken off: this byte stands on its own
    }
    if (c < 0x80) {
      out.push_back(ch);
      continue;
    }
    // A lead byte announces its continuation bytes; a stray continuation byte or a byte that
    // never starts a character is dropped alone.
    need_ = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  }
}
