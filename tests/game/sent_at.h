// Reading what the caller received: a print looked for at a screen cell, and the text with the
// escape sequences taken out.
#pragma once
#include <string>
#include <string_view>

// What the caller was sent with every escape sequence (ESC [ up to its final character) taken out.
inline std::string Plain(std::string_view sent) {
  std::string out;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] != '\x1b') {
      out += sent[i];
      continue;
    }
    if (i + 1 < sent.size() && sent[i + 1] == '[') {
      i += 2;
      while (i < sent.size() && !(sent[i] >= '@' && sent[i] <= '~')) ++i;
    }
  }
  return out;
}

// Whether `text` was printed at the cell: the cursor placed at the row and column, any colour
// sequences, then the text.
inline bool SentAt(std::string_view sent, int row, int col, std::string_view text) {
  const std::string place = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f";
  for (size_t p = sent.find(place); p != std::string_view::npos; p = sent.find(place, p + 1)) {
    size_t i = p + place.size();
    while (sent.compare(i, 2, "\x1b[") == 0) {
      size_t end = sent.find('m', i);
      if (end == std::string_view::npos) break;
      i = end + 1;
    }
    if (sent.compare(i, text.size(), text) == 0) return true;
  }
  return false;
}
