// Console output and typed input of the sysop programs, on the platform console.
#include "data/console_dialogue.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

// Each typed entry rests on ConLineEntry, which reads one line; the Parse functions judge it and
// the entry loops ask again after a refusal. The end of the input leaves those loops as a
// RuntimeError with this number, so they can't spin on closed input.
constexpr int kInputPastEnd = 62;
// PC colours carry blue in bit 0 and red in bit 2, ANSI the other way round, so 1 becomes 4, 4
// becomes 1, and 3 and 6 change places.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Gives the index just past a run of digits, or i unchanged when there is none, which is how
// ParseFieldNumber notices an exponent without digits.
size_t Digits(std::string_view s, size_t i) {
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

}  // namespace

void ConCls(Console& con) { con.Write("\x1b[2J\x1b[H"); }

void ConColor(Console& con, int fg, int bg) {
  // The leading 0 drops the bold left by an earlier bright colour. Foreground 12 on 0 gives bold,
  // then 31 and 40.
  std::string sgr = "\x1b[0;";
  if (fg & 8) sgr += "1;";
  sgr += "3" + std::to_string(kPcToAnsi[fg & 7]) + ";4" + std::to_string(kPcToAnsi[bg & 7]) + "m";
  con.Write(sgr);
}

void ConLocate(Console& con, int row, int col) {
  con.Write("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

void ConPrint(Console& con, std::string_view text) {
  con.Write(std::string(text) + "\r\n");
}

void ConPut(Console& con, std::string_view text) { con.Write(text); }

std::string ConLineEntry(Console& con, std::string_view prompt) {
  ConPut(con, prompt);
  std::string line;
  // What the last step wrote reaches the disk before the sysop is asked for the next one.
  SyncWrittenFiles();
  if (!con.ReadLine(line)) throw RuntimeError(kInputPastEnd, 0, "input past end");
  // A headless or piped console does not echo; the line end keeps the screen's rows in order.
  if (!con.IsTerminal()) ConPrint(con);
  return line;
}

bool ParseFieldText(std::string_view typed, std::string& out) {
  std::string_view s = TrimBlanks(typed);
  if (!s.empty() && s.front() == '"') {
    // Quotes protect commas and inner blanks: "a,b" gives a,b. Without a closing quote the rest of
    // the line is taken; after one, only blanks may follow.
    size_t close = s.find('"', 1);
    if (close == std::string_view::npos) {
      out = std::string(s.substr(1));
      return true;
    }
    if (!TrimBlanks(s.substr(close + 1)).empty()) return false;
    out = std::string(s.substr(1, close - 1));
    return true;
  }
  if (s.find(',') != std::string_view::npos) return false;
  out = std::string(s);
  return true;
}

bool ParseFieldNumber(std::string_view typed, double& out) {
  std::string_view s = TrimBlanks(typed);
  out = 0;
  if (s.empty()) return true;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t int_end = Digits(s, i);
  size_t frac_end = int_end;
  if (frac_end < s.size() && s[frac_end] == '.') frac_end = Digits(s, frac_end + 1);
  // The point is taken off the count, so "." has 1 - 1 = 0 digits and is refused, while "5." and
  // ".5" pass.
  if (frac_end - i - (frac_end > int_end ? 1 : 0) == 0) return false;  // no digit at all
  size_t end = frac_end;
  if (end < s.size() && std::strchr("EeDd", s[end]) != nullptr) {
    size_t e = end + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    size_t e_end = Digits(s, e);
    if (e_end == e) return false;
    end = e_end;
  }
  if (end != s.size()) return false;
  out = Val(s);
  // Text of the right shape can still be too large; it is refused, although out has been set by
  // then.
  return std::isfinite(out);
}

std::string ConTextEntry(Console& con, std::string_view prompt) {
  for (;;) {
    std::string out;
    if (ParseFieldText(ConLineEntry(con, prompt), out)) return out;
    ConPrint(con, kRedoText);
  }
}

namespace {

// Asks until one number is typed; gives the typed text and its value.
std::string NumberText(Console& con, std::string_view prompt, double& v) {
  for (;;) {
    std::string typed = ConLineEntry(con, prompt);
    if (ParseFieldNumber(typed, v)) return typed;
    ConPrint(con, kRedoText);
  }
}

}  // namespace

double ConNumberEntry(Console& con, std::string_view prompt) {
  double v = 0;
  NumberText(con, prompt, v);
  return v;
}

Currency ConMoneyEntry(Console& con, std::string_view prompt) {
  // The whole units of 2^63 / 10000, so that any amount within it still fits 64 bits when counted
  // in ten-thousandths.
  constexpr double kMaxCurrency = 922337203685477.0;
  for (;;) {
    double v = 0;
    std::string typed = NumberText(con, prompt, v);
    // Read again from the digits so that 0.0001 is exactly one ten-thousandth.
    if (std::fabs(v) <= kMaxCurrency)
      return v == 0 ? Currency() : FieldReader::FromText(std::string(TrimBlanks(typed))).Money();
    ConPrint(con, "Overflow");
    ConPrint(con, kRedoText);
  }
}

int32_t ConWholeEntry(Console& con, std::string_view prompt) {
  for (;;) {
    // Rounding comes before the range check and the check before the cast, which is undefined out
    // of range: 2147483647.4 is accepted, 2147483647.5 rounds up and is refused.
    double v = std::nearbyint(ConNumberEntry(con, prompt));
    if (v >= -2147483648.0 && v <= 2147483647.0) return static_cast<int32_t>(v);
    ConPrint(con, "Overflow");
    ConPrint(con, kRedoText);
  }
}
