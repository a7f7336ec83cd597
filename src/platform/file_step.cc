// A step over many files as one: the apply with its syncs and commit, the undo or redo of a step
// a cut left unfinished, and the locks a step holds.
#include "platform/file_step.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/file_step_internal.h"
#include "platform/file_sync.h"
#include "platform/file_write.h"
#include "platform/files.h"
#include "platform/fs_ops.h"
#include "platform/lock.h"
#include "platform/runtime_error.h"

using namespace step_detail;

namespace {

constexpr const char* kPlayerFile = "brindlox.ply";  // the records a step may change
constexpr int64_t kRegionBytes = 1 << 20;  // record spans are applied in reads and writes of this

// Reads [at, at + size) of an open file; short at its end.
std::string ReadAt(int fd, const std::string& path, int64_t at, size_t size) {
  std::string out(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t n = Fs().read(fd, out.data() + done, size - done, at + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Failed(errno, "cannot read " + path);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return out;
}

// After a file's writes: synced now (a file system that syncfs does not reach) or at the pass's
// one sync; then closed.
void Finish(int fd, const std::string& path, bool trusted) {
  if (!trusted && Fs().fdatasync(fd) != 0) {
    const int err = errno;
    Fs().close(fd);
    throw RuntimeError(SyncErrorFor(err), 0, "cannot sync " + path);
  }
  if (trusted) NoteFileWritten(path);
  if (Fs().close(fd) != 0) Failed(errno, "cannot write " + path);
}

std::vector<std::string> Lines(const std::optional<std::string>& text) {
  return text ? SplitLines(*text) : std::vector<std::string>();
}

// Every span of `r` written as `now` (apply, redo) or, where the bytes are still the step's own,
// as `old` (undo).
void WriteSpans(const std::string& path, const RecordSpans& r, bool undo, bool trusted) {
  if (r.spans.empty()) return;
  const int fd = Fs().open(path.c_str(), O_RDWR | O_CLOEXEC | NoFollow(path), 0);
  if (fd < 0) {
    if (errno == ENOENT) return;  // nothing of it to write back
    Failed(errno, "cannot open " + path);
  }
  auto it = r.spans.begin();
  while (it != r.spans.end()) {
    // One region of spans read, changed and written back with one read and one write.
    const int64_t start = it->second.at;
    auto last = it;
    int64_t end = start;
    while (last != r.spans.end() &&
           last->second.at + static_cast<int64_t>(last->second.now.size()) - start <= kRegionBytes) {
      end = std::max(end, last->second.at + static_cast<int64_t>(last->second.now.size()));
      ++last;
    }
    if (last == it) {  // a span larger than a region
      end = start + static_cast<int64_t>(it->second.now.size());
      ++last;
    }
    std::string region = ReadAt(fd, path, start, static_cast<size_t>(end - start));
    const std::string before = region;
    for (auto s = it; s != last; ++s) {
      const Span& span = s->second;
      const size_t at = static_cast<size_t>(span.at - start);
      if (at + span.now.size() > region.size()) continue;  // the file is shorter now
      const std::string_view cur(region.data() + at, span.now.size());
      if (undo) {
        // Only bytes that are still the step's (old or new, a torn write mixing them) go back:
        // a record that another node wrote since keeps that write.
        bool ours = true;
        for (size_t i = 0; i < cur.size() && ours; ++i)
          ours = cur[i] == span.old[i] || cur[i] == span.now[i];
        if (ours) region.replace(at, span.old.size(), span.old);
      } else {
        region.replace(at, span.now.size(), span.now);
      }
    }
    if (region != before && !FileWriteAll(path, fd, region, start)) {
      const int err = errno;
      Fs().close(fd);
      Failed(err, "cannot write " + path);
    }
    it = last;
  }
  Finish(fd, path, trusted);
}

// `note_created` false: the caller notes the new name (a worker thread must not).
void AppendBytes(const std::string& path, const PlannedFile& f, bool trusted, bool note_created = true) {
  const int fd = Fs().open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | NoFollow(path), 0666);
  if (fd < 0) Failed(errno == EISDIR ? EACCES : errno, "cannot append to " + path);
  if (f.old_length < 0 && note_created) NoteNameChanged(path);
  if (!FileWriteAll(path, fd, f.data, -1)) {
    const int err = errno;
    Fs().close(fd);
    Failed(err, "cannot append to " + path);
  }
  Finish(fd, path, trusted);
}

void Unlink(const std::string& path) {
  if (Fs().unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return;
    Failed(errno, "cannot delete " + path);
  }
  NoteNameChanged(path);
}

// A file cut back to `keep` bytes, or given `contents` when they are not a prefix of it.
void Rewrite(const std::string& path, const std::string& current, const std::string& contents) {
  const int fd = Fs().open(path.c_str(), O_WRONLY | O_CLOEXEC | NoFollow(path), 0);
  if (fd < 0) Failed(errno, "cannot write " + path);
  size_t same = 0;
  while (same < contents.size() && contents[same] == current[same]) ++same;
  bool ok = same == contents.size() ||
            FileWriteAll(path, fd, std::string_view(contents).substr(same), static_cast<int64_t>(same));
  ok = ok && Fs().ftruncate(fd, static_cast<off_t>(contents.size())) == 0;
  const int err = errno;
  Fs().close(fd);
  if (!ok) Failed(err, "cannot write " + path);
  NoteFileWritten(path);
}

// The appends where each file is synced on its own (syncfs not trusted): kSyncThreads at once,
// each file opened, appended to, synced and closed by one of them. Several fdatasyncs in flight
// at once cost less than the same one after another (ext4: 0.20 ms a file alone, 0.08 with four
// threads). New names are noted afterwards, by this thread; the first failure is thrown.
constexpr int kSyncThreads = 4;

void AppendSyncingInThreads(const std::vector<const std::pair<const std::string, PlannedFile>*>& work) {
  std::atomic<size_t> next{0};
  std::mutex failed;
  std::optional<RuntimeError> first;
  auto worker = [&] {
    for (size_t i; (i = next++) < work.size();) {
      try {
        AppendBytes(work[i]->first, work[i]->second, false, false);
      } catch (const RuntimeError& e) {
        std::lock_guard<std::mutex> hold(failed);
        if (!first) first = e;
        next = work.size();
      }
    }
  };
  std::vector<std::thread> threads;
  try {
    for (int k = 1; k < kSyncThreads; ++k) threads.emplace_back(worker);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one share the work.
  }
  worker();
  for (std::thread& t : threads) t.join();
  for (const auto* w : work)
    if (w->second.old_length < 0) NoteNameChanged(w->first);
  if (first) throw *first;
}

void Apply(const Plan& p, bool trusted) {
  for (const auto& [path, r] : p.records) WriteSpans(path, r, false, trusted);
  std::vector<const std::pair<const std::string, PlannedFile>*> appends;
  for (const auto& entry : p.files) {
    const PlannedFile& f = entry.second;
    if (f.state == State::kAppend) appends.push_back(&entry);
    if (f.state == State::kWhole) WriteWholeFile(entry.first, f.data, /*lower_new=*/false);
    if (f.state == State::kDeleted) Unlink(entry.first);
  }
  if (!trusted && appends.size() > 1) return AppendSyncingInThreads(appends);
  for (const auto* a : appends) AppendBytes(a->first, a->second, trusted);
}

void UndoFile(const std::string& path, const PlannedFile& f) {
  const std::optional<std::string> current = DiskRead(path);
  if (f.state == State::kAppend) {
    if (!current) return;
    const size_t from = static_cast<size_t>(std::max<int64_t>(0, f.old_length));
    if (current->size() < from) return;
    std::string rest;
    if (current->size() >= from + f.data.size() && current->compare(from, f.data.size(), f.data) == 0) {
      // The step's bytes taken out; whatever another node appended after them stays.
      rest = current->substr(0, from) + current->substr(from + f.data.size());
    } else {
      // Part of the step's bytes reached the disk (lost ones may read as zeros), nothing after.
      if (current->size() > from + f.data.size()) return;
      for (size_t i = from; i < current->size(); ++i)
        if ((*current)[i] != f.data[i - from] && (*current)[i] != '\0') return;
      rest = current->substr(0, from);
    }
    if (f.old_length < 0 && rest.empty()) return Unlink(path);
    if (rest != *current) Rewrite(path, *current, rest);
    return;
  }
  // A rewrite or deletion goes back only while the file is as the step left it.
  const bool as_left = f.state == State::kDeleted ? !current : current && *current == f.data;
  if (!as_left) return;
  if (f.has_old) {
    WriteWholeFile(path, f.old, /*lower_new=*/false);
  } else if (current) {
    Unlink(path);
  }
}

void Undo(const Plan& p) {
  FileSyncPass pass;
  for (const auto& [path, r] : p.records) WriteSpans(path, r, true, true);
  for (const auto& [path, f] : p.files) UndoFile(path, f);
  pass.Finish();
}

void CommitFile(const Plan& p) {
  WriteWholeFile(p.commit_path, p.commit_data, /*lower_new=*/false);
  SyncDirectoryOf(p.commit_path);  // durable now, whatever pass is open around the step
}

void Redo(const Plan& p) {
  {
    FileSyncPass pass;
    for (const auto& [path, r] : p.records) WriteSpans(path, r, false, true);
    for (const auto& [path, f] : p.files) {
      if (f.state == State::kWhole) WriteWholeFile(path, f.data, /*lower_new=*/false);
      if (f.state == State::kDeleted) Unlink(path);
      if (f.state != State::kAppend) continue;
      const std::optional<std::string> current = DiskRead(path);
      const size_t from = static_cast<size_t>(std::max<int64_t>(0, f.old_length));
      if (current && current->size() >= from + f.data.size() &&
          current->compare(from, f.data.size(), f.data) == 0)
        continue;  // there already
      if (current && current->size() > from) Rewrite(path, *current, current->substr(0, from));
      AppendBytes(path, f, true);
    }
    pass.Finish();
  }
  CommitFile(p);
}

bool Committed(const Plan& p) {
  const std::vector<std::string> lines = Lines(DiskRead(p.commit_path));
  for (size_t i = 0; i < p.commit_lines.size(); ++i) {
    const size_t n = static_cast<size_t>(p.commit_lines[i]);
    if (n < 1 || n > lines.size() || lines[n - 1] != p.marks[i]) return false;
  }
  return true;
}

}  // namespace

struct StepLocks::Held {
  RecordFile players;
  std::unique_ptr<RecordLock> records;
  std::vector<std::unique_ptr<GameLock>> locks;
};

StepLocks::StepLocks() : held_(new Held) {
  try {
    try {
      held_->players.Open(kPlayerFile, 1, /*create=*/false);
    } catch (const RuntimeError& e) {
      if (e.number != 53) throw;  // no player file: no records to hold
    }
    if (held_->players.IsOpen()) held_->records = std::make_unique<RecordLock>(held_->players.fd(), 0, 0);
    for (LockId id : {LockId::kMessages, LockId::kTodayFile, LockId::kScroungeTotal,
                      LockId::kRankingFile, LockId::kScoreFile, LockId::kGameLog})
      held_->locks.push_back(std::make_unique<GameLock>(id));
  } catch (...) {
    delete held_;
    throw;
  }
}

StepLocks::~StepLocks() {
  while (!held_->locks.empty()) held_->locks.pop_back();  // the game locks first, records last
  held_->records.reset();
  delete held_;
}

FileStep::FileStep(StepKind kind, std::string what, std::string_view commit_file,
                   std::vector<int> commit_lines) {
  if (Planning() != nullptr) throw RuntimeError(5, 0, "a step inside a step");
  Planning() = new Plan;
  Planning()->kind = kind;
  Planning()->what = std::move(what);
  Planning()->commit_path = Norm(ResolvePath(commit_file));
  Planning()->commit_lines = std::move(commit_lines);
}

FileStep::~FileStep() {
  if (!done_) {
    delete Planning();
    Planning() = nullptr;
  }
}

void FileStep::Commit() {
  std::unique_ptr<Plan> p(Planning());
  Planning() = nullptr;
  done_ = true;
  const auto commit = p->files.find(p->commit_path);
  if (commit == p->files.end() || commit->second.state != State::kWhole)
    throw RuntimeError(5, 0, "a step without its commit");
  p->commit_data = commit->second.data;
  p->files.erase(commit);
  const std::vector<std::string> lines = SplitLines(p->commit_data);
  for (int n : p->commit_lines)
    p->marks.push_back(n >= 1 && static_cast<size_t>(n) <= lines.size() ? lines[static_cast<size_t>(n - 1)] : "");

  WriteJournal(Encode(*p));
  try {
    const bool trusted = GameDirectorySyncfsTrusted();
    {
      FileSyncPass pass;
      Apply(*p, trusted);
      pass.Finish();
    }
    CommitFile(*p);
    RemoveJournal();
  } catch (const RuntimeError&) {
    // An undo step goes back at once where it can; a redo step is finished by the next start.
    if (p->kind == StepKind::kUndo) {
      try {
        if (!Committed(*p)) Undo(*p);
        RemoveJournal();
      } catch (...) {
      }
    }
    throw;
  }
}

std::optional<std::string> RecoverUnfinishedStep() {
  struct stat st;
  if (Fs().lstat(JournalPath().c_str(), &st) != 0) return std::nullopt;
  GameLock maintenance(LockId::kMaintenance);
  StepLocks locks;
  const std::optional<std::string> bytes = DiskRead(JournalPath());
  if (!bytes) return std::nullopt;  // another node recovered it meanwhile
  Plan p;
  std::string line;
  if (!Decode(*bytes, p)) {
    line = "A step's journal was found unfinished: the step had changed nothing.";
  } else if (Committed(p)) {
    line = p.what + " had been finished before a crash.";
  } else if (p.kind == StepKind::kUndo) {
    Undo(p);
    line = p.what + " was cut off by a crash and has been undone; it runs again.";
  } else {
    Redo(p);
    line = p.what + " was cut off by a crash and has been finished.";
  }
  RemoveJournal();
  return line;
}
