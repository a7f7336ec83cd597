// vornadd: adds items to vorn.dat in the current directory; takes no arguments.
#include <cstdio>

#include "itemadd/vornadd.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

int main() {
  int number = 0;
  try {
    auto con = MakeTerminalConsole(0, 1);
    try {
      RunVornadd(*con);
      SyncWrittenFiles();  // the last item added is on disk before the tool ends
      return 0;
    } catch (const RuntimeError& e) {
      number = e.number;
    }
  } catch (const RuntimeError& e) {
    number = e.number;
  }
  // The items added before the error stay, and reach the disk if they can.
  try {
    SyncWrittenFiles();
  } catch (const RuntimeError&) {
  }
  // The console has handed the terminal back by now: the message goes to the plain screen.
  std::fprintf(stderr, "%s\n", RuntimeErrorMessage(number).c_str());
  return 1;
}
