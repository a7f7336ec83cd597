// Finding a player by part of the alias or real name, and changing one record in place.
#include <string>

#include "data/console_dialogue.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/screen_text.h"
#include "util/vornutil.h"

namespace {

// Asks about one field until the answer is Y or N.
bool IsWanted(Console& con, const std::string& field) {
  for (;;) {
    ConPrint(con, "Is " + ScreenSafe(TrimRight(field)) + " who you want?");
    std::string answer = Upper(ConTextEntry(con, "[Y]es or [N]o -> "));
    if (answer == "Y") return true;
    if (answer == "N") return false;
  }
}

}  // namespace

int64_t FindPlayer(Console& con, PlayerFile& file, std::string_view name) {
  std::string wanted = Upper(Trim(name));
  if (FileExists(kPlayerFileName)) {
    file.Open();
    for (int64_t n = 1; n <= file.Count(); ++n) {
      PlayerRecord r = file.Read(n);
      // The whole fields, blanks included; a record whose alias matched is not asked again.
      if (r.Alias.find(wanted) != std::string::npos) {
        if (IsWanted(con, r.Alias)) return n;
      } else if (r.RealName.find(wanted) != std::string::npos) {
        if (IsWanted(con, r.RealName)) return n;
      }
    }
  }
  ConPrint(con, "Player not found!");
  ConLineEntry(con, "Press [ENTER]");
  file.Close();
  return 0;
}

void ChangePlayer(PlayerFile& file, int64_t n, const std::function<void(PlayerRecord&)>& change) {
  RecordLock lock(file.raw().fd(), (n - 1) * kPlayerRecordSize, kPlayerRecordSize);
  PlayerRecord r = file.Read(n);
  change(r);
  file.Write(n, r);
}
