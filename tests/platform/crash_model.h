// A power-cut model of the file layer for tests. Installed in the file-system table, it lets
// every call reach the real directory (so a session runs as usual) except the syncs, which it
// only records, and keeps its own account: contents per inode, names per directory, and the
// order of every change since each one's last sync. From that it computes what the directory
// would hold after a power cut at any point of the recording:
//   - an inode keeps its contents as of its last sync; each later write may be absent, present,
//     or cut at a 512-byte boundary of the file, and a write that extended the file may leave
//     the new length filled with zeros;
//   - a directory's names as of its last sync, followed by a prefix (in order) of the creates,
//     renames and deletions made in it since; a rename moves the inode, durable data or not.
// Two file systems: a local one whose syncfs(2) writes out everything (ext4 by its statfs type),
// and one whose syncfs does nothing and whose statfs type is FUSE's, as the kernel treats a FUSE
// daemon: there only fdatasync, fsync and a directory's fsync put anything on disk.
// It also knows, for each name, the whole contents it was given (the first contents, each file
// renamed onto it, each new file) and which inodes were written as records, so a test can check
// that a crash state holds only what a power cut may leave.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs_ops.h"

// The regular files of one directory, by name.
using DirState = std::map<std::string, std::string>;

// What a power cut does to one write made since its inode's last sync.
enum class WriteFate { kAbsent, kPresent, kTorn, kZeros };

// One crash state to compute: how many of each directory's unsynced changes survive, and each
// unsynced write's fate (by its event number).
struct CrashChoice {
  std::string what;
  std::function<size_t(const std::string& dir, size_t unsynced)> keep_dir_ops;
  std::function<WriteFate(size_t event)> fate;
};

enum class ModelFs { kLocal, kFuse };

inline const char* FsName(ModelFs fs) { return fs == ModelFs::kLocal ? "local disk" : "FUSE"; }

class CrashModel {
 public:
  // The current directory's regular files are taken as they are, all on disk.
  explicit CrashModel(ModelFs fs = ModelFs::kLocal) : fs_(fs) {
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      if (!e.is_regular_file()) continue;
      const std::string name = e.path().filename();
      const int ino = NewInode(ReadReal(name));
      live_[kDir][name] = ino;
      initial_names_[kDir][name] = ino;
      epochs_[name].push_back({ino, data_[ino], 0});
    }
    initial_data_ = data_;
    Install();
  }
  ~CrashModel() { ResetFsOps(); }
  CrashModel(const CrashModel&) = delete;
  CrashModel& operator=(const CrashModel&) = delete;

  // Crash points: 0 (before the first change) to Changes() (after the last).
  size_t Changes() const { return events_.size(); }
  // Marks the present point as one where everything written must be on disk (a wait for the
  // caller, after its sync point).
  void MarkDurablePoint() { durable_points_.push_back(events_.size()); }
  const std::vector<size_t>& DurablePoints() const { return durable_points_; }

  // The unsynced writes at point `p`, by event number.
  std::vector<size_t> UnsyncedWrites(size_t p) const {
    std::vector<size_t> out;
    Replay(p, nullptr, &out);
    return out;
  }
  // The writes among them that a 512-byte boundary cuts in the middle.
  std::vector<size_t> TearableWrites(size_t p) const {
    std::vector<size_t> out;
    for (size_t e : UnsyncedWrites(p))
      if (CutOf(events_[e]) > 0) out.push_back(e);
    return out;
  }

  // The directory as a power cut at point `p` would leave it under `choice`.
  DirState StateAt(size_t p, const CrashChoice& choice) const { return Replay(p, &choice, nullptr); }
  // The directory as it really was at point `p` (nothing lost).
  DirState LiveAt(size_t p) const {
    const CrashChoice all{"all", [](const std::string&, size_t n) { return n; },
                          [](size_t) { return WriteFate::kPresent; }};
    return StateAt(p, all);
  }

  // The fixed states of a crash point, then `mixes` random ones drawn from `rng`.
  std::vector<CrashChoice> ChoicesAt(size_t p, int mixes, std::mt19937& rng) const {
    auto none = [](const std::string&, size_t) -> size_t { return 0; };
    auto all = [](const std::string&, size_t n) { return n; };
    auto absent = [](size_t) { return WriteFate::kAbsent; };
    auto present = [](size_t) { return WriteFate::kPresent; };
    std::vector<CrashChoice> out = {
        {"nothing unsynced survives", none, absent},
        {"everything survives", all, present},
        {"names survive, no unsynced data", all, absent},
        {"names survive, new lengths as zeros", all, [](size_t) { return WriteFate::kZeros; }},
    };
    for (size_t torn : TearableWrites(p)) {
      out.push_back({"write " + std::to_string(torn) + " torn", all,
                     [torn](size_t e) { return e == torn ? WriteFate::kTorn : WriteFate::kPresent; }});
    }
    for (int i = 0; i < mixes; ++i) {
      const uint32_t seed = static_cast<uint32_t>(rng());
      out.push_back({"random mix " + std::to_string(seed),
                     [seed](const std::string& dir, size_t n) {
                       std::mt19937 r(seed ^ static_cast<uint32_t>(std::hash<std::string>()(dir)));
                       return static_cast<size_t>(r() % (n + 1));
                     },
                     [seed](size_t e) {
                       std::mt19937 r(seed ^ static_cast<uint32_t>(e * 2654435761u));
                       return static_cast<WriteFate>(r() % 4);
                     }});
    }
    return out;
  }

  // What is wrong with `state` as the result of a power cut at point `p` ("" when nothing):
  // every name holds one of its whole contents, or such contents followed by part of what was
  // later appended to it (bytes of a lost write may read as zeros), or, for a record file, any
  // sector-wise mix of its contents since; the lock file and rewrites' temporary files aside.
  std::string Check(size_t p, const DirState& state) const {
    const std::map<int, std::vector<std::string>> versions = VersionsUpTo(p);
    std::set<std::string> names;
    for (const auto& [n, _] : state) names.insert(n);
    for (const auto& [n, _] : epochs_) names.insert(n);
    std::ostringstream wrong;
    for (const std::string& name : names) {
      if (Ignored(name)) continue;
      const auto found = state.find(name);
      const std::optional<std::string> got =
          found == state.end() ? std::nullopt : std::optional<std::string>(found->second);
      if (!Acceptable(name, got, p, versions))
        wrong << name << " holds " << (got ? Show(*got) : "nothing") << "; ";
    }
    return wrong.str();
  }

  // A state written out as a directory's files (for a new session to run on).
  static void Materialize(const DirState& state, const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& [name, data] : state) {
      if (Ignored(name)) continue;
      std::ofstream(dir + "/" + name, std::ios::binary) << data;
    }
  }

  // The lock file holds nothing, and a rewrite's temporary file is no name of the game.
  static bool Ignored(const std::string& name) {
    return name == "brindlox.lck" || (name.size() > 7 && name[0] == '.');
  }

 private:
  static constexpr const char* kDir = ".";
  enum class Kind { kWrite, kTruncate, kSyncFile, kSyncDir, kSyncAll, kCreate, kRename, kUnlink };
  struct Event {
    Kind kind = Kind::kWrite;
    int ino = -1;
    int64_t offset = 0;
    std::string data = {};  // a write's bytes
    int64_t old_size = 0;   // the file's length before a write; a truncate's new length
    std::string dir = {}, name = {}, to = {};
  };
  // The contents a name was given at one moment: `base` whole (nullopt: the name was deleted),
  // then whatever was written to `ino` afterwards.
  struct Epoch {
    int ino;
    std::optional<std::string> base;
    size_t since;
  };

  static std::string ReadReal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Show(const std::string& s) {
    std::string out = std::to_string(s.size()) + " bytes \"";
    for (char c : s.substr(0, 40)) out += (c >= 32 && c < 127) ? c : '.';
    return out + "\"";
  }
  // "./x", "x" -> (".", "x"); "d/x" -> ("d", "x").
  static std::pair<std::string, std::string> Split(const std::string& path) {
    std::string p = path;
    while (p.starts_with("./")) p = p.substr(2);
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {kDir, p};
    return {p.substr(0, slash), p.substr(slash + 1)};
  }
  static std::string DirName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    while (p.starts_with("./")) p = p.substr(2);
    return p.empty() ? kDir : p;
  }
  int NewInode(std::string contents) {
    data_.push_back(std::move(contents));
    return static_cast<int>(data_.size()) - 1;
  }
  void Add(Event e) { events_.push_back(std::move(e)); }

  // The 512-byte boundary at which a write is cut "in its middle": bytes written before it;
  // 0 when no boundary falls inside the write.
  static int64_t CutOf(const Event& e) {
    const int64_t end = e.offset + static_cast<int64_t>(e.data.size());
    int64_t cut = (e.offset + static_cast<int64_t>(e.data.size()) / 2) / 512 * 512;
    if (cut <= e.offset) cut = (e.offset / 512 + 1) * 512;
    return cut < end ? cut - e.offset : 0;
  }
  static void Apply(std::string& data, const Event& e, WriteFate fate) {
    if (e.kind == Kind::kTruncate) {
      if (fate != WriteFate::kAbsent) data.resize(static_cast<size_t>(e.old_size));
      return;
    }
    const size_t at = static_cast<size_t>(e.offset);
    size_t n = e.data.size();
    if (fate == WriteFate::kAbsent) return;
    if (fate == WriteFate::kZeros) {  // the length reached the disk, the bytes did not
      if (at + n > data.size()) data.resize(at + n, '\0');
      return;
    }
    if (fate == WriteFate::kTorn) n = static_cast<size_t>(CutOf(e) > 0 ? CutOf(e) : 0);
    if (at + n > data.size()) data.resize(at + n, '\0');
    std::copy(e.data.begin(), e.data.begin() + static_cast<std::ptrdiff_t>(n), data.begin() + at);
  }
  static void ApplyName(std::map<std::string, std::map<std::string, int>>& names, const Event& e) {
    auto& dir = names[e.dir];
    if (e.kind == Kind::kCreate) dir[e.name] = e.ino;
    if (e.kind == Kind::kUnlink) dir.erase(e.name);
    if (e.kind == Kind::kRename) {
      dir.erase(e.name);
      dir[e.to] = e.ino;
    }
  }

  // Replays the first `p` changes: what is on disk after each sync, what came after it. With a
  // choice, the crash state of ".", else the unsynced writes into `unsynced`.
  DirState Replay(size_t p, const CrashChoice* choice, std::vector<size_t>* unsynced) const {
    std::map<std::string, std::map<std::string, int>> names = initial_names_;
    std::vector<std::string> data = initial_data_;
    data.resize(data_.size());
    std::map<std::string, std::vector<size_t>> dir_ops;
    std::map<int, std::vector<size_t>> writes;
    auto sync_ino = [&](int ino) {
      for (size_t i : writes[ino]) Apply(data[ino], events_[i], WriteFate::kPresent);
      writes[ino].clear();
    };
    auto sync_dir = [&](const std::string& d) {
      for (size_t i : dir_ops[d]) ApplyName(names, events_[i]);
      dir_ops[d].clear();
    };
    for (size_t i = 0; i < p; ++i) {
      const Event& e = events_[i];
      switch (e.kind) {
        case Kind::kWrite:
        case Kind::kTruncate: writes[e.ino].push_back(i); break;
        case Kind::kCreate:
        case Kind::kRename:
        case Kind::kUnlink: dir_ops[e.dir].push_back(i); break;
        case Kind::kSyncFile: sync_ino(e.ino); break;
        case Kind::kSyncDir: sync_dir(e.dir); break;
        case Kind::kSyncAll:
          for (auto& [ino, _] : writes) sync_ino(ino);
          for (auto& [d, _] : dir_ops) sync_dir(d);
          break;
      }
    }
    if (choice == nullptr) {
      for (const auto& [ino, list] : writes)
        for (size_t i : list)
          if (events_[i].kind == Kind::kWrite) unsynced->push_back(i);
      std::sort(unsynced->begin(), unsynced->end());
      return {};
    }
    for (auto& [d, list] : dir_ops) {
      const size_t keep = std::min(list.size(), choice->keep_dir_ops(d, list.size()));
      for (size_t k = 0; k < keep; ++k) ApplyName(names, events_[list[k]]);
    }
    for (auto& [ino, list] : writes)
      for (size_t i : list) Apply(data[ino], events_[i], choice->fate(i));
    DirState out;
    for (const auto& [name, ino] : names[kDir]) out[name] = data[ino];
    return out;
  }

  // Each inode's contents after every write up to point `p` (the first entry as it started).
  std::map<int, std::vector<std::string>> VersionsUpTo(size_t p) const {
    std::vector<std::string> data = initial_data_;
    data.resize(data_.size());
    std::map<int, std::vector<std::string>> versions;
    for (int ino = 0; ino < static_cast<int>(data.size()); ++ino) versions[ino].push_back(data[ino]);
    for (size_t i = 0; i < p; ++i) {
      const Event& e = events_[i];
      if (e.kind != Kind::kWrite && e.kind != Kind::kTruncate) continue;
      Apply(data[e.ino], e, WriteFate::kPresent);
      versions[e.ino].push_back(data[e.ino]);
    }
    return versions;
  }

  bool Acceptable(const std::string& name, const std::optional<std::string>& got, size_t p,
                  const std::map<int, std::vector<std::string>>& versions) const {
    const auto it = epochs_.find(name);
    // A name the recording never gave contents to was missing at the start and stays so.
    if (it == epochs_.end()) return !got;
    const auto initial = initial_names_.find(kDir);
    bool missing_allowed = initial == initial_names_.end() || !initial->second.contains(name);
    for (const Epoch& ep : it->second) {
      if (ep.since > p) break;
      if (!ep.base) {
        missing_allowed = true;
        continue;
      }
      if (got && Fits(*got, ep, versions.at(ep.ino))) return true;
    }
    return !got && missing_allowed;
  }

  // `got` as the inode of `ep` may be left: its whole base, then part of what was added later,
  // lost bytes read as zeros; for a record file, each sector as in one of its versions or zeros.
  bool Fits(const std::string& got, const Epoch& ep, const std::vector<std::string>& all) const {
    const std::string& base = *ep.base;
    const auto start = std::find(all.begin(), all.end(), base);
    const std::vector<std::string> since(start == all.end() ? all.begin() : start, all.end());
    const std::string& last = since.empty() ? base : since.back();
    if (records_.contains(ep.ino)) {
      size_t longest = 0;
      for (const std::string& v : since) longest = std::max(longest, v.size());
      if (got.size() > longest) return false;
      for (size_t at = 0; at < got.size(); at += 512) {
        const std::string sector = got.substr(at, 512);
        bool ok = sector == std::string(sector.size(), '\0');
        for (const std::string& v : since) {
          // A version shorter than the sector reads as zeros past its end.
          std::string part = at < v.size() ? v.substr(at, sector.size()) : std::string();
          part.resize(sector.size(), '\0');
          ok = ok || part == sector;
        }
        if (!ok) return false;
      }
      return true;
    }
    if (got.size() < base.size() || got.size() > last.size()) return false;
    if (got.compare(0, base.size(), base) != 0) return false;
    for (size_t i = base.size(); i < got.size(); ++i)
      if (got[i] != last[i] && got[i] != '\0') return false;
    return true;
  }

  void Install() {
    const FsOps real = RealFsOps();
    FsOps& ops = Fs();
    ops.open = [this, real](const char* path, int flags, mode_t mode) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      const auto [dir, name] = Split(path);
      const bool existed = live_[dir].contains(name);
      const int fd = real.open(path, flags, mode);
      if (fd < 0) return fd;
      struct stat st;
      if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        dir_fds_[fd] = DirName(path);
        return fd;
      }
      if (!existed && (flags & O_CREAT) != 0) Created(dir, name);
      if (live_[dir].contains(name)) fds_[fd] = live_[dir][name];
      return fd;
    };
    ops.mkostemp = [this, real](char* tmpl, int flags) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      const int fd = real.mkostemp(tmpl, flags);
      if (fd < 0) return fd;
      const auto [dir, name] = Split(tmpl);
      fds_[fd] = Created(dir, name);
      return fd;
    };
    ops.write = [this, real](const std::string& path, int fd, const char* data, size_t size,
                             int64_t offset) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      const auto known = fds_.find(fd);
      const int64_t old_size = known == fds_.end() ? 0 : static_cast<int64_t>(data_[known->second].size());
      const ssize_t n = real.write(path, fd, data, size, offset);
      if (n <= 0 || known == fds_.end()) return n;
      const int64_t at = offset >= 0 ? offset : lseek(fd, 0, SEEK_CUR) - n;
      if (offset >= 0) records_.insert(known->second);
      Event e{.kind = Kind::kWrite, .ino = known->second, .offset = at,
              .data = std::string(data, static_cast<size_t>(n)), .old_size = old_size};
      Apply(data_[e.ino], e, WriteFate::kPresent);
      Add(std::move(e));
      return n;
    };
    ops.ftruncate = [this, real](int fd, off_t length) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      const int r = real.ftruncate(fd, length);
      if (r == 0 && fds_.contains(fd)) {
        Event e{.kind = Kind::kTruncate, .ino = fds_[fd], .old_size = static_cast<int64_t>(length)};
        Apply(data_[e.ino], e, WriteFate::kPresent);
        Add(std::move(e));
      }
      return r;
    };
    auto sync = [this](int fd) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      if (dir_fds_.contains(fd)) Add({.kind = Kind::kSyncDir, .dir = dir_fds_[fd]});
      else if (fds_.contains(fd)) Add({.kind = Kind::kSyncFile, .ino = fds_[fd]});
      return 0;
    };
    ops.fsync = sync;
    ops.fdatasync = sync;
    ops.syncfs = [this](int) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      if (fs_ == ModelFs::kLocal) Add({.kind = Kind::kSyncAll});
      return 0;  // FUSE: success, and nothing synced
    };
    ops.fstatfs = [this, real](int fd, struct statfs* st) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      const int r = real.fstatfs(fd, st);
      if (r == 0) st->f_type = fs_ == ModelFs::kLocal ? 0xEF53 : 0x65735546;
      return r;
    };
    ops.close = [this, real](int fd) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      fds_.erase(fd);
      dir_fds_.erase(fd);
      return real.close(fd);
    };
    ops.rename = [this, real](const char* from, const char* to) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      const int r = real.rename(from, to);
      if (r != 0) return r;
      const auto [dir, name] = Split(from);
      const std::string target = Split(to).second;
      const int ino = live_[dir][name];
      live_[dir].erase(name);
      live_[dir][target] = ino;
      epochs_[target].push_back({ino, data_[ino], events_.size() + 1});
      Add({.kind = Kind::kRename, .ino = ino, .dir = dir, .name = name, .to = target});
      return r;
    };
    ops.unlink = [this, real](const char* path) {
      std::lock_guard<std::recursive_mutex> hold(mu_);
      const int r = real.unlink(path);
      if (r != 0) return r;
      const auto [dir, name] = Split(path);
      live_[dir].erase(name);
      epochs_[name].push_back({-1, std::nullopt, events_.size() + 1});
      Add({.kind = Kind::kUnlink, .dir = dir, .name = name});
      return r;
    };
  }

  int Created(const std::string& dir, const std::string& name) {
    const int ino = NewInode("");
    live_[dir][name] = ino;
    epochs_[name].push_back({ino, std::string(), events_.size() + 1});
    Add({.kind = Kind::kCreate, .ino = ino, .dir = dir, .name = name});
    return ino;
  }

  ModelFs fs_;
  std::recursive_mutex mu_;  // the step's syncing threads call in at once
  std::vector<Event> events_;
  std::vector<std::string> data_;  // each inode's live contents
  std::vector<std::string> initial_data_;
  std::map<std::string, std::map<std::string, int>> live_, initial_names_;
  std::map<std::string, std::vector<Epoch>> epochs_;
  std::set<int> records_;  // inodes written at offsets (record files)
  std::map<int, int> fds_;
  std::map<int, std::string> dir_fds_;
  std::vector<size_t> durable_points_;
};
