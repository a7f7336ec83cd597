// Durability of the file layer: a rewrite's data is synced before its rename and its directory
// after it, unchanged contents write nothing, sync points sync each changed file and directory
// once and nothing when nothing changed, a pass ends in one syncfs, and every failed sync is a
// run-time error that is never retried.
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error_of.h"
#include "platform/files.h"
#include "platform/fs_recorder.h"
#include "platform/scratch_dir.h"

namespace {

using Log = std::vector<std::string>;

// The log with the temporary file's random letters taken out.
Log Plain(Log log) {
  for (std::string& l : log)
    if (const size_t dot = l.find(".tplay.dat."); dot != std::string::npos)
      l = l.substr(0, dot) + ".tplay.dat.X";
  return log;
}

class FileSync : public ::testing::Test {
 protected:
  void SetUp() override { SyncWrittenFiles(); }  // nothing left over from other tests
  ScratchDir dir_;
};

TEST_F(FileSync, RewriteSyncsItsDataBeforeTheRenameAndTheDirectoryAfter) {
  FsRecorder fs;
  WriteWholeFile("tplay.dat", "41\r\n");
  EXPECT_EQ(Plain(fs.Take()), (Log{"create .tplay.dat.X", "write .tplay.dat.X",
                                   "fsync .tplay.dat.X", "rename tplay.dat", "fsync ."}));
  SyncWrittenFiles();
  EXPECT_EQ(fs.Take(), Log{});  // durable already: the sync point has nothing to do
}

TEST_F(FileSync, RewriteOfUnchangedContentsWritesNothing) {
  WriteWholeFile("tplay.dat", "41\r\n");
  struct stat before;
  ASSERT_EQ(stat("tplay.dat", &before), 0);
  FsRecorder fs;
  WriteWholeFile("TPLAY.DAT", "41\r\n");
  EXPECT_EQ(fs.Take(), Log{});
  struct stat after;
  ASSERT_EQ(stat("tplay.dat", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Same length, other bytes: rewritten.
  WriteWholeFile("tplay.dat", "42\r\n");
  EXPECT_EQ(ReadWholeFile("tplay.dat"), "42\r\n");
  EXPECT_FALSE(fs.Take().empty());
}

// A failed sync of the temporary file: no rename, the old file kept, no temporary left, and the
// run-time error of a full disk or a read-only one (a device error loses the game directory:
// lost_directory_test.cc).
TEST_F(FileSync, FailedSyncOfARewriteKeepsTheOldFile) {
  const struct {
    int err, number;
  } cases[] = {{ENOSPC, 61}, {EDQUOT, 61}, {EROFS, 57}};
  WriteWholeFile("tplay.dat", "41\r\n");
  for (const auto& c : cases) {
    FsRecorder fs;
    fs.FailNext("fsync", ".tplay.dat.*", c.err);
    EXPECT_EQ(ErrorOf([] { WriteWholeFile("tplay.dat", "42\r\n"); }), c.number) << c.err;
    EXPECT_EQ(ReadWholeFile("tplay.dat"), "41\r\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"tplay.dat"});
    for (const std::string& l : fs.log) EXPECT_FALSE(l.starts_with("rename")) << l;
  }
}

TEST_F(FileSync, DirectorySyncRefusedAsInvalidIsTakenAsDone) {
  FsRecorder fs;
  fs.FailNext("fsync", ".", EINVAL);
  WriteWholeFile("tplay.dat", "41\r\n");
  EXPECT_EQ(ReadWholeFile("tplay.dat"), "41\r\n");
  fs.FailNext("fsync", ".", EIO);
  EXPECT_EQ(ErrorOf([] { WriteWholeFile("tplay.dat", "42\r\n"); }), 57);
}

TEST_F(FileSync, SyncPointSyncsEachChangedFileAndDirectoryOnce) {
  AppendToFile("brindlox.log", "old\r\n");
  WriteWholeFile("doomed.msg", "x");
  {
    RecordFile f;
    f.Open("brindlox.ply", 4);
    f.Write(1, "AAAA");
  }
  SyncWrittenFiles();
  FsRecorder fs;
  SyncWrittenFiles();
  EXPECT_EQ(fs.Take(), Log{}) << "nothing written, nothing synced";

  // Appends to a file that exists and record writes: their data, no directory.
  AppendToFile("brindlox.log", "one\r\n");
  AppendToFile("BRINDLOX.LOG", "two\r\n");
  {
    RecordFile f;
    f.Open("brindlox.ply", 4);
    f.Write(1, "BBBB");
    f.Append("CCCC");
  }
  fs.Take();
  SyncWrittenFiles();
  EXPECT_EQ(fs.Take(), (Log{"fdatasync brindlox.log", "fdatasync brindlox.ply"}));

  // A new file and a deletion change names: the directory too.
  AppendToFile("1.msg", "hello\r\n");
  EXPECT_TRUE(DeleteFile("doomed.msg"));
  fs.Take();
  SyncWrittenFiles();
  EXPECT_EQ(fs.Take(), (Log{"fdatasync 1.msg", "fsync ."}));
  SyncWrittenFiles();
  EXPECT_EQ(fs.Take(), Log{});
}

// A failed sync at a sync point is a run-time error and is not tried again at the next one: a
// second fsync can report success with the data lost.
TEST_F(FileSync, FailedSyncPointIsAnErrorNeverARetry) {
  const struct {
    int err, number;
  } cases[] = {{ENOSPC, 61}, {EDQUOT, 61}, {EROFS, 57}};
  for (const auto& c : cases) {
    FsRecorder fs;
    AppendToFile("brindlox.log", "line\r\n");
    AppendToFile("today.dat", "BOB\r\n");
    fs.FailNext("fdatasync", "brindlox.log", c.err);
    EXPECT_EQ(ErrorOf([] { SyncWrittenFiles(); }), c.number) << c.err;
    // The other file was still synced; nothing is left for the next sync point.
    EXPECT_NE(std::find(fs.log.begin(), fs.log.end(), "fdatasync today.dat"), fs.log.end());
    fs.Take();
    SyncWrittenFiles();
    EXPECT_EQ(fs.Take(), Log{});
  }
}

// The statfs type the file system of the game directory reports, from now on.
void FileSystemType(unsigned long type) {
  const auto real = RealFsOps().fstatfs;
  Fs().fstatfs = [real, type](int fd, struct statfs* st) {
    const int r = real(fd, st);
    st->f_type = static_cast<decltype(st->f_type)>(type);
    return r;
  };
}

TEST_F(FileSync, PassEndsInOneSyncOfTheFileSystem) {
  FsRecorder fs;
  FileSystemType(0xEF53);  // ext4
  {
    FileSyncPass pass;
    WriteWholeFile("stores.dat", "1\r\n");
    AppendToFile("brindlox.log", "moved\r\n");
    DeleteFile("stores.dat");
    SyncWrittenFiles();  // inside the pass: nothing yet
    const Log inside = fs.Take();
    EXPECT_EQ(std::count_if(inside.begin(), inside.end(),
                            [](const std::string& l) { return l.starts_with("fsync ."); }),
              1)
        << "the rewrite's own data only";
    pass.Finish();
  }
  EXPECT_EQ(fs.Take(), Log{"syncfs ."});
  SyncWrittenFiles();
  EXPECT_EQ(fs.Take(), Log{});
}

// Only a file system known to pass syncfs on gets one; on FUSE (whose syncfs returns 0 and
// syncs nothing), network and unknown ones the pass syncs what it wrote, file by file.
TEST_F(FileSync, PassSyncsFileByFileWhereSyncfsIsNotTrusted) {
  const struct {
    const char* what;
    unsigned long type;
    bool syncfs;
  } cases[] = {{"ext4", 0xEF53, true},        {"xfs", 0x58465342, true},
               {"btrfs", 0x9123683E, true},   {"tmpfs", 0x01021994, true},
               {"FUSE", 0x65735546, false},   {"NFS", 0x6969, false},
               {"CIFS", 0xFF534D42, false},   {"SMB2", 0xFE534D42, false},
               {"9p", 0x01021997, false},     {"unknown", 0x12345678, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FsRecorder fs;
    FileSystemType(c.type);
    {
      FileSyncPass pass;
      AppendToFile("brindlox.log", "moved\r\n");
      pass.Finish();
    }
    // The log is new: its directory is synced too.
    EXPECT_EQ(fs.Take(), c.syncfs ? (Log{"write brindlox.log", "syncfs ."})
                                  : (Log{"write brindlox.log", "fdatasync brindlox.log", "fsync ."}));
    DeleteFile("brindlox.log");
    SyncWrittenFiles();
  }
}

TEST_F(FileSync, PassLeftByAnErrorLeavesItsWritesToTheNextSyncPoint) {
  FsRecorder fs;
  try {
    FileSyncPass pass;
    AppendToFile("brindlox.log", "half\r\n");
    throw RuntimeError(62, 0, "input past end");
  } catch (const RuntimeError&) {
  }
  fs.Take();
  SyncWrittenFiles();
  EXPECT_EQ(fs.Take(), (Log{"fdatasync brindlox.log", "fsync ."}));
}

TEST_F(FileSync, FailedSyncOfThePassIsAnError) {
  FsRecorder fs;
  FileSystemType(0xEF53);
  FileSyncPass pass;
  AppendToFile("brindlox.log", "x\r\n");
  fs.FailNext("syncfs", ".", EIO);
  EXPECT_EQ(ErrorOf([&] { pass.Finish(); }), 57);
  fs.Take();
  SyncWrittenFiles();
  EXPECT_EQ(fs.Take(), Log{});
}

}  // namespace
