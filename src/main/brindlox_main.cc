// brindlox: the door game's program entry — joins the command line into its tail, gives the
// usage text and the offline repair a plain console on standard output, and runs a session.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "door/door_state.h"
#include "game/brindlox_game.h"
#include "platform/console.h"
#include "platform/runtime_error.h"

namespace {

// The plain console of the usage text and the offline repair: lines go straight to standard
// output, so they stay readable after the program ends and also reach a pipe.
class LineConsole : public HeadlessConsole {
 public:
  void Clear(uint8_t attr = 7) override {
    HeadlessConsole::Clear(attr);
    if (isatty(STDOUT_FILENO)) std::fputs("\x1b[2J\x1b[H", stdout);
  }
  void WriteLine(std::string_view text) override {
    HeadlessConsole::WriteLine(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
  }
};

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tail = CommandTail(argc, argv);
  LineConsole lineConsole;
  if (ClassifyCommandTail(tail) != CommandKind::kSession) {
    Door().console = &lineConsole;
    Door().SysopConsole = true;
  }
  // A session's devices are chosen by the door's start-up: the caller's channel from
  // BRINDLOX_PORT (none in local play) and the local screen on a terminal that is not the
  // caller's channel (docs/channel-and-sysop.md).
  try {
    int status = RunBrindlox(tail);
    Door().console = nullptr;
    return status;
  } catch (const SessionEnd& end) {
    return end.status;
  }
}
