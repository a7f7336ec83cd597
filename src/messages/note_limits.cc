// The daily counts of wall notes and messages per player (notes.dat: today's date, then one line
// per player who wrote today, "ALIAS",wall notes,messages) and the free-space floor.
#include "messages/note_limits.h"

#include <algorithm>
#include <map>
#include <utility>

#include "data/values.h"
#include "platform/files.h"
#include "platform/free_space.h"
#include "platform/lock.h"
#include "platform/runtime_error.h"

namespace {

using Counts = std::map<std::string, std::pair<int, int>>;  // alias -> wall notes, messages

// Today's counts; none when the file is missing, damaged or of another day.
Counts TodaysCounts() {
  Counts counts;
  const std::optional<std::string> text = ReadWholeFile(kNoteCountFileName);
  if (!text) return counts;
  const std::vector<std::string> lines = SplitLines(*text);
  if (lines.empty()) return counts;
  FieldReader day = FieldReader::FromText(lines[0]);
  if (day.Text() != TodayText()) return counts;
  for (size_t i = 1; i < lines.size(); ++i) {
    FieldReader in = FieldReader::FromText(lines[i]);
    const std::string alias = in.Text();
    const int wall = static_cast<int>(in.Number());
    const int messages = static_cast<int>(in.Number());
    if (!alias.empty()) counts[alias] = {wall, messages};
  }
  return counts;
}

bool BelowFloor() {
  SpaceFree space;
  if (!FreeSpace(".", space)) return false;  // not known: not refused
  const int64_t floor =
      std::min(kFreeSpaceFloorBytes, space.total / 100 * kFreeSpaceFloorPercent);
  return space.free < floor;
}

std::string Key(std::string_view alias) { return Upper(Trim(alias)); }

}  // namespace

std::string NoteRefusal(std::string_view alias, NoteKind kind) {
  if (BelowFloor()) return "The game's disk is nearly full: no new notes for now.";
  const Counts counts = TodaysCounts();
  const auto it = counts.find(Key(alias));
  if (it == counts.end()) return "";
  if (kind == NoteKind::kWall && it->second.first >= kDailyWallNotes)
    return "You have written on the wall " + std::to_string(kDailyWallNotes) +
           " times today: come back tomorrow.";
  if (kind == NoteKind::kMessage && it->second.second >= kDailyMessages)
    return "You have left " + std::to_string(kDailyMessages) +
           " messages today: come back tomorrow.";
  return "";
}

void CountNote(std::string_view alias, NoteKind kind) {
  GameLock lock(LockId::kMessages);
  Counts counts = TodaysCounts();
  auto& [wall, messages] = counts[Key(alias)];
  ++(kind == NoteKind::kWall ? wall : messages);
  FileText t;
  t.Line(FieldText(TodayText()));
  for (const auto& [name, n] : counts)
    t.Line(FieldText(name) + "," + FieldNum(static_cast<double>(n.first)) + "," +
           FieldNum(static_cast<double>(n.second)));
  try {
    WriteWholeFile(kNoteCountFileName, t.str());
  } catch (const RuntimeError& e) {
    // A full disk loses one count, not the note already saved nor the session.
    if (e.number != 61) throw;
  }
}
