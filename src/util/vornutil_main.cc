// vornutil: the sysop utility, run in the game directory; it ends silently on a run-time error.
#include "util/vornutil.h"

int main() {
  try {
    auto con = MakeTerminalConsole(0, 1);
    RunVornutil(*con);
  } catch (...) {
    // Whatever was written before the error stays as written.
    return 1;
  }
  return 0;
}
