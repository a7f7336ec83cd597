// The game directory with DOS habits: names matched without regard to case, atomic whole-file
// rewrites, appends, random-access records, deletion by pattern, existence tests.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Resolves a name (possibly with directories, '/' or '\' as separator) without regard to case,
// component by component: an existing file or directory is used under its own spelling; a name
// that does not exist yet keeps the existing directories' spelling and gets its last component in
// lower case (when `lower_new` is true, as game files are) or as given. A directory that has to
// be read to match a name and cannot be is a RuntimeError (57 device I/O, 75 access), here and in
// every function below that takes a name.
std::string ResolvePath(std::string_view name, bool lower_new = true);

// One reading of a directory's names for a loop that looks up many names there (the daily
// maintenance's message files, one per player). A name found under none of the spellings
// ResolvePath tries first is looked up in the listing instead of in a new reading of the
// directory; the directory is read when the first such name is asked for. The loop holds the lock
// that guards every creation of those names, so that no other process adds one meanwhile, records
// its own creates (AppendToFile does), and drops the listing at its end. A listing is never kept
// across loops: no directory time tells reliably that one is still current.
constexpr int64_t kLengthUnknown = -2;

class DirectoryListing {
 public:
  // `dir` as ResolvePath takes it; "" or "." is the current directory.
  explicit DirectoryListing(std::string_view dir = "");
  // What ResolvePath gives for `name` (a bare name) in the directory. A name with directories in
  // it is left to ResolvePath. `length`, when given, gets the file's length where the look-up
  // saw it (-1: no such file), else kLengthUnknown.
  std::string Resolve(std::string_view name, int64_t* length = nullptr);
  // Records that `path`, as Resolve gave it, exists now.
  void Created(std::string_view path);
 private:
  std::string dir_;  // resolved; "" for the current directory
  bool read_ = false;
  std::unordered_map<std::string, std::string> names_;  // lower case -> the spelling on disk
};

bool FileExists(std::string_view name);
// File length in bytes, or -1 when there is no such file.
int64_t FileLength(std::string_view name);
// No such file, or an empty one: what the start-up check makes afresh (a power cut on a system
// without durable rewrites could leave a rewritten file empty).
bool FileMissingOrEmpty(std::string_view name);

// The largest file read whole (drop files, configuration, state and text files are far smaller).
constexpr int64_t kMaxWholeFile = 1024 * 1024;
// Reads a whole file; nullopt when it does not exist, cannot be read, is no regular file (a FIFO,
// a device, a link to one) or is longer than `cap` bytes.
std::optional<std::string> ReadWholeFile(std::string_view name, int64_t cap = kMaxWholeFile);
// Replaces a file whole, atomically and durably: a temporary file in the same directory, synced,
// renamed over the old one, then the directory synced (at the end of a FileSyncPass when one is
// open). After a power cut the name holds the old file or the new one, whole. Contents equal to
// the old ones write nothing. Throws RuntimeError (75 path/file access, 61 disk full, 76 path not
// found, 57 a failed sync) on failure; a failed sync leaves the old file and no temporary one.
// A new file is named in lower case, or as spelt when `lower_new` is false (a path the sysop
// typed, which a host looks for under that spelling); an existing one keeps its own spelling.
void WriteWholeFile(std::string_view name, std::string_view data, bool lower_new = true);
// Opens a file of the game directory that is written in place (`flags` as for open(2); with
// O_CREAT a missing file is made with O_EXCL, and `created` tells so). A symbolic link named by a
// relative path (every file of the game directory) is never followed: -1 with errno ELOOP, and
// the name is reported (SetLinkRefusedReport); an absolute path (the BBS's own files) is followed.
// -1 with errno on any other failure. Appends and record files open this way.
int OpenInGameDirectory(const std::string& path, int flags, bool& created);
// Where a name refused because it is a symbolic link is told (the door writes it to the game
// log); nothing when unset.
void SetLinkRefusedReport(std::function<void(const std::string& path)> report);
// Appends to a file (an existing one under its own spelling), creating it when missing: in lower
// case, or as spelt when `lower_new` is false; synced at the next sync point. The name is looked
// up in `listing` when one is given (new names in lower case), and a file created is recorded
// there. Throws RuntimeError on failure.
void AppendToFile(std::string_view name, std::string_view data,
                  DirectoryListing* listing = nullptr, bool lower_new = true);
// Deletes one file; false when it was not there. The deletion is synced at the next sync point.
bool DeleteFile(std::string_view name);
// Deletes every file in `dir` whose name matches the DOS-style pattern ("*.msg", "*.ply"),
// without regard to case. Done directly, never through a shell. Returns the count deleted.
int DeleteByPattern(std::string_view dir, std::string_view pattern);

// A file of fixed-length records opened for random access (the player file, the item database).
// Records are numbered from 1. Reads and writes stay in place.
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  // Opens (creating an empty file when `create` and it is missing). Throws RuntimeError 53 when
  // missing and not created, 75 when it cannot be opened.
  void Open(std::string_view name, int record_size, bool create = true);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int64_t Count() const;                       // file length / record size
  // Reads record n (1-based) into `out` (record_size bytes). Throws RuntimeError 62 beyond end.
  void Read(int64_t n, std::string& out) const;
  // Records first .. first + count - 1, as many of them as there are, read with few reads into
  // `out` one after another (a short tail is no record); the number read.
  int64_t ReadMany(int64_t first, int64_t count, std::string& out) const;
  // Writes record n whole; n may be Count() + 1 to append. Throws RuntimeError on failure.
  void Write(int64_t n, std::string_view data);
  // Writes records first, first + 1, ... as `now` holds them, whole records one after another
  // (`old`: the same records as read before, of the same length), with few writes; only changed
  // records count as written. Throws RuntimeError on failure.
  void WriteBlock(int64_t first, std::string_view old, std::string_view now);
  // Writes `data` as a new record after the last one and returns its number. The number is
  // taken under the lock on the file's end, so two nodes adding at once get two records.
  int64_t Append(std::string_view data);
  int fd() const { return fd_; }
  int record_size() const { return size_; }
  const std::string& path() const { return path_; }
 private:
  // `now`: the record's bytes as just read, when it is there.
  void WriteRecordAt(int64_t n, std::string_view data, bool adding, const std::string* now);
  int64_t ReadDisk(int64_t first, int64_t count, std::string& out) const;
  int fd_ = -1;
  int size_ = 0;
  std::string path_;
};

// Temporary files of rewrites (".NAME.XXXXXX") in `dir` that a crash left behind, older than
// `min_age_seconds` by their time of change: removed (a live one of another node is seconds
// old). Returns the names removed.
std::vector<std::string> RemoveLeftoverTemporaries(std::string_view dir, int64_t min_age_seconds);

// Sync points. What the file layer writes in place or appends, and the names it creates or
// deletes, reach the disk at the next sync point: a power cut loses at most what was written
// since the last one. Record files carry no checksum: a record written since the last sync point
// may come back as any sector-wise mix of its old and new bytes.
//
// Syncs (fdatasync) every file written since the last sync point and each directory in which a
// name changed; nothing when nothing was written. A failure throws RuntimeError 57 (61 for a
// full disk or quota) and is never retried.
void SyncWrittenFiles();
// Everything written so far is on disk: one syncfs of the file system that holds the game
// directory (the current one) where that file system passes it on (GameDirectorySyncfsTrusted
// in file_sync.h), elsewhere an fdatasync of every file written since the last sync point and an
// fsync of each directory in which a name changed. Throws RuntimeError 57/61 on failure.
void SyncGameDirectory();

// A pass over many files (the daily maintenance, the monthly reset, the utility's resets): while
// one is open, directories are not synced name by name and sync points sync nothing; Finish()
// ends the pass with one SyncGameDirectory() (one syncfs, or the noted syncs one by one). A pass left by an error without Finish() leaves
// its writes to the next sync point. Passes nest; the outermost one syncs.
class FileSyncPass {
 public:
  FileSyncPass();
  ~FileSyncPass();
  FileSyncPass(const FileSyncPass&) = delete;
  FileSyncPass& operator=(const FileSyncPass&) = delete;
  void Finish();
 private:
  bool finished_ = false;
};

// Splits text into lines; lines may end in CR LF or LF; a final line without an end counts.
// A final empty piece after the last line end is not a line.
std::vector<std::string> SplitLines(std::string_view text);
