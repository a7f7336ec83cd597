// The sysop's real terminal: the model drawn by changed cells, keys decoded into PC key codes.
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/screen_text.h"
#include "platform/port.h"
#include "platform/tty_modes.h"
#include "platform/wait.h"

namespace {
constexpr int64_t kLoneEscMs = 50;  // an Esc with nothing after it for this long is the Esc key
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') continue;
    std::string s;
    for (const char* p = v; *p; ++p) s.push_back(static_cast<char>(std::tolower(*p)));
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
  }
  return false;
}

std::string SgrFor(uint8_t attr) {
  std::string s = "\x1b[0;";
  if (attr & 8) s += "1;";
  if (attr & 0x80) s += "5;";
  s += "3" + std::to_string(kPcToAnsi[attr & 7]) + ";4" +
       std::to_string(kPcToAnsi[(attr >> 4) & 7]) + "m";
  return s;
}

std::string MoveTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

class TerminalConsole : public Console {
 public:
  TerminalConsole(int in_fd, int out_fd)
      : in_fd_(in_fd), out_fd_(out_fd), plain_(!isatty(out_fd)), utf8_(LocaleIsUtf8()) {
    if (plain_) return;
    TakeTerminal();
  }
  ~TerminalConsole() override {
    if (plain_) return;
    Emit("\x1b[0m\x1b[?25h" + MoveTo(model_.CursorRow(), 1) + "\r\n");
    RestoreTtyModes(slot_);
  }

  void Write(std::string_view ansi) override {
    model_.Write(ansi);
    if (plain_) Emit(ansi);
    else Render();
  }
  void PutText(int row, int col, std::string_view text, uint8_t attr) override {
    model_.PutText(row, col, text, attr);
    Render();
  }
  void SetCursor(int row, int col) override {
    model_.SetCursor(row, col);
    Render();
  }
  void ShowCursor(bool on) override {
    cursor_on_ = on;
    if (!plain_) Emit(on ? "\x1b[?25h" : "\x1b[?25l");
  }
  void Clear(uint8_t attr) override {
    model_.Clear(attr);
    Render();
  }

  int ReadKey() override {
    Pump();
    if (keys_.empty()) return 0;
    const int code = keys_.front();
    keys_.pop_front();
    return code;
  }
  bool KeyWaiting() override {
    Pump();
    return !keys_.empty();
  }
  void FlushKeys() override {
    Pump();
    keys_.clear();
    decoder_ = KeyDecoder{};
  }
  int WaitFd() const override { return in_eof_ ? -1 : in_fd_; }
  int64_t NextReadyMs() const override {
    return decoder_.Pending() ? last_bytes_ms_ + kLoneEscMs : -1;
  }

  void Suspend() override {
    if (plain_ || suspended_) return;
    suspended_ = true;
    Emit("\x1b[0m\x1b[r\x1b[?25h\x1b[H\x1b[2J");
    RestoreTtyModes(slot_);
    slot_ = -1;
  }
  void Resume() override {
    if (plain_ || !suspended_) return;
    suspended_ = false;
    TakeTerminal();
    Render();
  }
  bool IsTerminal() const override { return !plain_; }

  void WriteLine(std::string_view text) override {
    if (plain_) {
      model_.Write(text);
      model_.Write("\r\n");
      Emit(std::string(text) + "\n");
      return;
    }
    Write(text);
    Write("\r\n");
  }

  bool ReadLine(std::string& out, int max_len) override {
    // Cooked-style editing on a raw terminal: echo, Backspace, Enter; Ctrl-D on an empty line
    // or the end of input gives up.
    out.clear();
    for (;;) {
      while (!KeyWaiting()) {
        if (in_eof_ && !decoder_.Pending()) return false;
        if (HangupSignalled()) return false;  // the door ends the session
        WaitForInput(nullptr, this, GetClock().MonotonicMs() + 60000);
      }
      const int key = ReadKey();
      if (key == pckey::kEnter) {
        if (!plain_) Write("\r\n");
        return true;
      }
      if (key == 4 && out.empty()) return false;
      if (key == pckey::kBackspace) {
        if (!out.empty()) {
          out.pop_back();
          if (!plain_) Write("\b \b");
        }
      } else if (key >= 32 && key <= 255 && static_cast<int>(out.size()) < max_len) {
        // A UTF-8 terminal types characters as several bytes: each is kept as its PC byte
        // (one character, one byte, as the files hold them); one without a PC form is dropped.
        uint8_t ch = static_cast<uint8_t>(key);
        uint32_t cp = 0;
        if (utf8_ && (!typed_.Feed(ch, cp) || !Cp437FromCodePoint(cp, ch))) continue;
        out.push_back(static_cast<char>(ch));
        if (!plain_) Write(std::string(1, static_cast<char>(ch)));
      }
    }
  }

 private:
  void TakeTerminal() {
    termios t{};
    if (isatty(in_fd_) && tcgetattr(in_fd_, &t) == 0) {
      MakeRawModes(t);
      slot_ = SetTtyModes(in_fd_, t);
    }
    // A known blank screen to draw against: every later frame sends only the changed cells.
    Emit("\x1b[0;37;40m\x1b[H\x1b[2J");
    drawn_.fill(Cell{' ', 7});
    term_attr_ = 7;
    term_row_ = term_col_ = 1;
    Emit(cursor_on_ ? "\x1b[?25h" : "\x1b[?25l");
  }

  std::string Glyph(uint8_t ch) const {
    if (utf8_) return Cp437ToUtf8(ch);
    if (ch < 32 || ch == 127) return " ";  // control bytes would act on the terminal
    // So would 128-159 on an 8-bit terminal (CSI, OSC ...): their glyphs' nearest ASCII.
    if (ch >= 128 && ch <= 159) return std::string(1, Cp437NearestAscii(ch));
    return std::string(1, static_cast<char>(ch));
  }

  void Render() {
    if (plain_ || suspended_) return;
    std::string out;
    for (int r = 1; r <= ScreenModel::kRows; ++r) {
      for (int c = 1; c <= ScreenModel::kCols; ++c) {
        const Cell& want = model_.At(r, c);
        Cell& have = drawn_[(r - 1) * ScreenModel::kCols + (c - 1)];
        if (want.ch == have.ch && want.attr == have.attr) continue;
        if (r != term_row_ || c != term_col_) out += MoveTo(r, c);
        if (want.attr != term_attr_) out += SgrFor(want.attr);
        out += Glyph(want.ch);
        have = want;
        term_attr_ = want.attr;
        term_row_ = r;
        term_col_ = c + 1;  // after column 80 the terminal's cursor is unknown: never matched
      }
    }
    out += MoveTo(model_.CursorRow(), model_.CursorCol());
    term_row_ = model_.CursorRow();
    term_col_ = model_.CursorCol();
    Emit(out);
  }

  void Pump() {
    if (!in_eof_) {
      pollfd p{in_fd_, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) {
        char buf[256];
        const ssize_t n = (p.revents & POLLIN) ? read(in_fd_, buf, sizeof buf) : 0;
        if (n > 0) {
          last_bytes_ms_ = GetClock().MonotonicMs();
          decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          in_eof_ = true;
        }
      }
    }
    // A sequence the terminal sends arrives at once; a held-back Esc with nothing after it for
    // a moment was the Esc key.
    const bool lone_esc_due = GetClock().MonotonicMs() - last_bytes_ms_ >= kLoneEscMs || in_eof_;
    int code = 0;
    while (decoder_.Next(code, lone_esc_due)) keys_.push_back(code);
  }

  void Emit(std::string_view bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
      const ssize_t n = write(out_fd_, bytes.data() + off, bytes.size() - off);
      if (n > 0) {
        off += static_cast<size_t>(n);
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        pollfd p{out_fd_, POLLOUT, 0};
        poll(&p, 1, 100);
      } else {
        return;  // the terminal is gone: nothing more to show
      }
    }
  }

  int in_fd_, out_fd_;
  bool plain_, utf8_;
  Utf8Collector typed_;  // a UTF-8 character typed into ReadLine, byte by byte
  int slot_ = -1;
  bool suspended_ = false;
  bool cursor_on_ = true;
  bool in_eof_ = false;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  int64_t last_bytes_ms_ = 0;  // when input bytes last arrived
  std::array<Cell, ScreenModel::kRows * ScreenModel::kCols> drawn_{};
  uint8_t term_attr_ = 7;
  int term_row_ = 1, term_col_ = 1;
};
}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(int in_fd, int out_fd) {
  return std::make_unique<TerminalConsole>(in_fd, out_fd);
}
