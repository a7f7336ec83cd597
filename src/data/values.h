// The BASIC-like value forms shared by every file and screen: CURRENCY, SINGLE, INT, the text
// forms of numbers, the text-to-number rule, field and whole-line reads, money and dates.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Single = float;  // 32-bit IEEE float

// The run-time error of a number that leaves its type's range: error 6, "Overflow".
[[noreturn]] void OverflowError();

// CURRENCY: 64-bit signed integer counting ten-thousandths. Every operation that leaves the
// range (about 922 trillion either way) is error 6, as the conversions are.
struct Currency {
  int64_t raw = 0;  // value * 10000
  static Currency FromRaw(int64_t r) { Currency c; c.raw = r; return c; }
  static Currency FromDouble(double v);   // rounds to the nearest ten-thousandth
  static Currency Whole(int64_t v) {
    int64_t r;
    if (__builtin_mul_overflow(v, int64_t{10000}, &r)) OverflowError();
    return FromRaw(r);
  }
  double ToDouble() const { return static_cast<double>(raw) / 10000.0; }
  Currency operator+(Currency o) const {
    int64_t r;
    if (__builtin_add_overflow(raw, o.raw, &r)) OverflowError();
    return FromRaw(r);
  }
  Currency operator-(Currency o) const {
    int64_t r;
    if (__builtin_sub_overflow(raw, o.raw, &r)) OverflowError();
    return FromRaw(r);
  }
  Currency& operator+=(Currency o) { return *this = *this + o; }
  Currency& operator-=(Currency o) { return *this = *this - o; }
  auto operator<=>(const Currency&) const = default;
};

// LONG arithmetic for the 32-bit counters of the records: a result outside 32 bits is error 6.
inline int32_t LongSum(int32_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(static_cast<int64_t>(a), b, &r) || r < INT32_MIN || r > INT32_MAX)
    OverflowError();
  return static_cast<int32_t>(r);
}

// Text-to-number read straight into CURRENCY: exact to four decimal places (no binary rounding),
// a fifth rounding half away from zero; error 6 beyond the range.
Currency ValCurrency(std::string_view text);

// INT: the largest whole number not above v; on CURRENCY exactly (error 6 below the range).
double Int(double v);
Currency Int(Currency v);

// Text form (STR$-like): shortest decimal digits, a leading blank for 0 or more, a minus sign
// otherwise, no trailing blank. " 5", "-3", " 2.5", " 0.5" (a leading zero; ".5" reads too).
std::string NumText(double v);
std::string NumText(Currency v);
std::string NumTextSingle(Single v);   // shortest digits that read back as the same float
// Field form: the same digits with no blanks ("5", "-3", "2.5", "5000").
std::string FieldNum(double v);
std::string FieldNum(Currency v);
std::string FieldNumSingle(Single v);
// Field form of a string: in double quotes.
std::string FieldText(std::string_view s);
// Print form: the text form followed by one blank (" 5 ", "-3 ").
std::string PrintForm(double v);
std::string PrintForm(Currency v);

// Text-to-number: skips leading blanks, reads as far as the text forms a number, 0 otherwise.
double Val(std::string_view text);

// Money shown to callers: "$" + amount rounded to a whole number with commas; 0 gives "$",
// a negative amount "-$5".
std::string FormatMoney(Currency v);
std::string FormatMoney(double v);
// Share counts: the same without "$" (0 gives "").
std::string FormatShares(double v);

// Today's date mm-dd-yyyy and the time hh:mm:ss from the current clock.
std::string TodayText();
std::string TimeText();
// Days since 30 December 1899 of a mm-dd-yyyy text; false when it is no valid date.
bool DateNumber(std::string_view mmddyyyy, int64_t& days);

// Trimming.
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string Trim(std::string_view s);
std::string Upper(std::string_view s);

// Reads a text file of fields and lines. Throws RuntimeError 53 when the file is missing and
// 62 when a read goes past the end.
class FieldReader {
 public:
  explicit FieldReader(std::string_view file_name);
  static FieldReader FromText(std::string text);
  std::string Line();            // whole-line read, without CR LF / LF
  std::string Text();            // field read of a string (quoted or up to , / line end)
  double Number();               // field read of a number
  Currency Money();              // field read of a CURRENCY number
  bool AtEnd() const;
 private:
  FieldReader() = default;
  std::string text_;
  size_t pos_ = 0;
};

// Builds the text of a file line by line, CR LF after each.
class FileText {
 public:
  FileText& Line(std::string_view text);
  const std::string& str() const { return text_; }
 private:
  std::string text_;
};
