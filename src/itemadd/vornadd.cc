// The item tool's screen around the adding dialogue: title on every pass, grey at the end.
#include "itemadd/vornadd.h"

#include <string>

#include "data/console_dialogue.h"
#include "data/item_add_dialogue.h"

// Wraps the adding dialogue in the tool's own screen and turns run-time error numbers into text.
// The dialogue is handed a callback that clears the screen and prints the yellow title; errors
// pass through to the caller, which can look up their number with RuntimeErrorMessage.
void RunVornadd(Console& con, std::string_view file) {
  ConCls(con);
  RunItemAddDialogue(
      con,
      [&con] {
        ConCls(con);
        ConColor(con, pccolor::kYellow);
        ConPrint(con, kVornaddTitle);
        ConPrint(con);
        ConPrint(con);
      },
      file);
  ConColor(con, pccolor::kGrey);
}

std::string RuntimeErrorMessage(int number) {
  struct Text { int number; const char* text; };
  static constexpr Text kTexts[] = {
      {6, "Overflow"},           {52, "Bad file name or number"}, {53, "File not found"},
      {61, "Disk full"},         {62, "Input past end of file"},  {63, "Bad record number"},
      {64, "Bad file name"},     {70, "Permission denied"},       {75, "Path/File access error"},
      {76, "Path not found"},
  };
  // Number 53 gives "File not found"; one absent from the table, such as 5, falls through to
  // "Unprintable error 5".
  for (const Text& t : kTexts)
    if (t.number == number) return t.text;
  return "Unprintable error " + std::to_string(number);
}
