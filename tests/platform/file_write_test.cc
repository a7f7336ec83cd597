// Failed writes of the file layer — a full disk, a failing device, a short write — through the
// layer's seam and on a really full file system: each is a run-time error, and the file stays as
// it was (a rewrite keeps the old file, an added record or line is cut back to the old length).
#include "platform/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/error_of.h"
#include "platform/files.h"
#include "platform/lost_directory.h"
#include "platform/scratch_dir.h"
#include "platform/small_file_system.h"

namespace {

std::string Read(const std::string& name) { return ReadWholeFile(name).value_or("<none>"); }

// A disk with `room` bytes left that then answers every write with `err` (0: a write that makes
// no progress). The hook is taken away again at the end of the scope.
class FailingDisk {
 public:
  FailingDisk(size_t room, int err) : room_(room), err_(err) {
    SetFileWriteHook([this](const std::string&, int fd, const char* data, size_t size,
                            int64_t offset) -> ssize_t {
      if (room_ == 0) {
        errno = err_;
        return err_ == 0 ? 0 : -1;
      }
      const size_t n = std::min(size, room_);
      const ssize_t put = RealFileWrite(fd, data, n, offset);
      if (put > 0) room_ -= static_cast<size_t>(put);
      return put;
    });
  }
  // The disk found again, as by the next run of a program.
  ~FailingDisk() {
    SetFileWriteHook(nullptr);
    ResetLostDirectory();
  }

 private:
  size_t room_;
  int err_;
};

constexpr int kRecord = 8;

// The three ways the layer adds to a disk, each on a file that already holds something.
struct Operation {
  const char* name;
  const char* file;
  std::string before;          // the file before the write
  std::function<void()> write;
  std::string after;           // the file once the write succeeds
};

std::vector<Operation> Operations() {
  return {
      {"record append", "brindlox.ply", "AAAAAAAABBBBBBBB",
       [] {
         RecordFile f;
         f.Open("brindlox.ply", kRecord);
         f.Write(3, "CCCCCCCC");
       },
       "AAAAAAAABBBBBBBBCCCCCCCC"},
      {"whole-file rewrite", "brindlox.dat", "\"ACE\"\r\n5000\r\n",
       [] { WriteWholeFile("brindlox.dat", "\"BOB\"\r\n7000\r\n"); }, "\"BOB\"\r\n7000\r\n"},
      {"log append", "brindlox.log", "line one\r\n",
       [] { AppendToFile("brindlox.log", "line two\r\n"); }, "line one\r\nline two\r\n"},
  };
}

TEST(FailedWrite, IsARunTimeErrorAndLeavesTheFileAsItWas) {
  struct Fault {
    const char* name;
    size_t room;
    int err;
    int number;  // the run-time error
  };
  const Fault faults[] = {
      {"disk full", 0, ENOSPC, 61},
      {"quota", 0, EDQUOT, 61},
      {"short write, then full", 3, ENOSPC, 61},
      {"short write, then no progress", 5, 0, 61},
  };
  // (A device error loses the game directory: lost_directory_test.cc.)
  for (const Operation& op : Operations()) {
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::string(op.name) + ", " + f.name);
      ScratchDir dir;
      WriteWholeFile(op.file, op.before);
      {
        FailingDisk disk(f.room, f.err);
        EXPECT_EQ(ErrorOf(op.write), f.number);
      }
      EXPECT_EQ(Read(op.file), op.before);
      EXPECT_EQ(Listing(), std::vector<std::string>{op.file});  // no temporary left behind
      // Once the disk works again the same write goes through.
      EXPECT_EQ(ErrorOf(op.write), 0);
      EXPECT_EQ(Read(op.file), op.after);
    }
  }
}

// A write inside a record (not at the end) is never cut back: the records after it stay.
TEST(FailedWrite, OfARecordInPlaceKeepsTheFileLength) {
  ScratchDir dir;
  WriteWholeFile("brindlox.ply", "AAAAAAAABBBBBBBB");
  RecordFile f;
  f.Open("brindlox.ply", kRecord);
  {
    FailingDisk disk(0, EIO);
    EXPECT_EQ(ErrorOf([&] { f.Write(1, "CCCCCCCC"); }), 57);
  }
  EXPECT_EQ(Read("brindlox.ply"), "AAAAAAAABBBBBBBB");
}

// The same three writes on a tmpfs filled to its last byte: the record and the line each
// straddle a page boundary, so part of them fits in the file's last page and the kernel's own
// short write is what must be cut back. Once there is room again, they go through.
TEST(FailedWrite, OnAReallyFullFileSystem) {
  constexpr int kPlayerRecord = 1711;
  const SmallFileSystemRun run = InSmallFileSystem(256 * 1024, [] () -> std::string {
    const std::string players(2 * kPlayerRecord, 'P');
    const std::string log = "line one\r\n";
    const std::string longLine = std::string(6000, 'x') + "\r\n";
    const std::string score = "\"ACE\"\r\n5000\r\n";
    WriteWholeFile("brindlox.ply", players);
    WriteWholeFile("brindlox.log", log);
    WriteWholeFile("brindlox.dat", score);
    FillDisk();
    RecordFile f;
    f.Open("brindlox.ply", kPlayerRecord);
    if (int e = ErrorOf([&] { f.Write(3, std::string(kPlayerRecord, 'N')); }); e != 61)
      return "record append: error " + std::to_string(e);
    if (Read("brindlox.ply") != players) return "record append left a part of a record";
    if (int e = ErrorOf([&] { WriteWholeFile("brindlox.dat", std::string(9000, 's')); }); e != 61)
      return "rewrite: error " + std::to_string(e);
    if (Read("brindlox.dat") != score) return "rewrite lost the old file";
    if (int e = ErrorOf([&] { AppendToFile("brindlox.log", longLine); }); e != 61)
      return "log append: error " + std::to_string(e);
    if (Read("brindlox.log") != log) return "log append left a part of a line";
    if (Listing() != std::vector<std::string>{"brindlox.dat", "brindlox.log", "brindlox.ply",
                                              "filler"})
      return "a temporary was left behind";
    MakeRoom();
    if (ErrorOf([&] { f.Write(3, std::string(kPlayerRecord, 'N')); }) != 0 ||
        Read("brindlox.ply") != players + std::string(kPlayerRecord, 'N'))
      return "record append fails with room again";
    if (ErrorOf([] { AppendToFile("brindlox.log", "line two\r\n"); }) != 0 ||
        Read("brindlox.log") != log + "line two\r\n")
      return "log append fails with room again";
    if (ErrorOf([] { WriteWholeFile("brindlox.dat", "\"BOB\"\r\n"); }) != 0 ||
        Read("brindlox.dat") != "\"BOB\"\r\n")
      return "rewrite fails with room again";
    return "";
  });
  if (!run.refused.empty()) GTEST_SKIP() << "no small tmpfs on this machine: " << run.refused;
  EXPECT_EQ(run.failure, "");
}

}  // namespace
