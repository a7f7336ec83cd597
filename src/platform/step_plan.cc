// A step being planned: the file layer's writes noted in memory, its reads laid over the disk.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_step_internal.h"
#include "platform/files.h"
#include "platform/fs_ops.h"
#include "platform/runtime_error.h"

namespace step_detail {

// Keeps the writes of a step in memory and answers reads from them; Planning() holds the pointer
// to the current plan, null when no step is planned. Whole, Append and Records enter changes in
// the plan's two maps, files and records. Contents, Length, Overlay, Created and Deleted look
// there, and a false from Contents or Length leaves the caller to ask the disk. All of them but
// Active use the pointer untested, so a plan must be set before they are called. Paths go through
// Norm on the way in, so that "./A" and "A" meet in one entry.
Plan*& Planning() {
  static Plan* plan = nullptr;
  return plan;
}

// Strips leading "./" only: "././A" becomes "A" and "./" becomes empty. A "./" or ".." further in
// stays, and makes a different map key.
std::string Norm(const std::string& path) {
  std::string p = path;
  while (p.starts_with("./")) p = p.substr(2);
  return p;
}

// "A" gives ".", "/A" gives "/" and "x/A" gives "x"; Created compares against these forms.
std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// -1 stands for no file, and a directory or a failed stat counts as that too. An empty file gives
// 0, so existence is tested with >= 0.
int64_t DiskLength(const std::string& path) {
  struct stat st;
  if (Fs().stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

// A device error, or a network file system's lost connection or stale handle: error 57.
bool LostError(int err) { return err == EIO || err == ENOTCONN || err == ESTALE; }

// A file that cannot be opened gives nullopt, whatever the reason; trouble after the open throws
// instead.
std::optional<std::string> DiskRead(const std::string& path) {
  // Without waiting: a FIFO or a device in a file's place would hold the step, and its locks.
  const int fd = Fs().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (Fs().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    Fs().close(fd);
    throw RuntimeError(LostError(err) ? 57 : 75, 0, "cannot read " + path + ": no regular file");
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = Fs().read(fd, buf, sizeof buf, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The close may overwrite errno, so it is kept first.
      const int err = errno;
      Fs().close(fd);
      throw RuntimeError(LostError(err) ? 57 : 75, 0, "cannot read " + path);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  Fs().close(fd);
  return out;
}

// Maps a failed operation's errno to a run-time error: 61 when space, quota or file size ran out,
// 57 for LostError's codes, 75 for the rest.
[[noreturn]] void Failed(int err, const std::string& what) {
  throw RuntimeError(err == ENOSPC || err == EDQUOT || err == EFBIG ? 61 : LostError(err) ? 57 : 75,
                     0, what);
}

}  // namespace step_detail

using step_detail::Norm;
using step_detail::State;
using step_detail::PlannedFile;
using step_detail::RecordSpans;
using step_detail::Span;
using step_detail::DiskLength;
using step_detail::DiskRead;
using step_detail::DirOf;

namespace step_plan {

bool Active() { return step_detail::Planning() != nullptr; }

void Whole(const std::string& path, std::optional<std::string> data) {
  const std::string key = Norm(path);
  // An entry already there is left alone, so the old length and bytes are those from before the
  // step's first touch, not from between two of its writes.
  auto [it, fresh] = step_detail::Planning()->files.try_emplace(key);
  PlannedFile& f = it->second;
  if (fresh) {
    f.old_length = DiskLength(key);
    if (step_detail::Planning()->kind == StepKind::kUndo && f.old_length >= 0) {
      const std::optional<std::string> old = DiskRead(key);
      // Kept apart from the bytes, so that an empty old file differs from one that could not be
      // opened.
      f.has_old = old.has_value();
      f.old = old.value_or("");
    }
  }
  f.state = data ? State::kWhole : State::kDeleted;
  f.data = data ? std::move(*data) : std::string();
  // Otherwise Overlay would still patch reads with records of the deleted file.
  if (!data) step_detail::Planning()->records.erase(key);
}

void Append(const std::string& path, std::string_view data, int64_t length) {
  const std::string key = Norm(path);
  auto [it, fresh] = step_detail::Planning()->files.try_emplace(key);
  PlannedFile& f = it->second;
  // A length the caller already knows saves the stat; it counts only on the first touch.
  if (fresh) f.old_length = length == kLengthUnknown ? DiskLength(key) : length;
  // The disk's bytes must not come back after a deletion: with "abc" on disk, deleting and then
  // appending "x" must read as "x", which kWhole ensures.
  if (!fresh && f.state == State::kDeleted) {
    f.state = State::kWhole;
    f.data.clear();
  }
  f.data.append(data);
}

// `old` must be at least as long as `now`, since the two are compared byte by byte over the length
// of `now`.
void Records(const std::string& path, int64_t offset, std::string_view old, std::string_view now) {
  RecordSpans& r = step_detail::Planning()->records[Norm(path)];
  r.size = static_cast<int64_t>(now.size());
  std::string original(old);
  if (auto it = r.spans.find(offset); it != r.spans.end()) {
    // `old` as read already held this step's bytes: the disk's are the span's old ones.
    original.replace(static_cast<size_t>(it->second.at - offset), it->second.old.size(), it->second.old);
  }
  // Narrows the change to the stretch between the first and last differing bytes: "abcd" to "abXd"
  // gives first 2 and last 3, a span of one byte at offset + 2.
  size_t first = 0, last = now.size();
  while (first < now.size() && original[first] == now[first]) ++first;
  while (last > first && original[last - 1] == now[last - 1]) --last;
  // The record is back to what the disk holds, so an earlier span for it must go too.
  if (first == last) {
    r.spans.erase(offset);
    return;
  }
  Span& s = r.spans[offset];
  s.at = offset + static_cast<int64_t>(first);
  s.old = original.substr(first, last - first);
  s.now = std::string(now.substr(first, last - first));
}

bool Contents(const std::string& path, std::optional<std::string>& data) {
  const auto it = step_detail::Planning()->files.find(Norm(path));
  if (it == step_detail::Planning()->files.end()) return false;
  const PlannedFile& f = it->second;
  if (f.state == State::kDeleted) {
    data.reset();
  } else if (f.state == State::kWhole) {
    data = f.data;
  } else {
    // For an appended file f.data is only the tail. A negative old length means there was no file,
    // so the disk is not read.
    data = (f.old_length >= 0 ? DiskRead(it->first).value_or("") : std::string()) + f.data;
  }
  return true;
}

bool Length(const std::string& path, int64_t& length) {
  const auto it = step_detail::Planning()->files.find(Norm(path));
  if (it == step_detail::Planning()->files.end()) return false;
  const PlannedFile& f = it->second;
  // -1 means no file, as in DiskLength. The max keeps that -1 out of the sum: 5 bytes appended to
  // a missing file make 5, not 4.
  length = f.state == State::kDeleted ? -1
           : f.state == State::kWhole ? static_cast<int64_t>(f.data.size())
                                      : std::max<int64_t>(0, f.old_length) + static_cast<int64_t>(f.data.size());
  return true;
}

void Overlay(const std::string& path, int64_t offset, std::string& buf) {
  const auto it = step_detail::Planning()->records.find(Norm(path));
  if (it == step_detail::Planning()->records.end()) return;
  const RecordSpans& r = it->second;
  const int64_t end = offset + static_cast<int64_t>(buf.size());
  // Spans are keyed by record start, so the search begins one record size early: with size 100, a
  // read at 150 starts looking from 50 and finds the record at 100.
  for (auto s = r.spans.lower_bound(offset - r.size); s != r.spans.end() && s->first < end; ++s) {
    const Span& span = s->second;
    for (size_t i = 0; i < span.now.size(); ++i) {
      const int64_t at = span.at + static_cast<int64_t>(i);
      // A record may stick out of the buffer at either end; those bytes are dropped and the buffer
      // keeps its size.
      if (at >= offset && at < end) buf[static_cast<size_t>(at - offset)] = span.now[i];
    }
  }
}

std::vector<std::string> Created(const std::string& dir) {
  std::vector<std::string> names;
  // An empty directory name becomes ".", which is what DirOf gives for a bare file name.
  const std::string d = Norm(dir).empty() ? "." : Norm(dir);
  for (const auto& [path, f] : step_detail::Planning()->files) {
    // A file that was on disk before the step is left out, even when rewritten.
    if (f.state == State::kDeleted || f.old_length >= 0 || DirOf(path) != d) continue;
    names.push_back(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1));
  }
  return names;
}

// False also covers a path the plan does not know, so it does not prove that the file exists.
bool Deleted(const std::string& path) {
  const auto it = step_detail::Planning()->files.find(Norm(path));
  return it != step_detail::Planning()->files.end() && it->second.state == State::kDeleted;
}

}  // namespace step_plan

