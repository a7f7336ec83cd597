// The players' message files n.MSG: the name from the record number, the "killed" line, and the
// appended entries (separator line, then the entry's lines).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DirectoryListing;

constexpr const char* kMessageSeparator = "==========";

// "12.MSG" for record 12.
std::string MessageFileFor(int64_t recordNumber);
// The one line a fresh or cleared message file holds: "Message file killed on " + today.
std::string KilledLine();
// Replaces the file with the killed line alone.
void KillMessageFile(std::string_view file);
// Appends the separator and `lines` (CR LF each) in one write under the messages lock; a missing
// file is created by the append. A loop over many players' files passes its listing of the game
// directory, taken under the messages lock it holds for the whole loop.
void AppendMessageEntry(std::string_view file, const std::vector<std::string>& lines,
                        DirectoryListing* listing = nullptr);
// A note to another player: the separator line and `lines` appended to their message file
// (created when missing).
void AppendNote(std::string_view file, const std::vector<std::string>& lines);
// One line appended without a separator (the answer of a primed weapon to a shot).
void AppendNoteLine(std::string_view file, std::string_view line);
