// A test terminal that draws as the PC console did, as BBS terminal programs' ANSI/CP437
// emulations still do: 80 x 25 cells of CP437 bytes; every byte that is no control draws one
// cell, NUL included (as a blank); writing in column 80 wraps to the next row at once, with no
// pending wrap as VT100-like terminals have. Written apart from the door's own screen model, so a
// fault shared by the door's sequences and that model cannot pass unseen here.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class PcConsole {
 public:
  static constexpr int kRows = 25, kCols = 80;

  PcConsole() { Clear(); }

  void Write(std::string_view bytes) {
    for (char c : bytes) Take(static_cast<unsigned char>(c));
  }
  // Row `r` (1-25) as its 80 bytes, a never-written cell a blank.
  std::string Row(int r) const { return rows_[static_cast<size_t>(r - 1)]; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }

 private:
  void Clear() {
    rows_.assign(kRows, std::string(kCols, ' '));
    row_ = col_ = 1;
  }
  void LineFeed() {
    if (row_ < kRows) {
      ++row_;
      return;
    }
    rows_.erase(rows_.begin());
    rows_.emplace_back(kCols, ' ');
  }
  void Draw(unsigned char c) {
    rows_[static_cast<size_t>(row_ - 1)][static_cast<size_t>(col_ - 1)] =
        c == 0 ? ' ' : static_cast<char>(c);
    if (++col_ > kCols) {
      col_ = 1;
      LineFeed();
    }
  }
  void Take(unsigned char c) {
    if (state_ == State::kEsc) {
      state_ = c == '[' ? State::kCsi : State::kText;
      params_.clear();
      return;
    }
    if (state_ == State::kCsi) return Csi(c);
    switch (c) {
      case 27: state_ = State::kEsc; return;
      case '\r': col_ = 1; return;
      case '\n': LineFeed(); return;
      case '\b': col_ = std::max(1, col_ - 1); return;
      case '\f': Clear(); return;
      case '\a': return;
      default:
        if (c == 0 || c >= 32) Draw(c);
    }
  }
  // One byte of a control sequence: parameters and intermediates gather, a final byte acts, an
  // ESC starts a new sequence (a query this terminal does not know, such as ESC [ !, is dropped).
  void Csi(unsigned char c) {
    if (c == 27) {
      state_ = State::kEsc;
      return;
    }
    if (c < 0x40 || c > 0x7E) {
      params_.push_back(static_cast<char>(c));
      return;
    }
    state_ = State::kText;
    const std::vector<int> p = Params();
    const auto arg = [&](size_t i, int dflt) { return i < p.size() && p[i] > 0 ? p[i] : dflt; };
    switch (c) {
      case 'H': case 'f':
        row_ = std::clamp(arg(0, 1), 1, kRows);
        col_ = std::clamp(arg(1, 1), 1, kCols);
        break;
      case 'A': row_ = std::max(1, row_ - arg(0, 1)); break;
      case 'B': row_ = std::min(kRows, row_ + arg(0, 1)); break;
      case 'C': col_ = std::min(kCols, col_ + arg(0, 1)); break;
      case 'D': col_ = std::max(1, col_ - arg(0, 1)); break;
      case 'J':
        if (arg(0, 0) == 2) Clear();  // the PC console homes the cursor too
        break;
      case 'K':
        std::fill(rows_[static_cast<size_t>(row_ - 1)].begin() + (col_ - 1),
                  rows_[static_cast<size_t>(row_ - 1)].end(), ' ');
        break;
      case 's': saved_row_ = row_, saved_col_ = col_; break;
      case 'u': row_ = saved_row_, col_ = saved_col_; break;
      default: break;  // colours and everything else move nothing
    }
  }
  std::vector<int> Params() const {
    std::vector<int> out(1, 0);
    for (char ch : params_) {
      if (ch == ';') out.push_back(0);
      else if (ch >= '0' && ch <= '9') out.back() = out.back() * 10 + (ch - '0');
    }
    return out;
  }

  enum class State { kText, kEsc, kCsi } state_ = State::kText;
  std::vector<std::string> rows_;
  int row_ = 1, col_ = 1, saved_row_ = 1, saved_col_ = 1;
  std::string params_;
};

}  // namespace e2e
