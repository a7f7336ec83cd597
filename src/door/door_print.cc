// DoorPrint and its colour-code processing, DoorColourStrings, DoorNewLine, DoorCls, DoorClearEol.
#include <algorithm>
#include <cctype>

#include "door/door.h"
#include "door/door_output.h"
#include "platform/console.h"
#include "platform/port.h"
#include "platform/screen_text.h"

namespace {

// Renders text with inline colour codes twice, as an ANSI string and as plain text, and sends the
// fitting one to the caller and the local screen. DoorPrint leads: it changes case, calls
// DoorRender, settles the tracked cursor, writes out, then advances the cursor by the plain
// length. That cursor, kept in Door() with the mode flags, decides where the next text lands, so
// the line break, clear and erase operations update it too. Foreground pieces end in ";" and
// background pieces in "m", so they only form a sequence when joined in that order.
const char* const kFgPieces[16] = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
const char* const kBgPieces[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};

// The code characters and the colour each one gives its segment.
struct CodeColour {
  char code;
  int colour;
};
// Each colour is 9 or more, so the "*" modifier can subtract 8 and still land in 1 to 7: "@" 11
// becomes 3.
constexpr CodeColour kCodes[] = {{'@', 11}, {'^', 12}, {'|', 13}, {'{', 14},
                                 {'}', 15}, {'~', 9},  {'`', 10}};

int CodeColourOf(char c) {
  for (const CodeColour& cc : kCodes)
    if (cc.code == c) return cc.colour;
  return -1;
}
bool IsCode(char c) { return CodeColourOf(c) >= 0; }
bool IsModifier(char c) { return c == '*' || c == '%'; }

std::string Sequence(int fg, int bg) {
  std::string f, b;
  DoorColourStrings(fg, bg, f, b);
  return f + b;
}

// Removes every modifier group ("%*c", "*%c", "*c", "%c" with c a code character) in one
// left-to-right scan.
std::string StripModifierGroups(std::string s) {
  if (s.find_first_of("*%") == std::string::npos) return s;
  size_t i = 0;
  while (i < s.size()) {
    // Two equal modifiers are no group: "**@" loses only "*@" and keeps its first "*", which
    // matches how ProcessCodes counts the modifiers to drop.
    if (i + 2 < s.size() && IsModifier(s[i]) && IsModifier(s[i + 1]) && s[i] != s[i + 1] &&
        IsCode(s[i + 2])) {
      s.erase(i, 3);
    } else if (i + 1 < s.size() && IsModifier(s[i]) && IsCode(s[i + 1])) {
      s.erase(i, 2);
    } else {
      ++i;
    }
  }
  return s;
}

void EraseFirst(std::string& s, char c) {
  size_t p = s.find(c);
  if (p != std::string::npos) s.erase(p, 1);
}

// Rewrites each pair of equal code characters as a coloured segment. In "<%}ENTER}>" the "}"
// selects 15, "%" makes it blink, and the plain text becomes "<ENTER>". After a segment the base
// colour resumes, even inside an outer segment.
void ProcessCodes(DoorRenderings& r, int fg, int bg, bool blink) {
  r.plain = StripModifierGroups(r.plain);
  std::string& s = r.coloured;
  size_t pos = 0;
  while (pos < s.size()) {
    const char c = s[pos];
    // A code character with no partner further on is ordinary text and stays in both renderings.
    const size_t p2 = IsCode(c) ? s.find(c, pos + 1) : std::string::npos;
    if (p2 == std::string::npos) {
      ++pos;
      continue;
    }
    const size_t p1 = pos;
    int colour = CodeColourOf(c);
    bool segBlink = false;
    size_t drop = 0;
    // The two-character modifiers are tested first; a single test would match the nearer one and
    // leave the other on the screen.
    if (p1 >= 2 && ((s[p1 - 2] == '%' && s[p1 - 1] == '*') || (s[p1 - 2] == '*' && s[p1 - 1] == '%'))) {
      colour -= 8, segBlink = true, drop = 2;
    } else if (p1 >= 1 && s[p1 - 1] == '*') {
      colour -= 8, drop = 1;
    } else if (p1 >= 1 && s[p1 - 1] == '%') {
      segBlink = true, drop = 1;
    }
    // Two erasures cover a bare pair. When the opening character already went with its modifier
    // group, fewer may remain, and EraseFirst then does nothing.
    EraseFirst(r.plain, c);
    EraseFirst(r.plain, c);
    std::string before = s.substr(0, p1 - drop);
    std::string segment = s.substr(p1 + 1, p2 - p1 - 1);
    std::string after = s.substr(p2 + 1);
    std::string segSeq = Sequence(colour, bg);
    if (segBlink) segSeq = DoorBlinking(segSeq, colour);
    std::string restSeq = Sequence(fg, bg);
    if (blink) restSeq = DoorBlinking(restSeq, fg);
    const std::string reset = Door().Esc + "[0m";
    s = before + reset + segSeq + segment + reset + restSeq + after;
    // The inserted sequences hold no code characters: scanning on from the end of `before`
    // reaches the segment's own text next, so pairs inside a segment are processed too.
    pos = before.size();
  }
}

// Set while the repaint prints the local screen's own cells.
bool printing_glyphs = false;

// Row 23 is the lowest the door writes on, which keeps text off the status bar's rows 24 and 25.
void ClampCursor() {
  DoorState& d = Door();
  d.CursorRow = std::clamp(d.CursorRow, 1, 23);
  d.CursorCol = std::clamp(d.CursorCol, 1, 80);
}

}  // namespace

bool DoorCallerOn() {
  const DoorState& d = Door();
  return d.LocalOnly == 0 && d.port != nullptr && d.port->IsOpen();
}

bool DoorLocalOn() {
  const DoorState& d = Door();
  return d.LocalDisplay == -1 && d.console != nullptr && d.SysopConsole;
}

// LocalDisplay is not asked here, so the sysop's keys still work while the local display is off.
bool DoorLocalKeysOn() { return Door().console != nullptr && Door().SysopConsole; }

void DoorCallerSend(std::string_view bytes) {
  if (DoorCallerOn() && !bytes.empty()) Door().port->Send(bytes);
}

void DoorFlushOutput() {
  if (Door().port != nullptr) Door().port->Flush();
}

void DoorLocalWrite(std::string_view bytes) {
  if (DoorLocalOn() && !bytes.empty()) Door().console->Write(bytes);
}

void DoorLocalPlainColour() { DoorLocalWrite(Door().Esc + "[0;1;37;40m"); }

void DoorColourStrings(int fg, int bg, std::string& fgPiece, std::string& bgPiece) {
  const std::string& esc = Door().Esc;
  if (Door().ColourMode == 0) {
    fgPiece = esc + kFgPieces[15];
    bgPiece = kBgPieces[0];
    return;
  }
  fgPiece = esc + (fg >= 0 && fg <= 15 ? kFgPieces[fg] : kFgPieces[15]);
  bgPiece = (bg >= 0 && bg <= 7) ? kBgPieces[bg] : kBgPieces[0];
}

// Relies on Sequence giving 10 characters with the attribute digit at index 2. Dark colours swap
// that digit for 5. Bright ones need their 1 kept, so the sequence is doubled and the digit of the
// second copy, at 10 + 2 = 12, is swapped.
std::string DoorBlinking(std::string seq, int fg) {
  if (fg <= 7) {
    if (seq.size() > 2) seq[2] = '5';
  } else {
    seq += seq;
    if (seq.size() > 12) seq[12] = '5';
  }
  return seq;
}

DoorRenderings DoorRender(std::string_view text, int fg, int bg, bool blink, bool codes) {
  DoorRenderings r;
  std::string lead = Sequence(fg, bg);
  if (blink) lead = DoorBlinking(lead, fg);
  r.coloured = lead + std::string(text);
  r.plain = std::string(text);
  if (codes) ProcessCodes(r, fg, bg, blink);
  return r;
}

void DoorPrint(std::string_view text, const PrintOptions& options) {
  const auto& [fg, bg, blink, beep, row, col, newline, centre, caseMode, colourCodes] = options;
  DoorState& d = Door();
  if (row != 0) d.CursorRow = row;
  if (col != 0) d.CursorCol = col;
  // Texts from the files reach both screens without control bytes (an ESC in an item name would
  // act on the terminal); the game's own texts have none. Names and what players typed are also
  // kept from the 128-159 range by their callers (ScreenSafe), where it cannot be a letter.
  std::string t = printing_glyphs ? std::string(text) : ScreenSafeCp437(text);
  if (caseMode == CaseMode::kUpper)
    for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  else if (caseMode == CaseMode::kLower)
    for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  DoorRenderings r = DoorRender(t, fg, bg, blink, colourCodes && d.NoCodeParse == 0);
  ClampCursor();
  if (centre && r.plain.size() < 81) {
    const int gap = 80 - static_cast<int>(r.plain.size());
    d.CursorCol = gap > 1 ? gap / 2 : 1;
  }
  std::string out;
  if (d.AnsiMode == -1) {
    out = d.Esc + "[" + std::to_string(d.CursorRow) + ";" + std::to_string(d.CursorCol) + "f";
    out += d.ColourMode == -1 ? r.coloured : r.plain;
    out += d.Esc + "[0m";
  } else {
    out = r.plain;
  }
  if (DoorLocalOn()) {
    d.console->SetCursor(d.CursorRow, d.CursorCol);
    DoorLocalWrite(out);
  }
  if (DoorCallerOn()) DoorCallerSend(beep ? out + "\a" : out);
  d.CursorCol = std::min(80, d.CursorCol + static_cast<int>(r.plain.size()));
  if (newline) DoorNewLine(1);
  DoorLocalPlainColour();
  d.NoCodeParse = 0;
}

void DoorPrintGlyphs(std::string_view text, const PrintOptions& options) {
  printing_glyphs = true;
  struct Done {
    ~Done() { printing_glyphs = false; }
  } done;
  DoorPrint(text, options);
}

void DoorNewLine(int count) {
  DoorState& d = Door();
  for (int i = 0; i < count; ++i) {
    DoorCallerSend(d.CrLf);
    DoorLocalWrite("\r\n");
    d.CursorRow += 1;
    if (d.CursorRow > 23) {
      // The caller's screen scrolls one line more while the door keeps writing on row 23.
      if (d.DoorKey != "\r") DoorCallerSend(d.CrLf);
      d.CursorRow = 23;
    }
  }
  if (count >= 1) d.CursorCol = 1;
}

void DoorCls(int bg) {
  DoorState& d = Door();
  d.CursorRow = 1;
  d.CursorCol = 1;
  // Backgrounds 8 to 31 fold onto the first eight, so 12 becomes 4; anything else out of range
  // turns black.
  if (bg >= 8 && bg <= 31) bg %= 8;
  else if (bg > 31 || bg < 0) bg = 0;
  const std::string clear = Sequence(15, bg) + d.Esc + "[2J";
  // Terminals of today clear without moving the cursor; the door counts on it being at the top
  // left after a clear, so the caller is sent home as well.
  if (DoorCallerOn()) DoorCallerSend(d.AnsiMode == -1 ? clear + d.Esc + "[H" : std::string("\f"));
  if (DoorLocalOn()) {
    if (d.RipMode == 1) DoorLocalWrite("!|*\r\n");
    if (d.AnsiMode == -1) {
      d.console->SetCursor(1, 1);
      DoorLocalWrite(clear);
    } else {
      d.console->Clear(7);
    }
    d.console->SetCursor(1, 1);
    // The clear wiped the whole local screen, status bar included, so it is drawn again.
    DoorStatusLine();
  }
}

void DoorClearEol(int row, int col, int bg) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  DoorState& d = Door();
  const std::string erase = Sequence(15, bg) + d.Esc + "[0K";
  if (DoorLocalOn()) {
    d.console->SetCursor(row, col);
    DoorLocalWrite(erase);
  }
  if (DoorCallerOn()) {
    // The empty print is there for its position sequence, so the erase starts at the right cell.
    // It also moves the tracked cursor, which is why DoorPause saves and restores its own copy.
    DoorPrint("", {.row = row, .col = col});
    // A plain caller's terminal takes no escape sequences: it gets none.
    if (d.AnsiMode == -1) DoorCallerSend(erase);
  }
  // With no caller on, the tracked cursor has not moved, and this takes the local screen back to
  // it after the erase.
  DoorPrint("", {.row = d.CursorRow, .col = d.CursorCol});
  if (DoorLocalOn()) d.console->SetCursor(d.CursorRow, d.CursorCol);
}
