// The caller's character set as a core fed bytes: the door's CP437 in UTF-8 form on the way out,
// the caller's UTF-8 characters dropped whole on the way in.
#pragma once
#include <string>
#include <string_view>

// Every byte 128-255 as the UTF-8 form of its CP437 glyph; bytes below 128 (text, control bytes,
// escape sequences) as they are.
std::string Cp437ToCallerUtf8(std::string_view text);

// Passes on the caller's ASCII bytes and drops every byte of a multi-byte UTF-8 character, so a
// typed "é" never arrives as two stray bytes. A sequence that breaks off early is dropped up to
// the byte that breaks it, which counts on its own. Keeps its state between Feed calls.
class Utf8InputFilter {
 public:
  void Feed(std::string_view in, std::string& out);
  void Reset() { need_ = 0; }

 private:
  int need_ = 0;  // continuation bytes still due of the character being dropped
};
