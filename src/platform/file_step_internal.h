// Shared by the step's files (file_step.cc, step_plan.cc, step_journal.cc): the plan of a step
// and the journal that holds it on disk.
#pragma once
#include <fcntl.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_step.h"

namespace step_detail {

// The open flag that keeps a step from writing through a symbolic link in the game directory
// (its files are named relative to it); a path the sysop named in full is followed.
inline int NoFollow(const std::string& path) {
  return !path.empty() && path[0] == '/' ? 0 : O_NOFOLLOW;
}


enum class State : uint8_t { kAppend = 0, kWhole = 1, kDeleted = 2 };

struct PlannedFile {
  State state = State::kAppend;
  std::string data;         // appended bytes, or the new contents
  int64_t old_length = -1;  // on disk when first planned; -1 missing
  bool has_old = false;     // an undo step's rewritten or deleted file: its old contents
  std::string old;
};

struct Span {
  int64_t at = 0;  // in the file
  std::string old, now;
};

struct RecordSpans {
  int64_t size = 0;  // of a record
  std::map<int64_t, Span> spans;  // by the record's offset
};

struct Plan {
  StepKind kind = StepKind::kUndo;
  std::string what, commit_path, commit_data;
  std::vector<int> commit_lines;
  std::vector<std::string> marks;  // the commit file's lines that tell the step committed
  std::map<std::string, PlannedFile> files;
  std::map<std::string, RecordSpans> records;
};


// The plan being filled, nullptr when no step is planned.
Plan*& Planning();

// "./x" as "x": one key per file.
std::string Norm(const std::string& path);
std::string DirOf(const std::string& path);
// A regular file's length, -1 when there is none.
int64_t DiskLength(const std::string& path);
// A file's contents, nullopt when there is none; a failed read is a RuntimeError.
std::optional<std::string> DiskRead(const std::string& path);
[[noreturn]] void Failed(int err, const std::string& what);

// The journal: always spelt in lower case, as the step creates it, so that looking for it costs
// one lstat at a start and never a reading of the directory.
std::string JournalPath();
std::string Encode(const Plan& p);
// False for a journal that is torn, cut short or not one.
bool Decode(std::string_view bytes, Plan& p);
// Written, synced with its directory; removed, with its directory synced.
void WriteJournal(const std::string& bytes);
void RemoveJournal();

}  // namespace step_detail
