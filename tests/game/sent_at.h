// Looks for a print at a screen cell in what the caller received: the cursor placed at the row
// and column, any colour sequences, then the text.
#pragma once
#include <string>
#include <string_view>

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
