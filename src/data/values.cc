// The BASIC-like value forms: number texts, the text-to-number rule, money, dates, field reads.
#include "data/values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

// Shortest round-trip digits in plain decimal notation, no blanks; -0 and non-numbers give "0".
template <typename T>
std::string Digits(T v) {
  if (!std::isfinite(v) || v == 0) return "0";
  // The longest fixed forms are whole numbers of 309 digits and tiny fractions of fewer than 330
  // characters, so 400 bytes hold any double.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (res.ec != std::errc()) return "0";
  return std::string(buf, res.ptr);
}

// Works on the integer count of ten-thousandths alone, so no floating-point rounding can enter:
// raw -25000 splits into whole 2 and fraction 5000 and gives "-2.5".
std::string CurrencyDigits(int64_t raw) {
  bool negative = raw < 0;
  // Negated as unsigned because the lowest int64_t has no positive counterpart; its magnitude 2^63
  // still fits in uint64_t.
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  std::string out = std::to_string(mag / 10000);
  uint64_t frac = mag % 10000;
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // The leading zeros lost by to_string are put back before the trailing ones go: raw 10500
    // leaves 500, which becomes "0500" and then "05", giving "1.05". The fraction is not zero
    // here, so the trimming loop stops before the text is empty.
    f.insert(0, 4 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return negative ? "-" + out : out;
}

// Needs at least one character in `digits`; both digit makers return "0" at the least.
std::string WithBlank(std::string digits) {
  return digits[0] == '-' ? digits : " " + digits;
}

// Groups the digits of a whole number in threes with commas.
std::string Grouped(std::string digits) {
  // Goes from right to left so an inserted comma never shifts a position still to be handled:
  // "1234567" becomes "1234,567", then "1,234,567". The signed index lets texts of three digits or
  // fewer skip the loop instead of wrapping round.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return digits;
}

// The amount rounded to a whole number (half away from zero), as unsigned digits and a sign.
std::string WholeText(std::string digits, bool negative, std::string_view unit) {
  // Zero shows the unit alone and drops the sign, so an amount that rounds away to nothing never
  // appears as "-$0".
  if (digits == "0") return std::string(unit);
  return (negative ? "-" : "") + std::string(unit) + Grouped(digits);
}

std::string RoundedDigits(double v, bool& negative) {
  double r = std::round(v);  // half away from zero
  // The sign is taken after rounding: -0.4 becomes -0, which is not below 0, and so counts as not
  // negative.
  negative = r < 0;
  if (!std::isfinite(r) || r == 0) return "0";
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(r), std::chars_format::fixed, 0);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : "0";
}

// Length of the longest prefix of `s` that forms a number (sign, digits, point, exponent).
size_t NumberLength(std::string_view s, bool& has_exponent) {
  size_t i = 0, digits = 0;
  has_exponent = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // A sign or a point without any digit is no number, while "5." and ".5" both are.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t k = j;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
    // The exponent letter belongs to the number only when a digit follows it, so "12E+" has length
    // 2 and reads as 12.
    if (k > j) {
      has_exponent = true;
      i = k;
    }
  }
  return i;
}

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// CURRENCY of a decimal text read exactly (no binary rounding on the way).
Currency CurrencyOf(std::string_view text) {
  std::string_view s = SkipBlanks(text);
  bool has_exponent;
  size_t len = NumberLength(s, has_exponent);
  if (len == 0) return Currency();
  if (has_exponent) return Currency::FromDouble(Val(s));
  std::string_view num = s.substr(0, len);
  bool negative = num[0] == '-';
  if (num[0] == '-' || num[0] == '+') num.remove_prefix(1);
  size_t point = num.find('.');
  std::string_view whole = num.substr(0, point);
  // Either side of the point may be empty, as in ".5" or "5."; without a point, `whole` is the
  // entire number.
  std::string_view frac = point == std::string_view::npos ? "" : num.substr(point + 1);
  // Digits counted in ten-thousandths, exact up to the largest CURRENCY value (and down to the
  // smallest); only a number beyond that goes the floating-point way, which reports the overflow.
  uint64_t raw = 0;
  // The negative side reaches one ten-thousandth further, as two's complement does.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  auto add_digit = [&](int d) {
    // Tested before multiplying, since raw * 10 + d could already have wrapped round by the time
    // it was compared.
    if (raw > (limit - static_cast<uint64_t>(d)) / 10) return false;
    raw = raw * 10 + static_cast<uint64_t>(d);
    return true;
  };
  bool fits = true;
  for (char c : whole) fits = fits && add_digit(c - '0');
  // Always takes four decimal places, with zeros for the absent ones, so `raw` ends up scaled by
  // 10000: "2.5" gives the digits 2, 5, 0, 0, 0 and raw 25000.
  for (size_t i = 0; i < 4; ++i) fits = fits && add_digit(i < frac.size() ? frac[i] - '0' : 0);
  // The fifth decimal alone decides, later ones cannot change the result: "1.00005" goes from
  // 10000 to 10001. Rounding works on the magnitude, hence away from zero for both signs.
  if (fits && frac.size() > 4 && frac[4] >= '5') {  // half away from zero
    fits = raw < limit;
    ++raw;
  }
  if (!fits) return Currency::FromDouble(Val(s));
  // Negated as unsigned before the cast, so a magnitude of 2^63 becomes the lowest raw value
  // without signed overflow.
  return Currency::FromRaw(negative ? static_cast<int64_t>(0 - raw) : static_cast<int64_t>(raw));
}

}  // namespace

void OverflowError() { throw RuntimeError(6, 0, "overflow"); }

Currency Currency::FromDouble(double v) {
  const double scaled = std::round(v * 10000.0);  // half away from zero
  // -2^63 and 2^63 exactly: everything in between converts.
  constexpr double kLimit = 9223372036854775808.0;
  // Written as a negated range test so that NaN, which fails every comparison, also ends in the
  // overflow error instead of reaching the cast.
  if (!(scaled >= -kLimit && scaled < kLimit)) OverflowError();
  return FromRaw(static_cast<int64_t>(scaled));
}

Currency ValCurrency(std::string_view text) { return CurrencyOf(text); }

double Int(double v) { return std::floor(v); }

Currency Int(Currency v) {
  int64_t whole = v.raw / 10000;
  // Integer division drops the fraction toward zero, so negative amounts with a fraction need one
  // more step down: raw -25000 gives -2 with remainder -5000, hence -3. Near the bottom of the
  // range that step can make Whole raise error 6.
  if (v.raw % 10000 < 0) --whole;  // toward minus infinity
  return Currency::Whole(whole);
}

std::string NumText(double v) { return WithBlank(Digits(v)); }
std::string NumText(Currency v) { return WithBlank(CurrencyDigits(v.raw)); }
// Digits runs on the float itself; widened to double first, 0.1 would print as
// 0.10000000149011612.
std::string NumTextSingle(Single v) { return WithBlank(Digits(v)); }
std::string FieldNum(double v) { return Digits(v); }
std::string FieldNum(Currency v) { return CurrencyDigits(v.raw); }
std::string FieldNumSingle(Single v) { return Digits(v); }
std::string FieldText(std::string_view s) { return "\"" + std::string(s) + "\""; }
std::string PrintForm(double v) { return NumText(v) + " "; }
std::string PrintForm(Currency v) { return NumText(v) + " "; }

double Val(std::string_view text) {
  std::string_view s = SkipBlanks(text);
  bool has_exponent;
  size_t len = NumberLength(s, has_exponent);
  if (len == 0) return 0;
  std::string num(s.substr(0, len));
  // from_chars accepts a leading minus but no plus.
  if (num[0] == '+') num.erase(0, 1);
  // from_chars knows only E as the exponent letter, so "1D3" has to become "1E3".
  for (char& c : num)
    if (c == 'D' || c == 'd') c = 'E';
  double v = 0;
  auto res = std::from_chars(num.data(), num.data() + num.size(), v);
  // A number too large or too small for a double reads as 0, just like text that is no number.
  if (res.ec == std::errc::result_out_of_range) return 0;
  return v;
}

std::string FormatMoney(Currency v) {
  int64_t raw = v.raw;
  bool negative = raw < 0;
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  // Rounds the magnitude on integers, half away from zero: raw -15000 gives 1 plus 1 and shows as
  // "-$2".
  uint64_t whole = mag / 10000 + (mag % 10000 >= 5000 ? 1 : 0);
  return WholeText(std::to_string(whole), negative, "$");
}

std::string FormatMoney(double v) {
  bool negative;
  std::string digits = RoundedDigits(v, negative);
  return WholeText(digits, negative, "$");
}

std::string FormatShares(double v) {
  bool negative;
  std::string digits = RoundedDigits(v, negative);
  return WholeText(digits, negative, "");
}

std::string TodayText() {
  WallTime t = GetClock().Now();
  char buf[16];
  // The remainders bound the width of each part, so the text always fits the buffer.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string TimeText() {
  WallTime t = GetClock().Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

// Splits the text at "-" or "/" in one pass, checks the parts against the calendar, then counts
// the days. `days` is written only when the result is true.
bool DateNumber(std::string_view mmddyyyy, int64_t& days) {
  std::string s = Trim(mmddyyyy);
  int parts[3] = {0, 0, 0};
  size_t lengths[3] = {0, 0, 0};
  int part = 0;
  for (char c : s) {
    if (c == '-' || c == '/') {
      if (++part > 2) return false;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      parts[part] = parts[part] * 10 + (c - '0');
      // At most four digits per part also keeps the int from overflowing on a long run of digits.
      if (++lengths[part] > 4) return false;
    } else {
      return false;
    }
  }
  // Month and day may have one or two digits, the year needs exactly four: "1-5-2024" passes,
  // "1-5-24" does not.
  if (part != 2 || lengths[0] == 0 || lengths[0] > 2 || lengths[1] == 0 || lengths[1] > 2 ||
      lengths[2] != 4)
    return false;
  int m = parts[0], d = parts[1], y = parts[2];
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int limit = kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d > limit) return false;
  // Days since 1970-01-01, then shifted to the 30 December 1899 epoch (25569 days earlier).
  int64_t yy = y - (m <= 2);
  // Years are counted from March, with January and February belonging to the year before, so a
  // leap day comes last and shifts no other month. An era is a full 400-year cycle of 146097 days.
  int64_t era = yy / 400;
  int64_t yoe = yy - era * 400;
  // Day of the March-based year, from 0: 1 March gives 0, 1 April gives 155 / 5 = 31, 1 January
  // gives 306.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 01-01-1970 the era is 4, the year in it 369 and the day of the era 135080; 584388 + 135080
  // - 719468 is 0, so the result is 25569.
  days = era * 146097 + doe - 719468 + 25569;
  return true;
}

std::string TrimLeft(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? "" : std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? "" : std::string(s.substr(0, i + 1));
}

// Removes blanks only; tabs stay.
std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// Changes ASCII letters only, whatever the locale; bytes above 127 pass through.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

FieldReader::FieldReader(std::string_view file_name) {
  auto text = ReadWholeFile(file_name);
  if (!text) throw RuntimeError(53, 0, "file not found: " + std::string(file_name));
  *this = FromText(std::move(*text));
}

FieldReader FieldReader::FromText(std::string text) {
  FieldReader r;
  size_t eof = text.find('\x1a');  // a DOS end-of-file mark ends the text
  if (eof != std::string::npos) text.resize(eof);
  r.text_ = std::move(text);
  return r;
}

bool FieldReader::AtEnd() const { return pos_ >= text_.size(); }

std::string FieldReader::Line() {
  if (AtEnd()) throw RuntimeError(62, 0, "input past end of file");
  size_t nl = text_.find('\n', pos_);
  // A last line without a line feed is still returned. When the text does end in one, the position
  // lands at its end, so no extra empty line follows.
  size_t end = nl == std::string::npos ? text_.size() : nl;
  std::string line = text_.substr(pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  pos_ = nl == std::string::npos ? text_.size() : nl + 1;
  return line;
}

namespace {

bool LineEndAt(const std::string& t, size_t p) { return p < t.size() && (t[p] == '\n' || t[p] == '\r'); }

// Steps over one line end (CR LF, LF or a lone CR) at `p`.
size_t PastLineEnd(const std::string& t, size_t p) {
  // Two separate tests, so CR LF is taken as one line end and no empty field appears between the
  // two bytes.
  if (p < t.size() && t[p] == '\r') ++p;
  if (p < t.size() && t[p] == '\n') ++p;
  return p;
}

}  // namespace

std::string FieldReader::Text() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  // Tested after the blanks are skipped: a text with only blanks left raises the error even though
  // AtEnd was false before the call.
  if (AtEnd()) throw RuntimeError(62, 0, "input past end of file");
  std::string value;
  if (text_[pos_] == '"') {
    // Inside quotes commas and blanks belong to the value. A missing closing quote ends the value
    // at the line end, so it cannot swallow the next line.
    size_t start = pos_ + 1, p = start;
    while (p < text_.size() && text_[p] != '"' && !LineEndAt(text_, p)) ++p;
    value = text_.substr(start, p - start);
    if (p < text_.size() && text_[p] == '"') ++p;
    while (p < text_.size() && text_[p] != ',' && !LineEndAt(text_, p)) ++p;  // rest ignored
    // The separator is consumed with the field, so the next read, field or whole line, starts
    // right behind it.
    pos_ = p < text_.size() && text_[p] == ',' ? p + 1 : PastLineEnd(text_, p);
    return value;
  }
  size_t p = pos_;
  while (p < text_.size() && text_[p] != ',' && !LineEndAt(text_, p)) ++p;
  value = TrimRight(std::string_view(text_).substr(pos_, p - pos_));
  while (!value.empty() && value.back() == '\t') value.pop_back();
  pos_ = p < text_.size() && text_[p] == ',' ? p + 1 : PastLineEnd(text_, p);
  return value;
}

namespace {

// The text of the next numeric field; moves `pos` past it and its comma or line end.
std::string NumberField(const std::string& t, size_t& pos) {
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
  if (pos >= t.size()) throw RuntimeError(62, 0, "input past end of file");
  size_t p = pos;
  while (p < t.size() && t[p] != ' ' && t[p] != '\t' && t[p] != ',' && !LineEndAt(t, p)) ++p;
  std::string token = t.substr(pos, p - pos);
  while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  // Blanks after the number are already passed, so "12 , 5" is two fields. With no comma or line
  // end next, the position stays at the following token: "12 34" also reads as two numbers.
  if (p < t.size() && t[p] == ',')
    ++p;
  else
    p = PastLineEnd(t, p);
  pos = p;
  return token;
}

}  // namespace

double FieldReader::Number() { return Val(NumberField(text_, pos_)); }

// Converts from the field's text rather than through Number, which keeps the four decimals exact.
// An empty field gives 0 in both.
Currency FieldReader::Money() { return CurrencyOf(NumberField(text_, pos_)); }

FileText& FileText::Line(std::string_view text) {
  text_.append(text);
  text_ += "\r\n";
  return *this;
}
