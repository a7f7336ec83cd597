// The sysop's screen save and repaint: the local 80x25 model copied out and drawn again on both sides.
#include <string>

#include "door/door.h"
#include "door/door_output.h"
#include "platform/console.h"

namespace {

struct Colours {
  int fg = 7, bg = 0;
  bool blink = false;
  bool operator==(const Colours&) const = default;
};

Colours FromAttr(uint8_t attr) {
  return Colours{attr & 0x0F, (attr >> 4) & 0x07, (attr >> 7) != 0};
}

void PrintRun(const std::string& text, const Colours& c) {
  if (!text.empty()) DoorPrintGlyphs(text, {.fg = c.fg, .bg = c.bg, .blink = c.blink});
}

}  // namespace

void DoorSaveScreen(uint16_t* buffer) {
  Console* c = Door().console;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell cell = c ? c->Model().At(row, col) : Cell{};
      buffer[(row - 1) * 80 + (col - 1)] = static_cast<uint16_t>(cell.ch + 256 * cell.attr);
    }
  }
}

void DoorRepaintScreen(const uint16_t* buffer) {
  DoorCls(0);
  // Runs of equal colours go out together; a cell whose colours differ from the one before
  // first flushes the run in the old colours, then goes out alone in its own.
  Colours previous = FromAttr(static_cast<uint8_t>(buffer[0] >> 8));
  previous.blink = false;
  std::string run;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const uint16_t cell = buffer[(row - 1) * 80 + (col - 1)];
      const Colours colours = FromAttr(static_cast<uint8_t>(cell >> 8));
      const std::string ch(1, static_cast<char>(cell & 0xFF));
      if (colours == previous) {
        run += ch;
        continue;
      }
      PrintRun(run, previous);
      run.clear();
      PrintRun(ch, colours);
      previous = colours;
    }
    PrintRun(run, previous);
    run.clear();
    if (row < 23) DoorNewLine(1);
  }
}
