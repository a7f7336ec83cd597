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
#include "platform/file_step.h"
#include "platform/file_sync.h"
#include "platform/file_write.h"
#include "platform/fs_ops.h"
#include "platform/lock.h"
#include "platform/lost_directory.h"
#include "platform/runtime_error.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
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
    case ENOTCONN:
    case ESTALE:
      return 57;  // device I/O error (a failing disk, a network file system cut off)
    default:
      return 75;  // path/file access error
  }
}

[[noreturn]] void Fail(int err, const std::string& what) {
  throw RuntimeError(ErrorFor(err), 0, what);
}

// A call that failed with `err` because the game directory is lost is the run-time error, never a
// missing file or an empty one: the file may be whole on the server.
void FailIfLost(int err, const std::string& what) {
  if (GameDirectoryLost() && (err == ENOTCONN || err == ESTALE || err == EIO)) Fail(err, what);
}
void FailIfLost(const std::string& what) { FailIfLost(errno, what); }

// The error number of a read that failed with `err`: a lost directory's 57, else a path/file
// access error.
int ReadErrorFor(int err) { return ErrorFor(err) == 57 && GameDirectoryLost() ? 57 : 75; }

// The spelling under which `name` exists in directory `dir` ("" for the current one) among the
// spellings the programs themselves use: as asked, lower case as new files are created, upper
// case as the game often asks. Empty when it exists under none of them. With `asked_missing`,
// the name as asked is known not to be there. `length` gets the length of the name found (for a
// regular file; -1 for anything else).
std::string FindUsualSpelling(const std::string& dir, const std::string& name,
                              bool asked_missing = false, int64_t* length = nullptr) {
  const std::string prefix = (dir.empty() ? std::string(".") : dir) + "/";
  const std::string spellings[] = {name, Lower(name), Upper(name)};
  struct stat st;
  for (size_t i = asked_missing ? 1 : 0; i < 3; ++i) {
    const std::string& s = spellings[i];
    if ((i > 0 && s == spellings[0]) || (i > 1 && s == spellings[1])) continue;  // tried already
    if (Fs().lstat((prefix + s).c_str(), &st) == 0) {
      if (length != nullptr) *length = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
      return s;
    }
    FailIfLost("cannot look up " + prefix + s);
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

// A reading of a directory's names, kept: where a name missing in every usual spelling is looked
// for (in mixed case, as a sysop may have copied it in), and where the start-up's clean-up finds
// the temporaries. It serves as long as the directory's inode and times of change are those it
// was read at (one look at the directory instead of a reading); a name in a usual spelling is
// looked up afresh every time. A directory changed in the seconds before its reading may change
// again within the same tick of its file times, unseen: such a reading serves only once.
struct Snapshot {
  std::unordered_map<std::string, std::string> names;  // lower case -> the spelling on disk
  std::vector<std::string> all;                         // as read
  int64_t taken = 0;                                    // kernel clock, seconds
  struct stat dir {};                                   // the directory when it was read
  bool recent = false;                                  // changed just before it was read
};

bool SameDirectory(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Snapshots by directory ("" for the current one), each under the absolute name of the directory
// it was read in.
std::unordered_map<std::string, Snapshot>& Snapshots() {
  static std::unordered_map<std::string, Snapshot> snapshots;
  return snapshots;
}

std::string SnapshotKey(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") + "//" + dir;
}

// The names of directory `dir`, read now, kept as its snapshot. A directory that is not there
// holds nothing and is not kept (it may be made later); one that cannot be read is a run-time
// error.
const Snapshot& ReadSnapshot(const std::string& dir) {
  Snapshot snap;
  const std::string where = dir.empty() ? std::string(".") : dir;
  // The directory as it is before the reading: a change made during it is a change since.
  if (Fs().stat(where.c_str(), &snap.dir) != 0) FailIfLost("cannot look up " + where);
  const int err = ReadDirectory(where, [&](std::string_view n) {
    snap.all.emplace_back(n);
    snap.names.emplace(Lower(n), n);
    return true;
  });
  if (err != 0 && err != ENOENT && err != ENOTDIR) Fail(err, "cannot read directory " + where);
  snap.taken = static_cast<int64_t>(time(nullptr));
  snap.recent = snap.taken - static_cast<int64_t>(snap.dir.st_mtim.tv_sec) < 2;
  static Snapshot none;
  if (err != 0) return none = std::move(snap);
  return Snapshots()[SnapshotKey(dir)] = std::move(snap);
}

// The snapshot of `dir`, read again when there is none or the directory has changed since.
const Snapshot& DirectorySnapshot(const std::string& dir) {
  const auto it = Snapshots().find(SnapshotKey(dir));
  if (it == Snapshots().end() || it->second.recent) return ReadSnapshot(dir);
  const std::string where = dir.empty() ? std::string(".") : dir;
  struct stat now;
  if (Fs().stat(where.c_str(), &now) == 0 && SameDirectory(now, it->second.dir)) return it->second;
  FailIfLost("cannot look up " + where);
  return ReadSnapshot(dir);
}

// A name deleted by this process is gone from the snapshot of its directory.
void ForgetName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
  const auto it = Snapshots().find(SnapshotKey(dir == "." ? "" : dir));
  if (it != Snapshots().end()) it->second.names.erase(Lower(path.substr(slash + 1)));
}

// The spelling under which `name` exists in directory `dir`; empty when it does not. A name in
// none of the usual spellings is looked for in the directory's snapshot, never in a new reading.
// With `asked_missing`, the name as asked is known not to be there.
std::string FindEntry(const std::string& dir, const std::string& name, bool asked_missing) {
  std::string found = FindUsualSpelling(dir, name, asked_missing);
  if (!found.empty()) return found;
  const Snapshot& snap = DirectorySnapshot(dir);
  const auto it = snap.names.find(Lower(name));
  return it != snap.names.end() ? it->second : std::string();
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
  if (fd < 0) {
    FailIfLost("cannot read " + path);
    return std::nullopt;
  }
  struct stat st;
  if (Fs().fstat(fd, &st) != 0) {
    const int err = errno;
    Fs().close(fd);
    FailIfLost(err, "cannot read " + path);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode) || st.st_size > cap) {
    Fs().close(fd);
    errno = EINVAL;  // there, but not read: no look-up under other spellings
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = Fs().read(fd, buf, sizeof buf, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      Fs().close(fd);
      FailIfLost(err, "cannot read " + path);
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

// The file at `path`, whose status is `st`, already holds exactly `data` (a rewrite then writes
// nothing).
bool HoldsAlready(const std::string& path, const struct stat& st, std::string_view data) {
  if (!S_ISREG(st.st_mode)) return false;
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

namespace {

// `name` with '\' as the separator '/': the spelling tried first, before any look-up.
std::string AsAsked(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// ResolvePath, with `asked_missing` when `name` is known not to exist as asked (its last part is
// then not looked up in that spelling again); `found` tells whether the name exists.
std::string ResolveName(std::string_view name, bool lower_new, bool asked_missing, bool* found);

}  // namespace

std::string ResolvePath(std::string_view name, bool lower_new) {
  return ResolveName(name, lower_new, false, nullptr);
}

namespace {

std::string ResolveName(std::string_view name, bool lower_new, bool asked_missing, bool* found) {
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
  bool as_asked = true;  // every component so far under its asked spelling
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string spelled;
    if (part == "." || part == "..") {
      spelled = part;
    } else {
      if (!missing)
        spelled = FindEntry(out.empty() ? "" : out, part, last && asked_missing && as_asked);
      if (spelled.empty()) {
        missing = true;
        spelled = (last && lower_new) ? Lower(part) : part;
      }
      as_asked = as_asked && spelled == part;
    }
    if (!out.empty() && out.back() != '/') out += '/';
    out += spelled;
  }
  if (out.empty()) out = ".";
  if (found != nullptr) *found = !missing;
  return out;
}

}  // namespace

DirectoryListing::DirectoryListing(std::string_view dir)
    : dir_(dir.empty() || dir == "." ? std::string() : ResolvePath(dir, false)) {
  if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
}

std::string DirectoryListing::Resolve(std::string_view name, int64_t* length) {
  if (length != nullptr) *length = kLengthUnknown;
  if (name.find_first_of("/\\") != std::string_view::npos)
    return ResolvePath(dir_ + std::string(name));
  const std::string asked(name);
  std::string spelled = FindUsualSpelling(dir_, asked, false, length);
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
    if (length != nullptr) *length = it != names_.end() ? kLengthUnknown : -1;
  }
  return dir_ + spelled;
}

void DirectoryListing::Created(std::string_view path) {
  if (path.substr(0, dir_.size()) != dir_) return;
  const std::string_view name = path.substr(dir_.size());
  if (name.empty() || name.find('/') != std::string_view::npos) return;
  names_.emplace(Lower(name), name);
}

bool FileExists(std::string_view name) { return FileLength(name) >= 0; }

int64_t FileLength(std::string_view name) {
  struct stat st;
  if (step_plan::Active()) {
    // A step's reads see its planned writes, kept under the names ResolvePath gives.
    const std::string path = ResolvePath(name);
    int64_t planned = -1;
    if (step_plan::Length(path, planned)) return planned;
    if (Fs().stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
  }
  // The name as asked first: for a name that exists so, one call.
  std::string path = AsAsked(name);
  if (Fs().stat(path.c_str(), &st) != 0) {
    FailIfLost("cannot look up " + path);
    if (errno != ENOENT) return -1;
    bool found = false;
    path = ResolveName(name, true, true, &found);
    if (!found) return -1;
    if (Fs().stat(path.c_str(), &st) != 0) {
      FailIfLost("cannot look up " + path);
      return -1;
    }
  }
  if (S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileMissingOrEmpty(std::string_view name) { return FileLength(name) <= 0; }

std::optional<std::string> ReadWholeFile(std::string_view name, int64_t cap) {
  if (step_plan::Active()) {
    const std::string path = ResolvePath(name);
    std::optional<std::string> planned;
    if (step_plan::Contents(path, planned)) return planned;
    return ReadPath(path, cap);
  }
  // The name as asked first: for a name that exists so, no look-up.
  const std::string asked = AsAsked(name);
  std::optional<std::string> text = ReadPath(asked, cap);
  if (text || errno != ENOENT) return text;
  bool found = false;
  const std::string path = ResolveName(name, true, true, &found);
  return found ? ReadPath(path, cap) : std::nullopt;
}

int OpenInGameDirectory(const std::string& path, int flags, bool& created) {
  return OpenCreating(path, flags, created);
}

void SetLinkRefusedReport(std::function<void(const std::string& path)> report) {
  LinkRefusedHook() = std::move(report);
}

void WriteWholeFile(std::string_view name, std::string_view data, bool lower_new) {
  if (step_plan::Active()) return step_plan::Whole(ResolvePath(name, lower_new), std::string(data));
  // The name as asked first: for a name that exists so, no look-up.
  std::string path = AsAsked(name);
  struct stat st;
  bool there = Fs().stat(path.c_str(), &st) == 0;
  if (!there) {
    FailIfLost("cannot write " + path);
    path = ResolveName(name, lower_new, errno == ENOENT, &there);
    there = there && Fs().stat(path.c_str(), &st) == 0;
    if (!there) FailIfLost("cannot write " + path);
  }
  if (there && HoldsAlready(path, st, data)) return;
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
  if (step_plan::Active()) {
    int64_t length = kLengthUnknown;  // the look-up's own, when it tells
    const std::string path =
        listing != nullptr ? listing->Resolve(name, &length) : ResolvePath(name, lower_new);
    if (listing != nullptr) listing->Created(path);
    return step_plan::Append(path, data, length);
  }
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
  std::string path;
  bool created = false;
  int fd = -1;
  if (listing == nullptr) {
    // The name as asked first: a file that exists so is opened without a look-up.
    path = AsAsked(name);
    fd = OpenNoFollow(path, kFlags, 0);
    if (fd < 0 && errno != ENOENT) Fail(errno == EISDIR ? EACCES : errno, "cannot append to " + path);
    if (fd < 0) path = ResolveName(name, lower_new, true, nullptr);
  } else {
    path = listing->Resolve(name);
  }
  if (fd < 0) fd = OpenCreating(path, kFlags | O_CREAT, created);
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
  if (step_plan::Active()) {
    const std::string path = ResolvePath(name, false);
    int64_t length = -1;
    struct stat st;
    const bool there = step_plan::Length(path, length) ? length >= 0
                                                        : Fs().lstat(path.c_str(), &st) == 0;
    if (there) step_plan::Whole(path, std::nullopt);
    return there;
  }
  // The name as asked first: a file that exists so is deleted without a look-up.
  std::string path = AsAsked(name);
  if (Fs().unlink(path.c_str()) != 0) {
    FailIfLost("cannot delete " + path);
    if (errno != ENOENT) return false;
    bool found = false;
    path = ResolveName(name, false, true, &found);
    if (!found) return false;
    if (Fs().unlink(path.c_str()) != 0) {
      FailIfLost("cannot delete " + path);
      return false;
    }
  }
  ForgetName(path);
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
  if (step_plan::Active()) {
    for (const std::string& n : step_plan::Created(where))
      if (all || PatternMatch(pattern, n)) doomed.push_back(n);
    for (const std::string& n : doomed) {
      const std::string full = where + "/" + n;
      if (step_plan::Deleted(full)) continue;
      struct stat st;
      if (Fs().lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      step_plan::Whole(full, std::nullopt);
      ++count;
    }
    return count;
  }
  for (const std::string& n : doomed) {
    std::string full = where + "/" + n;
    struct stat st;
    if (Fs().lstat(full.c_str(), &st) != 0) {
      FailIfLost("cannot look up " + full);
      continue;
    }
    if (S_ISDIR(st.st_mode)) continue;
    if (Fs().unlink(full.c_str()) != 0) {
      FailIfLost("cannot delete " + full);
      continue;
    }
    ForgetName(full);
    ++count;
  }
  if (count > 0) NoteNameChanged(where + "/");
  return count;
}

std::vector<std::string> RemoveLeftoverTemporaries(std::string_view dir, int64_t min_age_seconds) {
  const std::string where = dir.empty() ? std::string(".") : ResolvePath(dir, false);
  // File times come from the kernel's clock, so the age is told by it too.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  // A snapshot younger than the age asked for serves: a temporary made since it was read is
  // younger still, and so not one to remove.
  const std::string key = where == "." ? "" : where;
  const auto kept = Snapshots().find(SnapshotKey(key));
  const Snapshot& snap = kept != Snapshots().end() && now - kept->second.taken < min_age_seconds
                             ? kept->second
                             : ReadSnapshot(key);
  std::vector<std::string> leftovers;
  for (const std::string& n : snap.all)
    if (IsRewriteTemporary(n)) leftovers.push_back(n);
  std::vector<std::string> removed;
  for (const std::string& n : leftovers) {
    const std::string full = where + "/" + n;
    struct stat st;
    if (Fs().lstat(full.c_str(), &st) != 0) {
      FailIfLost("cannot look up " + full);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    if (now - static_cast<int64_t>(st.st_mtime) < min_age_seconds) continue;
    if (Fs().unlink(full.c_str()) == 0) removed.push_back(n);
    else FailIfLost("cannot delete " + full);
  }
  for (const std::string& n : removed) ForgetName(where + "/" + n);
  if (!removed.empty()) NoteNameChanged(where + "/");
  return removed;
}

RecordFile::~RecordFile() { Close(); }

void RecordFile::Open(std::string_view name, int record_size, bool create) {
  Close();
  if (record_size <= 0) throw RuntimeError(5, 0, "bad record size");
  // The name as asked first: a file that exists so is opened without a look-up.
  std::string path = AsAsked(name);
  bool created = false;
  int fd = OpenNoFollow(path, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0 && errno == ENOENT) {
    path = ResolveName(name, true, true, nullptr);
    fd = OpenCreating(path, O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), created);
  }
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = OpenNoFollow(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOENT && !create) throw RuntimeError(53, 0, "file not found: " + path);
    Fail(errno == EISDIR ? EACCES : errno, "cannot open " + path);
  }
  // Records are read and written in place in a regular file only (a FIFO or a device there
  // would hang or feed the reads for ever).
  struct stat st;
  const bool stated = Fs().fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    const int err = stated ? EISDIR : errno;
    Fs().close(fd);
    throw RuntimeError(ReadErrorFor(err), 0, "cannot open " + path);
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
  if (Fs().fstat(fd_, &st) != 0)
    throw RuntimeError(ReadErrorFor(errno), 0, "cannot read " + path_);
  return static_cast<int64_t>(st.st_size) / size_;
}

void RecordFile::Read(int64_t n, std::string& out) const {
  if (fd_ < 0) throw RuntimeError(52, 0, "file not open");
  if (n < 1) throw RuntimeError(63, 0, "bad record number");
  // A record beyond the end reads short: no separate look at the file's length.
  if (ReadMany(n, 1, out) != 1) throw RuntimeError(62, 0, "input past end of " + path_);
}

int64_t RecordFile::ReadMany(int64_t first, int64_t count, std::string& out) const {
  const int64_t got = ReadDisk(first, count, out);
  if (step_plan::Active()) step_plan::Overlay(path_, (first - 1) * size_, out);
  return got;
}

int64_t RecordFile::ReadDisk(int64_t first, int64_t count, std::string& out) const {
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
      throw RuntimeError(ReadErrorFor(errno), 0, "cannot read " + path_);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  out.resize(done - done % static_cast<size_t>(size_));
  return static_cast<int64_t>(out.size()) / size_;
}

void RecordFile::Write(int64_t n, std::string_view data) {
  if (fd_ < 0) throw RuntimeError(52, 0, "file not open");
  if (n < 1) throw RuntimeError(63, 0, "bad record number");
  // A record that is there is read first: written in place, or not at all when it holds these
  // bytes already. Only a record beyond the end needs the file's length.
  if (step_plan::Active()) {
    const int64_t count = Count();
    if (n > count + 1) throw RuntimeError(63, 0, "bad record number");
    if (n > count) throw RuntimeError(5, 0, "no record is added in a step");
    std::string old;
    ReadDisk(n, 1, old);
    std::string rec(data.substr(0, static_cast<size_t>(size_)));
    rec.resize(static_cast<size_t>(size_), '\0');
    return step_plan::Records(path_, (n - 1) * size_, old, rec);
  }
  std::string now;
  if (ReadMany(n, 1, now) == 1) return WriteRecordAt(n, data, false, &now);
  const int64_t count = Count();
  if (n > count + 1) throw RuntimeError(63, 0, "bad record number");
  if (n <= count) return WriteRecordAt(n, data, false, nullptr);  // added meanwhile
  // A new record is written under a lock on the file's end, so cutting a failed one back never
  // takes away a record another node added meanwhile.
  RecordLock end(fd_, (n - 1) * size_, 0);
  WriteRecordAt(n, data, true, nullptr);
}

void RecordFile::WriteBlock(int64_t first, std::string_view old, std::string_view now) {
  if (fd_ < 0) throw RuntimeError(52, 0, "file not open");
  if (first < 1 || old.size() != now.size() || now.size() % static_cast<size_t>(size_) != 0 ||
      first - 1 + static_cast<int64_t>(now.size()) / size_ > Count())
    throw RuntimeError(63, 0, "bad record number");
  const int64_t at = (first - 1) * size_;
  if (step_plan::Active()) {
    for (size_t k = 0; k < now.size(); k += static_cast<size_t>(size_)) {
      const std::string_view o = old.substr(k, static_cast<size_t>(size_));
      const std::string_view n = now.substr(k, static_cast<size_t>(size_));
      if (o != n) step_plan::Records(path_, at + static_cast<int64_t>(k), o, n);
    }
    return;
  }
  if (old == now) return;
  RecordLock lock(fd_, at, static_cast<int64_t>(now.size()));
  NoteFileWritten(path_);
  if (!FileWriteAll(path_, fd_, now, at)) Fail(errno == EBADF ? EACCES : errno, "cannot write " + path_);
}

int64_t RecordFile::Append(std::string_view data) {
  if (fd_ < 0) throw RuntimeError(52, 0, "file not open");
  // Every node that adds locks from the end it saw to the end of all offsets, so the ranges
  // overlap and the count read under the lock is final.
  RecordLock end(fd_, Count() * size_, 0);
  const int64_t n = Count() + 1;
  WriteRecordAt(n, data, true, nullptr);
  return n;
}

void RecordFile::WriteRecordAt(int64_t n, std::string_view data, bool adding,
                               const std::string* now) {
  std::string rec(data.substr(0, static_cast<size_t>(size_)));
  rec.resize(static_cast<size_t>(size_), '\0');
  // A record written back unchanged (the game writes the player's record before every screen)
  // is not written at all: the disk holds those bytes already, so a step that changed nothing
  // writes and syncs nothing.
  if (now != nullptr && *now == rec) return;
  const int64_t at = (n - 1) * size_;
  const int64_t old = adding ? LengthOf(fd_) : -1;
  // A record in place is written under a lock on its range, so that it waits for a step (the
  // maintenance) holding the records until its commit; a new one is under the caller's lock on
  // the file's end. A descriptor that cannot be locked (a file open for reading only) leaves the
  // error to the write.
  std::optional<RecordLock> lock;
  if (!adding && !GameDirectoryLost()) {  // a lost directory's last write takes no lock
    try {
      lock.emplace(fd_, at, size_);
    } catch (const RuntimeError& e) {
      if (e.number == 57) throw;  // the game directory is lost: nothing more is written
    }
  }
  NoteFileWritten(path_);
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
