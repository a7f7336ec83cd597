// A scripted run of a console dialogue: what was typed goes in, the printed text and the final
// screen come out.
#pragma once
#include <string>
#include <string_view>

#include "platform/console.h"

// Everything written, escape sequences and CRs removed: one printed line per '\n'.
inline std::string Transcript(const HeadlessConsole& con) {
  std::string out;
  const std::string& raw = con.raw_written;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      continue;
    }
    if (raw[i] != '\r') out.push_back(raw[i]);
  }
  return out;
}

// How many times `what` was printed.
inline int TimesShown(const HeadlessConsole& con, std::string_view what) {
  std::string t = Transcript(con);
  int n = 0;
  for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
  return n;
}

// Row (1-25) of the final screen that holds `text`, 0 when none; `col` gets its column.
inline int RowOf(const HeadlessConsole& con, std::string_view text, int* col = nullptr) {
  HeadlessConsole& c = const_cast<HeadlessConsole&>(con);
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    size_t at = c.Model().RowText(r).find(text);
    if (at == std::string::npos) continue;
    if (col) *col = static_cast<int>(at) + 1;
    return r;
  }
  return 0;
}

// The PC attribute at the start of `text` on the final screen (-1 when it is not shown).
inline int AttrOf(const HeadlessConsole& con, std::string_view text) {
  int col = 0;
  int row = RowOf(con, text, &col);
  if (row == 0) return -1;
  return const_cast<HeadlessConsole&>(con).Model().At(row, col).attr;
}

// PC attributes (background * 16 + foreground) the sysop programs use.
namespace pcattr {
constexpr int kGrey = 0x07, kYellow = 0x0E, kLightRed = 0x0C, kLightGreen = 0x0A,
              kBrightWhite = 0x0F, kBlueOnWhite = 0x71;
}  // namespace pcattr
