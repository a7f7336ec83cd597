// A step over many files that a power cut or a kill leaves undone or done, never half: the
// daily maintenance and the monthly reset. While a step is planned, the file layer's writes
// (whole-file rewrites, appends, deletions, record writes) are only noted and its reads see them;
// Commit() then writes the journal brindlox.jnl (what undoes the step, or what redoes it) and
// syncs it, applies the step, syncs everything it wrote, makes the commit (the score file's new
// date) durable, and removes the journal. At the next start, RecoverUnfinishedStep() finds a
// journal left by a cut: it undoes the step (or, for a redo journal, finishes it) and notes it in
// the game log. A torn journal (its checksum does not match) means nothing had been changed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kJournalFileName = "brindlox.jnl";

enum class StepKind {
  kUndo,  // the journal holds the old bytes: a cut before the commit undoes the step
  kRedo,  // the journal holds the new state: a cut before the commit finishes the step
};

// The locks of everything a step changes, taken in the one order every holder of two of them
// keeps: the player file's records (all of them and its end), then the messages, today.dat,
// vorntot.dat, the ranking, the score file and the game log. Held from before the step reads
// anything until its journal is gone, so no other node's write to those files falls between
// the step's change and its commit. The caller holds the maintenance lock.
class StepLocks {
 public:
  StepLocks();
  ~StepLocks();
  StepLocks(const StepLocks&) = delete;
  StepLocks& operator=(const StepLocks&) = delete;
 private:
  struct Held;
  Held* held_;
};

class FileStep {
 public:
  // `what` names the step in the game log; `commit_file` is written last, and the lines
  // `commit_lines` (numbered from 1) of its new contents tell that the step was committed.
  FileStep(StepKind kind, std::string what, std::string_view commit_file,
           std::vector<int> commit_lines);
  // A step left without Commit() (an error while planning) changes nothing.
  ~FileStep();
  FileStep(const FileStep&) = delete;
  FileStep& operator=(const FileStep&) = delete;
  // Applies what was planned as one step. A failure after the journal was written undoes what
  // was applied (an undo step) or leaves the journal for the next start (a redo step), and
  // throws the RuntimeError.
  void Commit();
 private:
  bool done_ = false;
};

// At a start, before anything else touches the game directory: a journal left by a cut is
// rolled back (or forward) under the maintenance lock and the step's locks. Returns the line
// for the game log when a journal was found (the caller writes it).
std::optional<std::string> RecoverUnfinishedStep();

// The file layer's side of a step being planned (files.cc). Paths are as ResolvePath gives them.
namespace step_plan {
bool Active();
// A whole-file rewrite (nullopt: a deletion).
void Whole(const std::string& path, std::optional<std::string> data);
// `length`: the file's length as just seen (-1 missing), or kLengthUnknown (files.h).
void Append(const std::string& path, std::string_view data, int64_t length);
// A record file's bytes at `offset`: `old` as the disk holds them, `now` as the step leaves them.
void Records(const std::string& path, int64_t offset, std::string_view old, std::string_view now);
// The planned state of a file: true when the plan decides; `data` nullopt when it is missing.
bool Contents(const std::string& path, std::optional<std::string>& data);
// The planned length (-1 missing); false when the plan leaves the file as it is.
bool Length(const std::string& path, int64_t& length);
// The planned record bytes laid over `buf`, read from `path` at `offset`.
void Overlay(const std::string& path, int64_t offset, std::string& buf);
// Names planned to exist in directory `dir` (as ResolvePath gives it, "." for the current one)
// that the disk does not hold yet; and whether `path` is planned to be deleted.
std::vector<std::string> Created(const std::string& dir);
bool Deleted(const std::string& path);
}  // namespace step_plan
