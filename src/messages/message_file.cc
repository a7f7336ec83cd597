// The players' message files: naming, clearing and appending entries.
#include "messages/message_file.h"

#include "data/values.h"
#include "platform/files.h"
#include "platform/lock.h"

std::string MessageFileFor(int64_t recordNumber) { return std::to_string(recordNumber) + ".MSG"; }

// The date is the day of the call, so clearing the same file again on a later day changes the
// line.
std::string KilledLine() { return "Message file killed on " + TodayText(); }

void KillMessageFile(std::string_view file) {
  // The appenders take this lock too, so a note sent at the same moment lands wholly before the
  // clearing, and is wiped, or wholly after the killed line.
  GameLock lock(LockId::kMessages);
  WriteWholeFile(file, FileText().Line(KilledLine()).str());
}

void AppendMessageEntry(std::string_view file, const std::vector<std::string>& lines,
                        DirectoryListing* listing) {
  FileText t;
  t.Line(kMessageSeparator);
  for (const std::string& l : lines) t.Line(l);
  GameLock lock(LockId::kMessages);
  AppendToFile(file, t.str(), listing);
}
