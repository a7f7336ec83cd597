// The game directory with DOS habits: case-blind names, atomic rewrites, appends, records, deletes.
#include "platform/files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <ctime>
#include <functional>

#include "platform/dir_read.h"
#include "platform/file_sync.h"
#include "platform/file_write.h"
#include "platform/fs_ops.h"
#include "platform/lock.h"
#include "platform/runtime_error.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Run-time error number of a failed file operation.
int ErrorFor(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return 76;  // path not found
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;  // disk full
    case EIO:
      return 57;  // device I/O error
    default:
      return 75;  // path/file access error
  }
}

[[noreturn]] void Fail(int err, const std::string& what) {
  throw RuntimeError(ErrorFor(err), 0, what);
}

// The spelling under which `name` exists in directory `dir` ("" for the current one) among the
// spellings the programs themselves use: as asked, lower case as new files are created, upper
// case as the game often asks. Empty when it exists under none of them.
std::string FindUsualSpelling(const std::string& dir, const std::string& name) {
  const std::string prefix = (dir.empty() ? std::string(".") : dir) + "/";
  const std::string spellings[] = {name, Lower(name), Upper(name)};
  struct stat st;
  for (size_t i = 0; i < 3; ++i) {
    const std::string& s = spellings[i];
    if ((i > 0 && s == spellings[0]) || (i > 1 && s == spellings[1])) continue;  // tried already
    if (Fs().lstat((prefix + s).c_str(), &st) == 0) return s;
  }
  return "";
}

// Every name in directory `dir` ("" for the current one) to `take`, until it returns false. A
// directory that is not there holds nothing; one that cannot be read is a run-time error.
void ReadNames(const std::string& dir, const std::function<bool(std::string_view)>& take) {
  const std::string where = dir.empty() ? std::string(".") : dir;
  const int err = ReadDirectory(where, take);
  if (err != 0 && err != ENOENT && err != ENOTDIR) Fail(err, "cannot read directory " + where);
}

// The spelling under which `name` exists in directory `dir`; empty when it does not. Only a
// name that exists in mixed case, or not at all, costs a reading of the directory.
std::string FindEntry(const std::string& dir, const std::string& name) {
  std::string found = FindUsualSpelling(dir, name);
  if (!found.empty()) return found;
  ReadNames(dir, [&](std::string_view n) {
    if (!SameName(n, name)) return true;
    found = n;
    return false;
  });
  return found;
}

// The length of an open file, -1 when it cannot be told.
int64_t LengthOf(int fd) {
  struct stat st;
  return Fs().fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// A write that added to a file and failed part-way is cut back to the old length, so the file
// keeps whole records and whole lines; errno stays the write's.
void CutBack(int fd, int64_t length) {
  const int err = errno;
  if (length >= 0) (void)!Fs().ftruncate(fd, static_cast<off_t>(length));
  errno = err;
}

// DOS-style match: '*' any run of characters, '?' any one character, case ignored.
bool PatternMatch(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || std::tolower(static_cast<unsigned char>(pat[p])) ==
                                                 std::tolower(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}


// What is told of a name refused because it is a symbolic link (the door logs it).
std::function<void(const std::string&)>& LinkRefusedHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// An open refused for a link reports the name once per refusal; errno stays ELOOP.
int Refused(const std::string& path) {
  static bool telling = false;  // the report appends to a file itself
  if (LinkRefusedHook() && !telling) {
    telling = true;
    try {
      LinkRefusedHook()(path);
    } catch (...) {
    }
    telling = false;
  }
  errno = ELOOP;
  return -1;
}

// The game directory's own files are named relative to it; a file named by an absolute path (the
// BBS's user file or PCBOARD.SYS, written back in place) lies where the BBS keeps it, and a link
// there is the BBS's layout, followed as before.
int NoFollowFor(const std::string& path) { return !path.empty() && path[0] == '/' ? 0 : O_NOFOLLOW; }

int OpenNoFollow(const std::string& path, int flags, mode_t mode) {
  const int fd = Fs().open(path.c_str(), flags | NoFollowFor(path), mode);
  if (fd < 0 && errno == ELOOP) return Refused(path);
  return fd;
}

// Opens `path`; with O_CREAT in `flags`, `created` tells whether this call made the file, so that
// only a new name costs a sync of its directory. A symbolic link is never followed: what is
// written in place (appends, records, the lock file) stays in the game directory, and a new file
// is made with O_EXCL, so that a link put there meanwhile is not written through either.
int OpenCreating(const std::string& path, int flags, bool& created) {
  created = false;
  if ((flags & O_CREAT) == 0) return OpenNoFollow(path, flags, 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = OpenNoFollow(path, flags & ~O_CREAT, 0);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = Fs().open(path.c_str(), flags | O_EXCL | NoFollowFor(path), 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return fd;  // another node made it meanwhile: opened as it is
  }
  errno = EEXIST;
  return -1;
}

// Whole-file reads: regular files only, opened without waiting (a FIFO or a device in a file's
// place would block or never end), and no bigger than the cap.
std::optional<std::string> ReadPath(const std::string& path, int64_t cap = kMaxWholeFile);

std::optional<std::string> ReadPath(const std::string& path, int64_t cap) {
  int fd = Fs().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (Fs().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > cap) {
    Fs().close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = Fs().read(fd, buf, sizeof buf, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fs().close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    // A file that grows while it is read stops at the cap as well.
    if (static_cast<int64_t>(out.size()) > cap) {
      Fs().close(fd);
      return std::nullopt;
    }
  }
  Fs().close(fd);
  return out;
}

// The file at `path` already holds exactly `data` (a rewrite then writes nothing).
bool HoldsAlready(const std::string& path, std::string_view data) {
  struct stat st;
  if (Fs().stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<uint64_t>(st.st_size) != data.size()) return false;
  const std::optional<std::string> old = ReadPath(path);
  return old && *old == data;
}

// A rewrite's temporary name: "." + the file's name + "." + six letters or digits.
bool IsRewriteTemporary(std::string_view n) {
  if (n.size() < 9 || n[0] != '.' || n[n.size() - 7] != '.') return false;
  for (char c : n.substr(n.size() - 6))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string ResolvePath(std::string_view name, bool lower_new) {
  std::string text(name);
  for (char& c : text)
    if (c == '\\') c = '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    if (slash > start) parts.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  std::string out = (!text.empty() && text[0] == '/') ? "/" : "";
  bool missing = false;  // once a component is missing, nothing below it can exist
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string spelled;
    if (part == "." || part == "..") {
      spelled = part;
    } else {
      if (!missing) spelled = FindEntry(out.empty() ? "" : out, part);
      if (spelled.empty()) {
        missing = true;
        spelled = (last && lower_new) ? Lower(part) : part;
      }
    }
    if (!out.empty() && out.back() != '/') out += '/';
    out += spelled;
  }
  if (out.empty()) out = ".";
  return out;
}

DirectoryListing::DirectoryListing(std::string_view dir)
    : dir_(dir.empty() || dir == "." ? std::string() : ResolvePath(dir, false)) {
  if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
}

std::string DirectoryListing::Resolve(std::string_view name) {
  if (name.find_first_of("/\\") != std::string_view::npos)
    return ResolvePath(dir_ + std::string(name));
  const std::string asked(name);
  std::string spelled = FindUsualSpelling(dir_, asked);
  if (spelled.empty()) {
    if (!read_) {
      ReadNames(dir_, [&](std::string_view n) {
        names_.emplace(Lower(n), n);
        return true;
      });
      read_ = true;
    }
    const auto it = names_.find(Lower(asked));
    spelled = it != names_.end() ? it->second : Lower(asked);
  }
  return dir_ + spelled;
}

void DirectoryListing::Created(std::string_view path) {
  if (path.substr(0, dir_.size()) != dir_) return;
  const std::string_view name = path.substr(dir_.size());
  if (name.empty() || name.find('/') != std::string_view::npos) return;
  names_.emplace(Lower(name), name);
}

bool FileExists(std::string_view name) {
  struct stat st;
  return Fs().stat(ResolvePath(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int64_t FileLength(std::string_view name) {
  struct stat st;
  if (Fs().stat(ResolvePath(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileMissingOrEmpty(std::string_view name) { return FileLength(name) <= 0; }

std::optional<std::string> ReadWholeFile(std::string_view name, int64_t cap) {
  return ReadPath(ResolvePath(name), cap);
}

int OpenInGameDirectory(const std::string& path, int flags, bool& created) {
  return OpenCreating(path, flags, created);
}

void SetLinkRefusedReport(std::function<void(const std::string& path)> report) {
  LinkRefusedHook() = std::move(report);
}

void WriteWholeFile(std::string_view name, std::string_view data, bool lower_new) {
  std::string path = ResolvePath(name, lower_new);
  if (HoldsAlready(path, data)) return;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  int fd = Fs().mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno, "cannot write " + path);
  if (!FileWriteAll(temp, fd, data, -1) || Fs().fchmod(fd, NewFileMode()) != 0) {
    int err = errno;
    Fs().close(fd);
    Fs().unlink(temp.c_str());
    Fail(err, "cannot write " + path);
  }
  // The data is on disk before the new name points at it, so a power cut leaves the old file
  // or the new one, never an empty one.
  if (Fs().fsync(fd) != 0) {
    int err = errno;
    Fs().close(fd);
    Fs().unlink(temp.c_str());
    throw RuntimeError(SyncErrorFor(err), 0, "cannot sync " + path);
  }
  if (Fs().close(fd) != 0 || Fs().rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    Fs().unlink(temp.c_str());
    // A directory standing in the file's place is an access error, not a missing path.
    Fail(err == ENOTDIR || err == EISDIR ? EACCES : err, "cannot replace " + path);
  }
  NoteNameChanged(path, true);
}

void AppendToFile(std::string_view name, std::string_view data, DirectoryListing* listing,
                  bool lower_new) {
  std::string path = listing != nullptr ? listing->Resolve(name) : ResolvePath(name, lower_new);
  bool created = false;
  int fd = OpenCreating(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, created);
  if (fd < 0) Fail(errno == EISDIR ? EACCES : errno, "cannot append to " + path);
  if (created) NoteNameChanged(path);
  NoteFileWritten(path);
  // Callers append under the file's lock, so the length stays ours until the write is done.
  const int64_t old = LengthOf(fd);
  if (listing != nullptr && created) listing->Created(path);
  if (!FileWriteAll(path, fd, data, -1)) {
    CutBack(fd, old);
    int err = errno;
    Fs().close(fd);
    Fail(err, "cannot append to " + path);
  }
  if (Fs().close(fd) != 0) Fail(errno, "cannot append to " + path);
}

bool DeleteFile(std::string_view name) {
  const std::string path = ResolvePath(name, false);
  if (Fs().unlink(path.c_str()) != 0) return false;
  NoteNameChanged(path);
  return true;
}

int DeleteByPattern(std::string_view dir, std::string_view pattern) {
  std::string where = dir.empty() ? std::string(".") : ResolvePath(dir, false);
  // "*.*" is every file in DOS, with or without a dot.
  bool all = pattern == "*.*" || pattern == "*";
  std::vector<std::string> doomed;
  ReadNames(where, [&](std::string_view n) {
    if (all || PatternMatch(pattern, n)) doomed.emplace_back(n);
    return true;
  });
  int count = 0;
  for (const std::string& n : doomed) {
    std::string full = where + "/" + n;
    struct stat st;
    if (Fs().lstat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (Fs().unlink(full.c_str()) == 0) ++count;
  }
  if (count > 0) NoteNameChanged(where + "/");
  return count;
}

std::vector<std::string> RemoveLeftoverTemporaries(std::string_view dir, int64_t min_age_seconds) {
  const std::string where = dir.empty() ? std::string(".") : ResolvePath(dir, false);
  std::vector<std::string> leftovers;
  ReadNames(where, [&](std::string_view n) {
    if (IsRewriteTemporary(n)) leftovers.emplace_back(n);
    return true;
  });
  // File times come from the kernel's clock, so the age is told by it too.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  std::vector<std::string> removed;
  for (const std::string& n : leftovers) {
    const std::string full = where + "/" + n;
    struct stat st;
    if (Fs().lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - static_cast<int64_t>(st.st_mtime) < min_age_seconds) continue;
    if (Fs().unlink(full.c_str()) == 0) removed.push_back(n);
  }
  if (!removed.empty()) NoteNameChanged(where + "/");
  return removed;
}

RecordFile::~RecordFile() { Close(); }

void RecordFile::Open(std::string_view name, int record_size, bool create) {
  Close();
  if (record_size <= 0) throw RuntimeError(5, 0, "bad record size");
  std::string path = ResolvePath(name);
  bool created = false;
  int fd = OpenCreating(path, O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), created);
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = OpenNoFollow(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOENT && !create) throw RuntimeError(53, 0, "file not found: " + path);
    Fail(errno == EISDIR ? EACCES : errno, "cannot open " + path);
  }
  // Records are read and written in place in a regular file only (a FIFO or a device there
  // would hang or feed the reads for ever).
  struct stat st;
  if (Fs().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Fs().close(fd);
    throw RuntimeError(75, 0, "cannot open " + path);
  }
  if (created) NoteNameChanged(path);
  fd_ = fd;
  size_ = record_size;
  path_ = path;
}

void RecordFile::Close() {
  if (fd_ >= 0) Fs().close(fd_);
  fd_ = -1;
}

int64_t RecordFile::Count() const {
  if (fd_ < 0) return 0;
  struct stat st;
  if (Fs().fstat(fd_, &st) != 0) throw RuntimeError(75, 0, "cannot read " + path_);
  return static_cast<int64_t>(st.st_size) / size_;
}

void RecordFile::Read(int64_t n, std::string& out) const {
  if (fd_ < 0) throw RuntimeError(52, 0, "file not open");
  if (n < 1) throw RuntimeError(63, 0, "bad record number");
  if (n > Count() || ReadMany(n, 1, out) != 1)
    throw RuntimeError(62, 0, "input past end of " + path_);
}

int64_t RecordFile::ReadMany(int64_t first, int64_t count, std::string& out) const {
  if (fd_ < 0) throw RuntimeError(52, 0, "file not open");
  if (first < 1) throw RuntimeError(63, 0, "bad record number");
  // Reads up to the end of the file as it is now (no separate look at its length).
  out.resize(static_cast<size_t>(std::max<int64_t>(0, count) * size_));
  const off_t at = static_cast<off_t>((first - 1) * size_);
  size_t done = 0;
  while (done < out.size()) {
    ssize_t got = Fs().read(fd_, out.data() + done, out.size() - done, at + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw RuntimeError(75, 0, "cannot read " + path_);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  out.resize(done - done % static_cast<size_t>(size_));
  return static_cast<int64_t>(out.size()) / size_;
}

void RecordFile::Write(int64_t n, std::string_view data) {
  if (fd_ < 0) throw RuntimeError(52, 0, "file not open");
  const int64_t count = Count();
  if (n < 1 || n > count + 1) throw RuntimeError(63, 0, "bad record number");
  const bool adding = n > count;
  // A new record is written under a lock on the file's end, so cutting a failed one back never
  // takes away a record another node added meanwhile.
  std::optional<RecordLock> end;
  if (adding) end.emplace(fd_, (n - 1) * size_, 0);
  WriteRecordAt(n, data, adding);
}

int64_t RecordFile::Append(std::string_view data) {
  if (fd_ < 0) throw RuntimeError(52, 0, "file not open");
  // Every node that adds locks from the end it saw to the end of all offsets, so the ranges
  // overlap and the count read under the lock is final.
  RecordLock end(fd_, Count() * size_, 0);
  const int64_t n = Count() + 1;
  WriteRecordAt(n, data, true);
  return n;
}

void RecordFile::WriteRecordAt(int64_t n, std::string_view data, bool adding) {
  std::string rec(data.substr(0, static_cast<size_t>(size_)));
  rec.resize(static_cast<size_t>(size_), '\0');
  const int64_t at = (n - 1) * size_;
  const int64_t old = adding ? LengthOf(fd_) : -1;
  // A record written back unchanged (the game writes the player's record before every screen)
  // is not noted for the sync point: the disk holds those bytes whether the write reaches it or
  // not, so a step that changed nothing has nothing to sync.
  std::string now;
  if (adding || ReadMany(n, 1, now) != 1 || now != rec) NoteFileWritten(path_);
  if (!FileWriteAll(path_, fd_, rec, at)) {
    if (adding) CutBack(fd_, old);
    Fail(errno == EBADF ? EACCES : errno, "cannot write " + path_);
  }
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}
