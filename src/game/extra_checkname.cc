// EXTRA "CHECKNAME": a new player's alias is good when it holds only capitals A to Z and blanks
// and is not empty after trimming.
#include "data/values.h"
#include "game/extra.h"

void ExtraCheckName(std::string& command, const std::string& name) {
  if (Trim(name).empty()) return;
  for (char c : name) {
    if (c != ' ' && (c < 'A' || c > 'Z')) return;
  }
  command.clear();
}
