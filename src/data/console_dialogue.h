// The plain console dialogues of the two sysop programs: clear screen, PC colours, cursor
// position, printed lines, and the two kinds of typed input (a whole line, or one field).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "data/values.h"
#include "platform/console.h"

// The sixteen PC text colours.
namespace pccolor {
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
              kGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
              kLightRed = 12, kLightMagenta = 13, kYellow = 14, kBrightWhite = 15;
}  // namespace pccolor

// Clears the whole screen in the current colours and puts the cursor home.
void ConCls(Console& con);
// Foreground 0-15, background 0-7 (higher background numbers fold onto 0-7 as on the PC).
void ConColor(Console& con, int fg, int bg = pccolor::kBlack);
void ConLocate(Console& con, int row, int col);
// Prints text and ends the line; ConPut leaves the cursor right after the text.
void ConPrint(Console& con, std::string_view text = "");
void ConPut(Console& con, std::string_view text);

// What a refused field entry shows before the prompt comes again.
constexpr const char* kRedoText = "Redo from start";

// Line entry: the prompt, then the whole typed line as it is. The end of the input is the
// run-time error 62 (input past end).
std::string ConLineEntry(Console& con, std::string_view prompt);
// Field entry of a text: blanks at both ends dropped, a text in double quotes taken without
// them; a comma outside quotes (a second value) is refused and asked again.
std::string ConTextEntry(Console& con, std::string_view prompt);
// Field entry of a number: an empty entry is 0; anything that is not one number is refused
// and asked again.
double ConNumberEntry(Console& con, std::string_view prompt);
// Field entry of a CURRENCY amount (refused when out of the type's range).
Currency ConMoneyEntry(Console& con, std::string_view prompt);
// Field entry of a whole number (rounded to the nearest, halves to even; refused beyond the
// range of a 32-bit integer).
int32_t ConWholeEntry(Console& con, std::string_view prompt);

// The field forms without a console, for the entries above: false when refused.
bool ParseFieldText(std::string_view typed, std::string& out);
bool ParseFieldNumber(std::string_view typed, double& out);
