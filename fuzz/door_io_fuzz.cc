// Fuzzes the door's colour-code processing and its input: DoorRender and DoorPrint on any text,
// and DoorInput reading line noise from a scripted caller and the local keyboard.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/console.h"
#include "platform/port.h"
#include "platform/runtime_error.h"

namespace {

bool InTempDir() {
  // The initialiser runs once per process, on the first call, and its result is kept: if the
  // directory can't be made or entered, every input returns at once. The relative file names used
  // below depend on this change of directory.
  static bool done = [] {
    char tmpl[] = "/tmp/brindlox-fuzz.XXXXXX";
    return mkdtemp(tmpl) != nullptr && chdir(tmpl) == 0;
  }();
  return done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || !InTempDir()) return 0;
  const int fg = data[0] % 18, bg = data[1] % 9;
  const int maxLen = data[2] % 90;
  const bool autoEnter = (data[3] & 1) != 0, echo = (data[3] & 2) != 0;
  // Each bit of data[3] is a separate switch, while data[0] to data[2] are used again further down
  // with other divisors and masks, so changing one byte can move several arguments together.
  const bool ansi = data[3] & 4, local = data[3] & 8;
  // At most 255 bytes go to the text and the remainder becomes keys: with 30 bytes after the
  // header, a split of 10 gives 10 and 20, a split of 200 gives 30 and none.
  const size_t split = data[4];
  std::string_view rest(reinterpret_cast<const char*>(data + 5), size - 5);
  const std::string_view text = rest.substr(0, std::min(split, rest.size()));
  const std::string_view keys = rest.substr(text.size());

  (void)DoorRender(text, fg, bg, data[3] & 16, data[3] & 32);

  FakeClock clock{WallTime{2024, 3, 5, 10, 0, 0}};
  SetClock(&clock);
  DoorResetState();
  MemoryPort port;
  HeadlessConsole console;
  port.Open();
  DoorState& d = Door();
  d.port = local ? nullptr : &port;
  d.console = &console;
  d.SysopConsole = true;
  d.LocalOnly = local ? 1 : 0;
  d.AnsiMode = d.ColourMode = ansi ? -1 : 0;
  d.StatusLineOff = 1;
  d.LastActivityMs = d.DoorStartMs = clock.MonotonicMs();
  d.TimeAllowed = d.TimeLeft = 120;
  d.DoorStartMinute = d.LogonMinute = MinuteOfDay();
  if (local)
    console.TypeText(keys, clock.MonotonicMs());
  else
    port.Type(keys, clock.MonotonicMs());
  try {
    // One byte sets several options here: data[2] = 5 turns newline on and centre off, and makes
    // caseMode 5 % 3 - 1 = 1.
    DoorPrint(text, {.fg = fg,
                     .bg = bg,
                     .blink = (data[3] & 16) != 0,
                     .row = data[0] % 26,
                     .col = data[1] % 82,
                     .newline = (data[2] & 1) != 0,
                     .centre = (data[2] & 2) != 0,
                     .caseMode = static_cast<CaseMode>(data[2] % 3 - 1),
                     .colourCodes = true});
    if (data[3] & 64) {  // the text as a damaged screen file, the keys as the terminal's answers
      WriteWholeFile("vorn.001", text);
      d.RipDetect = data[3] & 128 ? 1 : 0;
      DoorDetectTerminal();
      DoorShowFile("VORN.001", data[2] & 1, data[2] & 2 ? 1 : 0);
      DoorShowRaw("vorn.001", data[2] % 3, data[2] & 4 ? 1 : 0);
    }
    // The keys were queued once, before the try, so the eight calls draw on one script.
    for (int i = 0; i < 8; ++i)
      DoorInput({.maxLen = maxLen,
                 .timeout = 5,
                 .echoFg = fg,
                 .echoBg = bg,
                 .autoEnter = autoEnter,
                 .prompt = text.substr(0, 20),
                 .promptFg = fg,
                 .promptBg = bg,
                 .echo = echo});
    DoorPause();
  } catch (const RuntimeError&) {
  } catch (const SessionEnd&) {
  }
  // The door state was given pointers to port and console, and SetClock one to clock, all locals
  // of this call, so both are reset before returning, also after a caught exception.
  DoorResetState();
  SetClock(nullptr);
  return 0;
}
