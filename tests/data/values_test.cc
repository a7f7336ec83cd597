// Tests of the value forms: number texts, Val, CURRENCY, money, dates and field reads.
#include "data/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/error_of.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

// The three forms differ in their blanks: the text form has a blank or a minus in front, the field
// form only the minus, and the print form is the text form plus a trailing blank. Negative zero
// loses its sign, and 1e20 is written with all its digits rather than an exponent.
TEST(NumberForms, TextFieldAndPrintFormsOfDoubles) {
  struct Case {
    double v;
    const char *text, *field, *print;
  } cases[] = {
      {5, " 5", "5", " 5 "},
      {-3, "-3", "-3", "-3 "},
      {0, " 0", "0", " 0 "},
      {-0.0, " 0", "0", " 0 "},
      {2.5, " 2.5", "2.5", " 2.5 "},
      {0.5, " 0.5", "0.5", " 0.5 "},
      {-0.5, "-0.5", "-0.5", "-0.5 "},
      {5000, " 5000", "5000", " 5000 "},
      {-0.25, "-0.25", "-0.25", "-0.25 "},
      {1234567, " 1234567", "1234567", " 1234567 "},
      {1e20, " 100000000000000000000", "100000000000000000000", " 100000000000000000000 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumText(c.v), c.text) << c.v;
    EXPECT_EQ(FieldNum(c.v), c.field) << c.v;
    EXPECT_EQ(PrintForm(c.v), c.print) << c.v;
  }
}

// A float widened to double shows digits it never had: 0.1f becomes about 0.10000000149. The
// Single versions must therefore choose their digits at float precision.
TEST(NumberForms, SinglesUseTheirOwnShortestDigits) {
  struct Case {
    float v;
    const char *text, *field;
  } cases[] = {
      {0.1f, " 0.1", "0.1"},
      {2.5f, " 2.5", "2.5"},
      {1.1f, " 1.1", "1.1"},
      {-7.3f, "-7.3", "-7.3"},
      {8.0f, " 8", "8"},
      {0.0f, " 0", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumTextSingle(c.v), c.text) << c.v;
    EXPECT_EQ(FieldNumSingle(c.v), c.field) << c.v;
  }
}

// The raw value counts ten-thousandths, so 21000 is 2.1 and 1 is 0.0001. Zeros are dropped only
// after the decimal point: raw 50000000 stays 5000.
TEST(NumberForms, CurrencyKeepsAtMostFourDecimalsWithoutTrailingZeros) {
  struct Case {
    int64_t raw;
    const char *field, *text;
  } cases[] = {
      {12345678, "1234.5678", " 1234.5678"},
      {10000, "1", " 1"},
      {210000, "21", " 21"},
      {21000, "2.1", " 2.1"},
      {1, "0.0001", " 0.0001"},
      {-5000, "-0.5", "-0.5"},
      {-123450000, "-12345", "-12345"},
      {0, "0", " 0"},
      {50000000, "5000", " 5000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldNum(Currency::FromRaw(c.raw)), c.field) << c.raw;
    EXPECT_EQ(NumText(Currency::FromRaw(c.raw)), c.text) << c.raw;
  }
  EXPECT_EQ(PrintForm(Currency::Whole(21)), " 21 ");
  EXPECT_EQ(FieldText("NOBODY"), "\"NOBODY\"");
}

// 1.23456 is 12345.6 ten-thousandths and becomes 12346, while 1.23454 is 12345.4 and becomes
// 12345. Negative values mirror the positive ones.
TEST(Currency, FromDoubleRoundsToTenThousandthsHalfAwayFromZero) {
  struct Case {
    double v;
    int64_t raw;
  } cases[] = {
      {2.5, 25000}, {-2.75, -27500}, {1.23456, 12346}, {-1.23456, -12346},
      {0.1, 1000},  {1.23454, 12345}, {0, 0},          {12345678.9, 123456789000},
  };
  for (const Case& c : cases) EXPECT_EQ(Currency::FromDouble(c.v).raw, c.raw) << c.v;
  EXPECT_EQ(ErrorOf([] { Currency::FromDouble(1e300); }), 6);
  // NaN fails both a "too large" and a "too small" comparison, so a range check has to be written
  // so that it catches NaN as well.
  EXPECT_EQ(ErrorOf([] { Currency::FromDouble(std::nan("")); }), 6);
}

// Sums, differences and conversions at the ends of the CURRENCY range, and the 32-bit counters:
// a result that fits is exact, one that does not is error 6 (never a wrapped value).
TEST(Currency, ArithmeticAtTheLimitsIsExactOrErrorSix) {
  // The range isn't symmetric: 0 - min would be 2^63, one more than kMax, so it overflows, while
  // min + max is exactly -1.
  constexpr int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  const Currency max = Currency::FromRaw(kMax), min = Currency::FromRaw(kMin);
  const Currency one = Currency::FromRaw(1);
  // For whole amounts the limit is 922337203685477, since one more times 10000 is
  // 9223372036854780000, above kMax. The sale row adds up to 922999999999000 and so exceeds it,
  // although each of its two parts fits.
  struct Case {
    const char* what;
    // The sum is wrapped in a function so that it runs inside ErrorOf, where its error can be
    // caught, and not while the table is built.
    std::function<Currency()> f;
    int64_t raw;  // the result when it fits
    int error;
  } cases[] = {
      {"max + 0", [&] { return max + Currency(); }, kMax, 0},
      {"max + one ten-thousandth", [&] { return max + one; }, 0, 6},
      {"min - one ten-thousandth", [&] { return min - one; }, 0, 6},
      {"min + max", [&] { return min + max; }, -1, 0},
      {"0 - min", [&] { return Currency() - min; }, 0, 6},
      {"max - max", [&] { return max - max; }, 0, 0},
      {"the wrapped sale",
       [] { return Currency::Whole(919999999999000) + Currency::Whole(3000000000000); }, 0, 6},
      {"+= past the top", [&] { Currency c = max; c += one; return c; }, 0, 6},
      {"-= past the bottom", [&] { Currency c = min; c -= one; return c; }, 0, 6},
      {"largest whole", [] { return Currency::Whole(922337203685477); }, 9223372036854770000, 0},
      {"one whole more", [] { return Currency::Whole(922337203685478); }, 0, 6},
      {"smallest whole", [] { return Currency::Whole(-922337203685477); }, -9223372036854770000,
       0},
      {"one whole less", [] { return Currency::Whole(-922337203685478); }, 0, 6},
      {"920 trillion from a double", [] { return Currency::FromDouble(920e12); },
       9200000000000000000, 0},
      {"-2^63 / 10000 from a double", [] { return Currency::FromDouble(-922337203685477.5808); },
       kMin, 0},
      {"2^63 / 10000 from a double", [] { return Currency::FromDouble(922337203685477.5808); }, 0,
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Currency result;
    EXPECT_EQ(ErrorOf([&] { result = c.f(); }), c.error);
    // After an error `result` still holds its default value, so raw is compared only for the rows
    // that fit.
    if (c.error == 0) {
      EXPECT_EQ(result.raw, c.raw);
    }
  }
  // The second addend is 64 bits wide and must be checked at full width: INT64_MAX cut to 32 bits
  // would be -1, and 0 + -1 would pass as a valid sum.
  struct Count {
    int32_t a;
    int64_t b;
    int32_t sum;
    int error;
  } counts[] = {
      {INT32_MAX - 1, 1, INT32_MAX, 0}, {INT32_MAX, 1, 0, 6},   {INT32_MIN, -1, 0, 6},
      {INT32_MIN, 1, INT32_MIN + 1, 0}, {0, INT64_MAX, 0, 6},   {5, -7, -2, 0},
  };
  for (const Count& c : counts) {
    int32_t sum = 0;
    EXPECT_EQ(ErrorOf([&] { sum = LongSum(c.a, c.b); }), c.error) << c.a << " + " << c.b;
    if (c.error == 0) {
      EXPECT_EQ(sum, c.sum) << c.a << " + " << c.b;
    }
  }
}

TEST(Currency, TextReadsExactlyToFourPlaces) {
  struct Case {
    const char* text;
    int64_t raw;
  } cases[] = {
      {" 0.1", 1000},    {" 0.0001", 1},  {"0.00005", 1},  {"-0.00005", -1}, {" 2.5 extra", 25000},
      {"abc", 0},        {"", 0},         {"1E2", 1000000},
      {" 922337203685477.5807", INT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ValCurrency(c.text).raw, c.raw) << c.text;
  // The text is a well-formed number, but 922337203685478 times 10000 exceeds the 64-bit range, so
  // it's an overflow and not a 0.
  EXPECT_EQ(ErrorOf([] { ValCurrency(" 922337203685478"); }), 6);
}

// Leading blanks are skipped, and reading stops at the first character that can't continue the
// number. D serves as an exponent letter like E, an exponent without digits is ignored ("1E" is
// 1), and a blank after the sign leaves no number ("- 5" is 0).
TEST(Val, ReadsAsFarAsTheTextFormsANumber) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"  12abc", 12},  {"-3.5", -3.5},  {".5", 0.5},     {"-.5", -0.5},   {"EMPTY", 0},
      {"STARTOVER", 0}, {"", 0},         {"   ", 0},       {" 1.5E2", 150}, {"2D3", 2000},
      {"1E", 1},        {"1e-2x", 0.01}, {"+7", 7},       {"- 5", 0},      {"1.2.3", 1.2},
      {"  -0.5  ", -0.5}, {"12 34", 12}, {"5000,", 5000}, {".", 0},        {"\"5\"", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.want) << '"' << c.text << '"';
}

// Negative fractions go down, not towards zero: -0.5 gives -1 where a cast to int would give 0.
TEST(Int, IsTheFloor) {
  EXPECT_EQ(Int(2.7), 2);
  EXPECT_EQ(Int(-2.3), -3);
  EXPECT_EQ(Int(5), 5);
  EXPECT_EQ(Int(-0.5), -1);
}

// An amount that rounds to zero leaves a bare dollar sign with neither digit nor minus, so callers
// can't expect a digit. Rounding happens in one step: 999.4999 gives 999, whereas going through
// 999.5 first would give 1,000.
TEST(FormatMoney, DollarsRoundedWithCommas) {
  struct Case {
    int64_t raw;
    const char* want;
  } cases[] = {
      {0, "$"},
      {12346000, "$1,235"},   // 1234.6
      {-50000, "-$5"},
      {9994999, "$999"},      // 999.4999
      {5000, "$1"},           // 0.5 rounds away from zero
      {-5000, "-$1"},
      {-4000, "$"},           // -0.4 rounds to nothing
      {10000000, "$1,000"},
      {1000000, "$100"},
      {12345670000, "$1,234,567"},
      {210000, "$21"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMoney(Currency::FromRaw(c.raw)), c.want) << c.raw;
  EXPECT_EQ(FormatMoney(1234.6), "$1,235");
  EXPECT_EQ(FormatMoney(0.0), "$");
  EXPECT_EQ(FormatMoney(-5.0), "-$5");
  // With 2.5 and -2.5 the double form shows that halves go away from zero; rounding halves to even
  // would give 2.
  EXPECT_EQ(FormatMoney(2.5), "$3");
  EXPECT_EQ(FormatMoney(-2.5), "-$3");
  EXPECT_EQ(FormatMoney(123456789012.0), "$123,456,789,012");
}

TEST(FormatShares, SameFormWithoutTheDollar) {
  // Without the dollar sign, zero leaves nothing at all, so the result can be an empty string.
  EXPECT_EQ(FormatShares(0), "");
  EXPECT_EQ(FormatShares(5000), "5,000");
  EXPECT_EQ(FormatShares(1234567.5), "1,234,568");
  // A negative number of three digits gets no comma between the minus and the first digit.
  EXPECT_EQ(FormatShares(-250), "-250");
  EXPECT_EQ(FormatShares(999), "999");
}

TEST(Dates, TodayAndTimeTextFromTheClock) {
  FakeClock clock({2024, 3, 5, 7, 8, 9});
  SetClock(&clock);
  EXPECT_EQ(TodayText(), "03-05-2024");
  EXPECT_EQ(TimeText(), "07:08:09");
  // 07:08:09 plus 16:51:50 is 23:59:59, the last second of the day, so the next second has to
  // change the date and the time together.
  clock.Advance((16 * 3600 + 51 * 60 + 50) * 1000LL);
  EXPECT_EQ(TodayText(), "03-05-2024");
  EXPECT_EQ(TimeText(), "23:59:59");
  clock.Advance(1000);
  EXPECT_EQ(TodayText(), "03-06-2024");
  EXPECT_EQ(TimeText(), "00:00:00");
  // The clock is a local variable, so the global pointer must be cleared before it goes out of
  // scope.
  SetClock(nullptr);
}

// January 1, 1900 is day 2, and 31 days of January plus 28 of February bring March 1 to 61,
// because 1900 wasn't a leap year. February 29 is therefore accepted for 2000 and refused for
// 1900.
TEST(Dates, DateNumberCountsDaysFromTheEndOf1899) {
  struct Case {
    const char* date;
    int64_t days;
  } good[] = {
      {"12-30-1899", 0}, {"12-31-1899", 1}, {"01-01-1900", 2},     {"03-01-1900", 61},
      {"01-01-2000", 36526}, {"02-29-2000", 36585}, {"03-01-2000", 36586}, {"1-2-2000", 36527},
  };
  for (const Case& c : good) {
    // -99 is no expected result, so a call that returns true without setting the number fails.
    int64_t days = -99;
    EXPECT_TRUE(DateNumber(c.date, days)) << c.date;
    EXPECT_EQ(days, c.days) << c.date;
  }
  int64_t a, b;
  // ASSERT stops the test here, since a and b have no value unless DateNumber succeeds.
  ASSERT_TRUE(DateNumber("12-31-2023", a));
  ASSERT_TRUE(DateNumber("01-02-2024", b));
  EXPECT_EQ(b - a, 2);
  // The refused texts cover months and days out of range, a two-digit year, a fourth part and a
  // missing separator. One-digit months and days are accepted above.
  for (const char* bad : {"13-01-2000", "00-10-2000", "02-30-2000", "02-29-1900", "04-31-2021",
                          "01-00-2000", "ab-cd-efgh", "", "EMPTY", "01-01-94", "01-01-2000-1",
                          "0101-2000"}) {
    int64_t days = 0;
    EXPECT_FALSE(DateNumber(bad, days)) << bad;
  }
}

TEST(Trim, BlanksOnly) {
  // Blanks inside the text stay; only those at the ends go.
  EXPECT_EQ(Trim("  A B  "), "A B");
  EXPECT_EQ(TrimLeft("  A "), "A ");
  EXPECT_EQ(TrimRight("  A "), "  A");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(Upper("John q. Public"), "JOHN Q. PUBLIC");
}

TEST(FieldReader, FieldAndLineReads) {
  FieldReader in = FieldReader::FromText(
      "  \"Quoted, with comma\" trailing junk,next\r\n"
      "plain text  , more\r\n"
      " 5000\r\n"
      "-7.5,3\n"
      ".5\r\n"
      "\"unterminated\r\n"
      "\"a\",b\r\n"
      "last");
  // After the closing quote the rest up to the comma is skipped, so the junk doesn't become a
  // field of its own.
  EXPECT_EQ(in.Text(), "Quoted, with comma");
  EXPECT_EQ(in.Text(), "next");
  // An unquoted field loses its trailing blanks before the comma.
  EXPECT_EQ(in.Text(), "plain text");
  EXPECT_EQ(in.Text(), "more");
  EXPECT_EQ(in.Number(), 5000);
  EXPECT_EQ(in.Number(), -7.5);
  EXPECT_EQ(in.Number(), 3);
  EXPECT_EQ(in.Number(), 0.5);
  // A quote that is never closed ends at the line end and doesn't swallow the following line.
  EXPECT_EQ(in.Text(), "unterminated");
  EXPECT_EQ(in.Line(), "\"a\",b");  // a whole-line read keeps quotes and commas
  EXPECT_FALSE(in.AtEnd());
  // The last line has no line end, yet it is returned whole, and only after it is the end reached.
  EXPECT_EQ(in.Line(), "last");
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(ErrorOf([&] { in.Number(); }), 62);
  EXPECT_EQ(ErrorOf([&] { in.Text(); }), 62);
  EXPECT_EQ(ErrorOf([&] { in.Line(); }), 62);
}

TEST(FieldReader, MoneyIsReadExactly) {
  FieldReader in =
      FieldReader::FromText("1234.5678\r\n21\r\n-0.0001\r\n99999999999.9999\r\n0.00005\r\nJUNK\r\n");
  // The reads follow the order of the text, since each one takes the next field. 99999999999.9999
  // gives raw 999999999999999, and JUNK reads as 0 without an error.
  EXPECT_EQ(in.Money().raw, 12345678);
  EXPECT_EQ(in.Money().raw, 210000);
  EXPECT_EQ(in.Money().raw, -1);
  EXPECT_EQ(in.Money().raw, 999999999999999);
  EXPECT_EQ(in.Money().raw, 1);  // a fifth decimal of 5 rounds away from zero
  EXPECT_EQ(in.Money().raw, 0);
  EXPECT_TRUE(in.AtEnd());
  // The whole CURRENCY range reads back exactly; beyond it is an overflow.
  FieldReader edge = FieldReader::FromText(
      "922337203685477.5807\r\n-922337203685477.5808\r\n123456789012345.6789\r\n"
      "922337203685477.58075\r\n922337203685477.5808\r\n1E30\r\n");
  EXPECT_EQ(edge.Money().raw, INT64_MAX);
  EXPECT_EQ(edge.Money().raw, INT64_MIN);
  EXPECT_EQ(edge.Money().raw, 1234567890123456789);
  // 922337203685477.58075 rounds up to one unit past the top, and the next value is that unit
  // itself, which fits only as a negative amount. 1E30 is far outside.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ErrorOf([&] { edge.Money(); }), 6);
}

TEST(FieldReader, FilesLongLinesAndTheEndOfFileMark) {
  ScratchDir dir;
  EXPECT_EQ(ErrorOf([] { FieldReader in("none.dat"); }), 53);
  std::string long_line(1000, 'x');
  // The file is written, read whole and opened under three spellings of its name, so file lookup
  // must ignore case.
  WriteWholeFile("Notes.TXT", FileText().Line(long_line).Line("").Line("\"NOBODY\"").str());
  EXPECT_EQ(ReadWholeFile("notes.txt").value(), long_line + "\r\n\r\n\"NOBODY\"\r\n");
  FieldReader in("NOTES.txt");
  EXPECT_EQ(in.Line(), long_line);
  // An empty line in the middle is returned as an empty text and isn't taken for the end of the
  // file.
  EXPECT_EQ(in.Line(), "");
  EXPECT_EQ(in.Text(), "NOBODY");
  EXPECT_TRUE(in.AtEnd());
  // The character 0x1A ends the text for the reader, so the bytes after it aren't read and AtEnd
  // is already true after the 7.
  FieldReader dos = FieldReader::FromText("7\r\n\x1a garbage after the mark\r\n");
  EXPECT_EQ(dos.Number(), 7);
  EXPECT_TRUE(dos.AtEnd());
}

}  // namespace
