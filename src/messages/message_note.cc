// Notes the covert actions leave in another player's message file.
#include "data/values.h"
#include "messages/message_file.h"
#include "platform/files.h"
#include "platform/lock.h"

void AppendNote(std::string_view file, const std::vector<std::string>& lines) {
  AppendMessageEntry(file, lines);
}

void AppendNoteLine(std::string_view file, std::string_view line) {
  std::string text = FileText().Line(line).str();
  GameLock lock(LockId::kMessages);
  AppendToFile(file, text);
}
