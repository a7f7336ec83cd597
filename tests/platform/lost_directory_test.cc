// A lost game directory (ENOTCONN, ESTALE or EIO from any call on it): a run-time error 57 at the
// call, never a missing or empty file; after it no lock is taken and nothing is read, written,
// synced or cut back, but for the two last writes, each let through once without a lock.
#include "platform/lost_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/cut_off_seam.h"
#include "platform/error_of.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/scratch_dir.h"

namespace {

constexpr int kRecord = 8;

void AddRecord() {
  RecordFile f;
  f.Open("brindlox.ply", kRecord);
  f.Write(3, "CCCCCCCC");
}

// What a door does after an error it did not notice: each must be refused, with no call made.
const struct {
  const char* what;
  std::function<void()> action;
} kLater[] = {
    {"append", [] { AppendToFile("brindlox.log", "later\r\n"); }},
    {"rewrite", [] { WriteWholeFile("tplay.dat", "99\r\n"); }},
    {"record write", [] { AddRecord(); }},
    {"lock", [] { GameLock lock(LockId::kPlayCount); }},
    {"read", [] { (void)ReadWholeFile("tplay.dat"); }},
    {"existence test", [] { (void)FileExists("tplay.dat"); }},
    {"deletion", [] { (void)DeleteFile("tplay.dat"); }},
};

bool OnlyReleases(const std::vector<std::string>& calls) {
  for (const std::string& c : calls)
    if (!c.starts_with("close ")) return false;
  return true;
}

TEST(LostDirectory, FirstFailureIsTheErrorAndNothingIsDoneAfterIt) {
  const struct {
    const char* what;
    const char* op;
    const char* name;
    std::function<void()> action;
  } failures[] = {
      {"an append's write", "write", "brindlox.log",
       [] { AppendToFile("brindlox.log", "line two\r\n"); }},
      {"a rewrite's write", "write", ".tplay.dat.", [] { WriteWholeFile("tplay.dat", "42\r\n"); }},
      {"a record's write", "write", "brindlox.ply", [] { AddRecord(); }},
      {"a whole-file read", "read", "tplay.dat", [] { (void)ReadWholeFile("tplay.dat"); }},
      {"a record read", "read", "brindlox.ply",
       [] {
         RecordFile f;
         f.Open("brindlox.ply", kRecord);
         std::string out;
         f.Read(1, out);
       }},
      {"an open to read", "open", "tplay.dat", [] { (void)ReadWholeFile("tplay.dat"); }},
      {"an existence test", "stat", "tplay.dat", [] { (void)FileExists("tplay.dat"); }},
      {"a name look-up", "lstat", "tplay.dat", [] { (void)ReadWholeFile("TPLAY.DAT"); }},
      {"a lock wait", "lock", "brindlox.lck", [] { GameLock lock(LockId::kPlayCount); }},
      {"a sync point", "fdatasync", "brindlox.log",
       [] {
         AppendToFile("brindlox.log", "line two\r\n");
         SyncWrittenFiles();
       }},
  };
  for (const int err : {ENOTCONN, ESTALE, EIO}) {
    for (const auto& f : failures) {
      SCOPED_TRACE(std::string(f.what) + ", errno " + std::to_string(err));
      ScratchDir dir;
      WriteWholeFile("brindlox.log", "line one\r\n");
      WriteWholeFile("tplay.dat", "41\r\n");
      WriteWholeFile("brindlox.ply", "AAAAAAAABBBBBBBB");
      { GameLock made(LockId::kPlayCount); }  // the lock file exists, as in a game
      SyncWrittenFiles();
      {
        CutOffSeam seam(f.op, f.name, err);
        EXPECT_EQ(ErrorOf(f.action), 57);
        ASSERT_TRUE(seam.failed());
        EXPECT_TRUE(GameDirectoryLost());
        EXPECT_EQ(LostDirectoryError(), err);
        // Nothing after the failure but the descriptors given back: no cut-back of a part
        // written, no temporary removed, no retry, no lock dropped by a call.
        EXPECT_TRUE(OnlyReleases(seam.After())) << ::testing::PrintToString(seam.After());
        for (const auto& later : kLater) {
          const size_t calls = seam.log.size();
          EXPECT_EQ(ErrorOf(later.action), 57) << later.what;
          EXPECT_TRUE(OnlyReleases({seam.log.begin() + static_cast<long>(calls), seam.log.end()}))
              << later.what;
        }
      }
      EXPECT_FALSE(GameDirectoryLost());  // found again by the next run
      EXPECT_EQ(ReadWholeFile("tplay.dat"), "41\r\n");
      EXPECT_EQ(ReadWholeFile("brindlox.ply"), "AAAAAAAABBBBBBBB");
    }
  }
}

// A part of a line that reached the disk before the failure stays: cutting it back would write
// under a lock that another machine may hold by now.
TEST(LostDirectory, APartWrittenIsNotCutBack) {
  ScratchDir dir;
  WriteWholeFile("brindlox.log", "line one\r\n");
  FsOps& ops = Fs();
  const FsOps real = RealFsOps();
  bool first = true;
  ops.write = [&](const std::string& path, int fd, const char* data, size_t size,
                  int64_t offset) -> ssize_t {
    if (path != "brindlox.log") return real.write(path, fd, data, size, offset);
    if (!first) {
      errno = ENOTCONN;
      return -1;
    }
    first = false;
    return real.write(path, fd, data, 3, offset);
  };
  EXPECT_EQ(ErrorOf([] { AppendToFile("brindlox.log", "line two\r\n"); }), 57);
  ResetFsOps();
  EXPECT_EQ(ReadWholeFile("brindlox.log"), "line one\r\nlin");
}

TEST(LostDirectory, LastWritesGoThroughOnceEachWithoutALock) {
  ScratchDir dir;
  WriteWholeFile("brindlox.ply", "AAAAAAAABBBBBBBB");
  CutOffSeam seam("stat", "tplay.dat", ESTALE);
  EXPECT_EQ(ErrorOf([] { (void)FileExists("tplay.dat"); }), 57);
  RecordFile players;
  {
    const LastWriteAttempt attempt(LastWrite::kPlayerRecord);
    EXPECT_EQ(ErrorOf([&] {
                players.Open("brindlox.ply", kRecord);
                players.Write(1, "OFFLINE!");
              }),
              0);
    // No lock, not even inside the attempt: a record added would need one.
    EXPECT_EQ(ErrorOf([&] { players.Append("NEWNEWNE"); }), 57);
    EXPECT_EQ(ErrorOf([] { GameLock lock(LockId::kErrorLog); }), 57);
  }
  {
    const LastWriteAttempt again(LastWrite::kPlayerRecord);
    EXPECT_EQ(ErrorOf([&] { players.Write(1, "TWICE!!!"); }), 57);
  }
  {
    const LastWriteAttempt attempt(LastWrite::kErrorLog);
    EXPECT_EQ(ErrorOf([] { AppendToFile("KELVANE.ERR", "the line\r\n", nullptr, false); }), 0);
  }
  EXPECT_EQ(ErrorOf([] { AppendToFile("KELVANE.ERR", "a second\r\n", nullptr, false); }), 57);
  players.Close();
  ResetLostDirectory();
  EXPECT_EQ(ReadWholeFile("brindlox.ply"), "OFFLINE!BBBBBBBB");
  EXPECT_EQ(ReadWholeFile("KELVANE.ERR"), "the line\r\n");
}

// An attempt begun before the loss is the attempt: the record save that failed is not made
// again by a second handler.
TEST(LostDirectory, AttemptDuringWhichTheDirectoryWasLostCounts) {
  ScratchDir dir;
  WriteWholeFile("brindlox.ply", "AAAAAAAABBBBBBBB");
  CutOffSeam seam("write", "brindlox.ply", ENOTCONN);
  RecordFile players;
  players.Open("brindlox.ply", kRecord);
  {
    const LastWriteAttempt attempt(LastWrite::kPlayerRecord);
    EXPECT_EQ(ErrorOf([&] { players.Write(1, "OFFLINE!"); }), 57);
  }
  const size_t calls = seam.log.size();
  {
    const LastWriteAttempt again(LastWrite::kPlayerRecord);
    EXPECT_EQ(ErrorOf([&] { players.Write(1, "OFFLINE!"); }), 57);
  }
  EXPECT_EQ(seam.log.size(), calls);
}

// The BBS's own files, named by a full path, are no part of the game directory: their failures
// lose nothing, and they are still written once it is lost.
TEST(LostDirectory, FilesNamedByAFullPathAreNotTheGameDirectory) {
  ScratchDir dir;
  const std::string drop = dir.path() + "/door.sys";
  WriteWholeFile(drop, "COM1:\r\n");
  {
    CutOffSeam seam("read", drop, EIO);
    (void)ReadWholeFile(drop);
    EXPECT_TRUE(seam.failed()) << ::testing::PrintToString(seam.log);
    EXPECT_FALSE(GameDirectoryLost());
  }
  CutOffSeam seam("stat", "tplay.dat", ENOTCONN);
  EXPECT_EQ(ErrorOf([] { (void)FileExists("tplay.dat"); }), 57);
  EXPECT_EQ(ErrorOf([&] { WriteWholeFile(drop, "COM2:\r\n"); }), 0);
  EXPECT_EQ(ReadWholeFile(drop), "COM2:\r\n");
}

// Other failures lose nothing: a full disk is an error, and the next write may go through.
TEST(LostDirectory, OtherFailuresAreNoLoss) {
  for (const int err : {ENOSPC, EACCES, EROFS, ENOENT}) {
    ScratchDir dir;
    CutOffSeam seam("write", "brindlox.log", err);
    (void)ErrorOf([] { AppendToFile("brindlox.log", "x\r\n"); });
    EXPECT_FALSE(GameDirectoryLost()) << err;
    EXPECT_EQ(ErrorOf([] { AppendToFile("brindlox.log", "y\r\n"); }), 0) << err;
  }
}

}  // namespace
