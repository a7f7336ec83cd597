// The local screen and keyboard: an ANSI interpreter keeping an 80x25 model of cells (the
// "console device"), rendered to a real terminal when one is attached, and PC key codes.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// PC key codes: an ordinary key is its character code; an extended key is scan code * 256.
namespace pckey {
constexpr int kUp = 72 * 256, kDown = 80 * 256, kLeft = 75 * 256, kRight = 77 * 256;
constexpr int kHome = 71 * 256;
constexpr int kF1 = 59 * 256, kF2 = 60 * 256, kF3 = 61 * 256, kF4 = 62 * 256, kF5 = 63 * 256,
              kF6 = 64 * 256, kF7 = 65 * 256, kF8 = 66 * 256, kF9 = 67 * 256, kF10 = 68 * 256;
constexpr int kAltX = 45 * 256, kAltN = 49 * 256;
constexpr int kEsc = 27, kEnter = 13, kBackspace = 8;
}  // namespace pckey

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;  // PC attribute: bits 0-3 foreground, 4-6 background, 7 blink
};

// The 80x25 model and its ANSI interpreter (CSI H/f, A/B/C/D, J, K, m, s/u, r; CR, LF, BS, FF,
// BEL; CP437 bytes stored as they are). Split sequences across writes are handled.
class ScreenModel {
 public:
  static constexpr int kRows = 25, kCols = 80;
  ScreenModel();
  void Write(std::string_view bytes);
  void Clear(uint8_t attr = 7);
  // Writes text straight into cells, no interpretation, no scrolling (the status bar).
  void PutText(int row, int col, std::string_view text, uint8_t attr);
  const Cell& At(int row, int col) const;          // 1-based
  void Set(int row, int col, Cell c);
  std::string RowText(int row) const;              // the 80 characters of a row
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void SetCursor(int row, int col);
  uint8_t CurrentAttr() const { return attr_; }
  void SetAttr(uint8_t a);  // also becomes the colour later SGR sequences start from
  // Rows that a line feed at the bottom scrolls (default 1-25; the door uses 1-23).
  void SetScrollRegion(int top, int bottom);
 private:
  void Put(uint8_t ch);
  void LineFeed();
  void ScrollUp();
  void EraseCells(int from, int to);
  void Escape(uint8_t ch);
  void Csi(char final, const std::string& params);
  void Sgr(const std::vector<int>& params);
  void UpdateAttr();
  std::array<Cell, kRows * kCols> cells_;
  int row_ = 1, col_ = 1, saved_row_ = 1, saved_col_ = 1;
  int top_ = 1, bottom_ = kRows;
  uint8_t attr_ = 7;
  bool bold_ = false, blink_ = false;
  int fg_ = 7, bg_ = 0;  // ANSI colour numbers 0-7
  bool wrap_pending_ = false;  // a character went into column 80; the next one wraps
  std::string pending_;  // an unfinished escape sequence
  bool overlong_ = false;  // the unfinished sequence ran past any sensible length
};

class Console {
 public:
  virtual ~Console() = default;
  ScreenModel& Model() { return model_; }
  // Output through the console device: interpreted into the model and shown.
  virtual void Write(std::string_view ansi) = 0;
  // Status-bar style output straight into cells at (row, col), outside the scrolling region.
  virtual void PutText(int row, int col, std::string_view text, uint8_t attr) = 0;
  virtual void SetCursor(int row, int col) = 0;
  virtual void ShowCursor(bool on) = 0;
  virtual void Clear(uint8_t attr = 7) = 0;
  // Keyboard: next key code, 0 when none waiting.
  virtual int ReadKey() = 0;
  virtual bool KeyWaiting() = 0;
  virtual void FlushKeys() = 0;
  virtual int WaitFd() const { return -1; }
  virtual int64_t NextReadyMs() const { return -1; }
  // Hands the terminal back with its own modes (for a shell) and takes it again.
  virtual void Suspend() {}
  virtual void Resume() {}
  virtual bool IsTerminal() const { return false; }
  // Plain line I/O for the programs' own console dialogues (usage text, local logon, utilities).
  virtual void WriteLine(std::string_view text) = 0;
  // Reads a line with echo; nullopt-like empty + false on end of input.
  virtual bool ReadLine(std::string& out, int max_len = 255) = 0;
 protected:
  ScreenModel model_;
};

// The real local terminal (raw mode, CP437 shown as UTF-8 when the locale is UTF-8) on the
// controlling terminal / given descriptors; restored at exit. When `out_fd` is no terminal (a
// pipe) it writes plainly: Write passes the bytes on, WriteLine ends lines with "\n", no echo.
std::unique_ptr<Console> MakeTerminalConsole(int in_fd, int out_fd);

// A console with no terminal: the model only, keys from a script (tests, sessions without a
// local screen).
class HeadlessConsole : public Console {
 public:
  void Write(std::string_view ansi) override;
  void PutText(int row, int col, std::string_view text, uint8_t attr) override;
  void SetCursor(int row, int col) override;
  void ShowCursor(bool on) override { cursor_on = on; }
  void Clear(uint8_t attr = 7) override;
  int ReadKey() override;
  bool KeyWaiting() override;
  void FlushKeys() override;
  int64_t NextReadyMs() const override;
  void WriteLine(std::string_view text) override;
  bool ReadLine(std::string& out, int max_len = 255) override;

  void PressKey(int code, int64_t at_ms = 0);          // a key code from at_ms on
  void TypeText(std::string_view text, int64_t at_ms = 0);
  std::string lines_written;                           // WriteLine output, '\n'-separated
  std::string raw_written;                             // everything Write received
  bool cursor_on = true;
 private:
  struct Key { int64_t at_ms; int code; };
  std::deque<Key> keys_;
};

// Decodes terminal input bytes into PC key codes (arrows, Home, F1-F12 in xterm/vt/linux forms,
// Alt-letter as Esc+letter). Keeps a partial sequence between calls; a lone Esc is given out
// when `flush_esc` is set (the caller found nothing more waiting).
class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  bool Next(int& code, bool flush_esc);
  bool Pending() const { return !buf_.empty(); }  // part of a sequence is held back
 private:
  bool DecodeEscape(int& code, size_t& used);
  std::string buf_;
  bool last_cr_ = false;  // a LF right after a CR belongs to the same Enter
};

// CP437 byte to UTF-8.
std::string Cp437ToUtf8(uint8_t ch);
// The CP437 byte of a Unicode character typed on a UTF-8 terminal; false when it has none.
bool Cp437FromCodePoint(uint32_t cp, uint8_t& ch);
// Gathers the bytes of UTF-8 characters one at a time.
class Utf8Collector {
 public:
  // True when `byte` completes a character, which is then in `cp`.
  bool Feed(uint8_t byte, uint32_t& cp);
 private:
  int need_ = 0;
  uint32_t cp_ = 0;
};
