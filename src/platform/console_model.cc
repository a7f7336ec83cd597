// The 80x25 console model: an ANSI interpreter turning bytes into cells with PC attributes.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/console.h"

namespace {
// ANSI colour order (black red green yellow blue magenta cyan white) to PC colour order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // the mapping is its own inverse
// An escape sequence longer than this is line noise: it is dropped.
constexpr size_t kMaxSequence = 64;

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// Splits on ';' and pushes once more after the loop, so even an empty string gives one entry, {0};
// "1;;5" gives {1, 0, 5}. Other bytes are skipped, so "?25" reads as 25.
std::vector<int> Params(const std::string& text) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing int: the largest step is 9999 * 10 +
      // 9.
      value = std::min(value * 10 + (c - '0'), 9999);
      any = true;
    } else if (c == ';') {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

// An explicit 0 counts as left out, so both Esc[A and Esc[0A move the cursor up one row.
int ParamOr(const std::vector<int>& p, size_t i, int fallback) {
  return i < p.size() && p[i] != 0 ? p[i] : fallback;
}
}  // namespace

ScreenModel::ScreenModel() { Clear(7); }

void ScreenModel::Clear(uint8_t attr) {
  cells_.fill(Cell{' ', attr});
  row_ = col_ = 1;
  wrap_pending_ = false;
}

// Text is clipped at column 80 instead of wrapped, the cursor stays put, and control bytes are
// stored as cells, not acted on. A start column below 1 draws nothing.
void ScreenModel::PutText(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (char c : text) {
    if (col < 1 || col > kCols) break;
    cells_[(row - 1) * kCols + (col - 1)] = Cell{static_cast<uint8_t>(c), attr};
    ++col;
  }
}

const Cell& ScreenModel::At(int row, int col) const {
  return cells_[(Clamp(row, 1, kRows) - 1) * kCols + (Clamp(col, 1, kCols) - 1)];
}

void ScreenModel::Set(int row, int col, Cell c) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[(row - 1) * kCols + (col - 1)] = c;
}

std::string ScreenModel::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= kCols; ++c) s.push_back(static_cast<char>(At(row, c).ch));
  return s;
}

void ScreenModel::SetCursor(int row, int col) {
  row_ = Clamp(row, 1, kRows);
  col_ = Clamp(col, 1, kCols);
  wrap_pending_ = false;
}

// Takes the attribute apart so that a later Sgr can change one part and keep the rest: 0x1E gives
// fg_ 3, bold_ on, bg_ 4, blink_ off.
void ScreenModel::SetAttr(uint8_t a) {
  attr_ = a;
  fg_ = kPcToAnsi[a & 7];
  bold_ = (a & 8) != 0;
  bg_ = kPcToAnsi[(a >> 4) & 7];
  blink_ = (a & 0x80) != 0;
}

void ScreenModel::SetScrollRegion(int top, int bottom) {
  top = Clamp(top, 1, kRows);
  bottom = Clamp(bottom, 1, kRows);
  // Checked after clamping: a one-row or reversed region, such as 10 to 5, becomes the whole
  // screen.
  if (top >= bottom) {
    top = 1;
    bottom = kRows;
  }
  top_ = top;
  bottom_ = bottom;
}

// Must follow a change to fg_, bg_, bold_ or blink_, since Put and the erasing code read only
// attr_. fg_ 3 with bold_ and bg_ 4 gives 6 | 8 | 0x10 = 0x1E.
void ScreenModel::UpdateAttr() {
  attr_ = static_cast<uint8_t>(kAnsiToPc[fg_] | (bold_ ? 8 : 0) | (kAnsiToPc[bg_] << 4) |
                               (blink_ ? 0x80 : 0));
}

void ScreenModel::Write(std::string_view bytes) {
  for (char c : bytes) {
    const auto ch = static_cast<uint8_t>(c);
    // A non-empty pending_ means an escape sequence is open; it outlives the call, so a sequence
    // split between two Writes still works.
    if (!pending_.empty()) {
      Escape(ch);
      continue;
    }
    switch (ch) {
      case 27: pending_.push_back(static_cast<char>(ch)); break;
      case 13: col_ = 1; wrap_pending_ = false; break;
      case 10: LineFeed(); break;
      case 8:
        if (wrap_pending_) wrap_pending_ = false;
        else if (col_ > 1) --col_;
        break;
      case 12: Clear(attr_); break;
      case 9:
        // Writes spaces up to column 9, 17 and so on, at least one. The wrap test ends the run at
        // column 80, where 80 % 8 is 0 and the loop would otherwise spill onto the next row.
        do Put(' ');
        while (col_ % 8 != 1 && !wrap_pending_);
        break;
      case 0: case 7: case 26: break;  // NUL, bell and the end-of-file mark show nothing
      default: Put(ch); break;
    }
  }
}

void ScreenModel::Escape(uint8_t ch) {
  if (pending_.size() == 1 || pending_[1] != '[') {
    // Not a control sequence (yet): Esc, intermediate bytes (" " to "/"), one final byte; the
    // whole sequence (a character-set choice, say) shows nothing.
    if (pending_.size() == 1 && ch == '[') {
      pending_.push_back('[');
    } else if (ch == 27) {
      pending_.assign(1, static_cast<char>(ch));
    } else if (ch >= 0x20 && ch <= 0x2f && pending_.size() < kMaxSequence) {
      pending_.push_back(static_cast<char>(ch));
    } else {
      pending_.clear();
    }
    return;
  }
  if (ch >= 0x40 && ch <= 0x7e) {
    const std::string params = pending_.substr(2);
    const bool overlong = overlong_;
    pending_.clear();
    overlong_ = false;
    if (!overlong) Csi(static_cast<char>(ch), params);
    return;
  }
  // A control byte here, even a line feed, is lost with the sequence; an Esc opens the next one.
  if (ch < 0x20 || ch > 0x3f) {
    pending_.clear();  // not part of a control sequence: the sequence is abandoned
    overlong_ = false;
    if (ch == 27) pending_.push_back(static_cast<char>(ch));
    return;
  }
  // Line noise may send endless parameters: they are read to the end and the sequence ignored.
  if (pending_.size() >= kMaxSequence) overlong_ = true;
  else pending_.push_back(static_cast<char>(ch));
}

void ScreenModel::Put(uint8_t ch) {
  // Wrapping this late lets row 25 be filled to its last column without scrolling the screen.
  if (wrap_pending_) {
    wrap_pending_ = false;
    col_ = 1;
    LineFeed();
  }
  cells_[(row_ - 1) * kCols + (col_ - 1)] = Cell{ch, attr_};
  // A character in the last column leaves the cursor there; the next character wraps first.
  if (col_ == kCols) wrap_pending_ = true;
  else ++col_;
}

void ScreenModel::ScrollUp() {
  // r is the 1-based target row, so r * kCols is where row r + 1 starts. Going downwards reads
  // each row before it is overwritten.
  for (int r = top_; r < bottom_; ++r)
    std::copy_n(cells_.begin() + r * kCols, kCols, cells_.begin() + (r - 1) * kCols);
  std::fill_n(cells_.begin() + (bottom_ - 1) * kCols, kCols, Cell{' ', attr_});
}

// The column is kept. Scrolling happens just at the region's bottom; a cursor below the region
// moves down and stops at row 25.
void ScreenModel::LineFeed() {
  wrap_pending_ = false;
  if (row_ == bottom_) ScrollUp();
  else if (row_ < kRows) ++row_;
}

void ScreenModel::EraseCells(int from, int to) {  // 0-based cell indexes, inclusive
  for (int i = from; i <= to; ++i) cells_[i] = Cell{' ', attr_};
}

void ScreenModel::Sgr(const std::vector<int>& p) {
  // Codes apply left to right: 0;1;33 resets, then gives bright yellow, attribute 14. Unknown
  // codes change nothing.
  for (int v : p) {
    if (v == 0) {
      bold_ = blink_ = false;
      fg_ = 7;
      bg_ = 0;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 5 || v == 6) {
      blink_ = true;
    } else if (v == 22) {
      bold_ = false;
    } else if (v == 25) {
      blink_ = false;
    } else if (v >= 30 && v <= 37) {
      fg_ = v - 30;
    } else if (v == 39) {
      fg_ = 7;
    } else if (v >= 40 && v <= 47) {
      bg_ = v - 40;
    } else if (v == 49) {
      bg_ = 0;
    } else if (v >= 90 && v <= 97) {
      // Brightness shares bold_, so 91 followed by 32 stays bright until 22 or 0.
      fg_ = v - 90;
      bold_ = true;
    }
  }
  UpdateAttr();
}

void ScreenModel::Csi(char final, const std::string& params) {
  const std::vector<int> p = Params(params);
  const int n = ParamOr(p, 0, 1);
  switch (final) {
    case 'H': case 'f': SetCursor(ParamOr(p, 0, 1), ParamOr(p, 1, 1)); break;
    case 'A': SetCursor(row_ - n, col_); break;
    case 'B': SetCursor(row_ + n, col_); break;
    case 'C': SetCursor(row_, col_ + n); break;
    case 'D': SetCursor(row_, col_ - n); break;
    case 'J': {
      const int here = (row_ - 1) * kCols + (col_ - 1);
      // n would not do here: it turns mode 0 into 1.
      const int mode = p.empty() ? 0 : p[0];
      if (mode == 2) {
        Clear(attr_);  // as on the PC: the whole screen, cursor home
      } else if (mode == 1) {
        EraseCells(0, here);
      } else if (mode == 0) {
        EraseCells(here, kRows * kCols - 1);
      }
      break;
    }
    case 'K': {
      // At row 3, column 10, start is 160: mode 0 clears cells 169 to 239, mode 1 clears 160 to
      // 169.
      const int start = (row_ - 1) * kCols;
      const int mode = p.empty() ? 0 : p[0];
      if (mode == 0) EraseCells(start + col_ - 1, start + kCols - 1);
      else if (mode == 1) EraseCells(start, start + col_ - 1);
      else if (mode == 2) EraseCells(start, start + kCols - 1);
      break;
    }
    case 'm': Sgr(p); break;
    case 's': saved_row_ = row_; saved_col_ = col_; break;
    case 'u': SetCursor(saved_row_, saved_col_); break;
    case 'r':
      SetScrollRegion(ParamOr(p, 0, 1), ParamOr(p, 1, kRows));
      // Homes to the top of the screen, not of the region.
      SetCursor(1, 1);
      break;
    default: break;  // anything else is swallowed
  }
}
