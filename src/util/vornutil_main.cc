// vornutil: the sysop utility, run in the game directory; it ends silently on a run-time error.
#include "platform/files.h"
#include "util/vornutil.h"

int main() {
  try {
    auto con = MakeTerminalConsole(0, 1);
    RunVornutil(*con);
    SyncWrittenFiles();  // what the last step wrote is on disk before the utility ends
  } catch (...) {
    // Whatever was written before the error stays as written, and reaches the disk if it can.
    try {
      SyncWrittenFiles();
    } catch (...) {
    }
    return 1;
  }
  return 0;
}
