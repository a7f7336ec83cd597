// Tests of the game directory's file operations: case-blind names, atomic rewrites, records.
#include "platform/error_of.h"
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/directory_readings.h"
#include "platform/lock.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

// Uses plain C calls and not the file layer, so the name on disk has exactly the spelling given.
void Touch(const std::string& name, const std::string& data = "x") {
  FILE* f = fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr) << name;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

TEST(ResolvePath, MatchesWithoutRegardToCase) {
  ScratchDir dir;
  mkdir("Game", 0777);
  Touch("Game/Brindlox.PLY");
  Touch("VORN.DAT");
  struct Case {
    const char* in;
    // Applies only to a last component that does not exist yet. A missing directory keeps the
    // spelling asked for, so "Missing\Sub.TXT" becomes "Missing/sub.txt".
    bool lower_new;
    const char* want;
  } cases[] = {
      {"vorn.dat", true, "VORN.DAT"},              // existing entry keeps its spelling
      {"GAME\\brindlox.ply", true, "Game/Brindlox.PLY"},
      {"game/NEW.MSG", true, "Game/new.msg"},      // new last component in lower case
      {"game/NEW.MSG", false, "Game/NEW.MSG"},
      {"Missing\\Sub.TXT", true, "Missing/sub.txt"},
      {"./Vorn.Dat", true, "./VORN.DAT"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.in, c.lower_new), c.want) << c.in;
  std::string abs = dir.path() + "/game/brindlox.ply";
  EXPECT_EQ(ResolvePath(abs), dir.path() + "/Game/Brindlox.PLY");
}

// Needs a file system that tells case apart, as both files must exist side by side.
TEST(ResolvePath, ExactSpellingWinsOverAnotherCase) {
  ScratchDir dir;
  Touch("today.dat", "lower");
  Touch("TODAY.DAT", "upper");
  EXPECT_EQ(ResolvePath("TODAY.DAT"), "TODAY.DAT");
  EXPECT_EQ(ResolvePath("today.dat"), "today.dat");
}

TEST(Files, ExistenceLengthAndReadFollowCaseBlindNames) {
  ScratchDir dir;
  Touch("Stock.SET", "12345");
  EXPECT_TRUE(FileExists("STOCK.set"));
  EXPECT_EQ(FileLength("stock.set"), 5);
  EXPECT_EQ(ReadWholeFile("STOCK.SET").value(), "12345");
  EXPECT_FALSE(FileExists("nothing.dat"));
  // -1 marks a missing file, since 0 is the length of an empty one.
  EXPECT_EQ(FileLength("nothing.dat"), -1);
  EXPECT_FALSE(ReadWholeFile("nothing.dat").has_value());
  mkdir("adir", 0777);
  EXPECT_FALSE(FileExists("ADIR"));  // a directory is no file
}

TEST(Files, WholeFileWriteReplacesExistingSpellingAndLeavesNoTemporary) {
  ScratchDir dir;
  Touch("VORNTOT.DAT", "old contents that are longer");
  // The new text is shorter than the old, so any of the old tail left behind would show in the
  // comparison.
  WriteWholeFile("vorntot.dat", " 5\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"VORNTOT.DAT"});
  EXPECT_EQ(ReadWholeFile("VORNTOT.DAT").value(), " 5\r\n");
  WriteWholeFile("fresh.DAT", "");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"VORNTOT.DAT", "fresh.dat"}));
  EXPECT_EQ(FileLength("fresh.dat"), 0);
}

TEST(Files, WholeFileWriteFailuresAreRunTimeErrors) {
  ScratchDir dir;
  mkdir("stores.dat", 0777);  // a directory in the file's place
  // 75 is the answer when a directory has the name, 76 when the directory in the path is missing;
  // appending gives the same two numbers.
  EXPECT_EQ(ErrorOf([] { WriteWholeFile("stores.dat", "data"); }), 75);
  EXPECT_EQ(ErrorOf([] { WriteWholeFile("nodir/stores.dat", "data"); }), 76);
  EXPECT_EQ(Listing(), std::vector<std::string>{"stores.dat"});  // no temporary left behind
  EXPECT_EQ(ErrorOf([] { AppendToFile("stores.dat", "x"); }), 75);
  EXPECT_EQ(ErrorOf([] { AppendToFile("nodir/log", "x"); }), 76);
}

TEST(Files, AppendCreatesThenExtends) {
  ScratchDir dir;
  AppendToFile("Brindlox.LOG", "one\r\n");
  AppendToFile("BRINDLOX.log", "two\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"brindlox.log"});
  EXPECT_EQ(ReadWholeFile("brindlox.log").value(), "one\r\ntwo\r\n");

  // A file created as it is spelt; found again under any spelling.
  AppendToFile("KELVANE.ERR", "a\r\n", nullptr, /*lower_new=*/false);
  AppendToFile("kelvane.err", "b\r\n", nullptr, /*lower_new=*/false);
  AppendToFile("Kelvane.Err", "c\r\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"KELVANE.ERR", "brindlox.log"}));
  EXPECT_EQ(ReadWholeFile("KELVANE.ERR").value(), "a\r\nb\r\nc\r\n");
}

TEST(Files, EveryAskedSpellingReachesTheOneFileWhateverItsCase) {
  // Lower and upper case are found without reading the directory, mixed case by reading it.
  for (const char* existing : {"gwall.dat", "GWALL.DAT", "GWall.Dat", "Sub/gWALL.daT"}) {
    SCOPED_TRACE(existing);
    ScratchDir dir;
    // Only the last entry lies in a subdirectory. It is asked for as "SUB" but exists as "Sub", so
    // the directory's case has to be matched as well.
    const std::string where = existing[0] == 'S' ? "SUB/" : "";
    if (!where.empty()) mkdir("Sub", 0777);
    Touch(existing, "");
    std::string expected;
    for (const char* asked : {"gwall.dat", "GWALL.DAT", "GWall.Dat", "gWaLl.DaT"}) {
      AppendToFile(where + asked, std::string(asked) + "\n");
      expected += std::string(asked) + "\n";
      // Checked after each append, so a spelling that created a second file would be noticed at
      // once.
      EXPECT_EQ(ResolvePath(where + asked), existing);
    }
    EXPECT_EQ(ReadWholeFile(existing).value(), expected);
    std::vector<std::string> one = {where.empty() ? existing : "Sub"};
    EXPECT_EQ(Listing(), one);
  }
}

TEST(Files, DeleteOneAndByPattern) {
  ScratchDir dir;
  for (const char* n : {"1.MSG", "12.msg", "a.msgx", "brindlox.ply", "OLD.PLY", "ply", "vorn.dat"})
    Touch(n);
  mkdir("dir.ply", 0777);  // directories are never deleted
  EXPECT_TRUE(DeleteFile("VORN.DAT"));
  EXPECT_FALSE(DeleteFile("vorn.dat"));
  // The pattern must cover the whole name: 1.MSG and 12.msg match, a.msgx does not.
  EXPECT_EQ(DeleteByPattern(".", "*.msg"), 2);
  // An empty directory name means the current one. The file "ply" stays because it has no dot,
  // "dir.ply" because it is a directory.
  EXPECT_EQ(DeleteByPattern("", "*.PLY"), 2);
  EXPECT_EQ(DeleteByPattern(".", "?.msgx"), 1);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"dir.ply", "ply"}));
  EXPECT_EQ(DeleteByPattern("nodir", "*.*"), 0);
  // As in DOS, *.* also matches a name without a dot, so "ply" goes now.
  EXPECT_EQ(DeleteByPattern(".", "*.*"), 1);
  EXPECT_EQ(Listing(), std::vector<std::string>{"dir.ply"});
}

TEST(Files, DeleteByPatternLeavesNamesWithShellCharactersAlone) {
  ScratchDir dir;
  Touch("x; rm -rf .msg");
  Touch("keep.txt");
  // The odd name ends in .msg, so it is one match and is deleted as one file; its spaces and
  // semicolon have no meaning.
  EXPECT_EQ(DeleteByPattern(".", "*.msg"), 1);
  EXPECT_EQ(Listing(), std::vector<std::string>{"keep.txt"});
}

TEST(DirectoryListing, ResolvesEveryNameAsResolvePathDoes) {
  ScratchDir dir;
  mkdir("Game", 0777);
  for (const char* n : {"1.msg", "2.MSG", "3.Msg", "Game/4.mSG", "Game/5.msg"}) Touch(n);
  for (const char* where : {"", ".", "GAME"}) {
    DirectoryListing listing(where);
    const std::string prefix = std::string(where).size() < 2 ? "" : std::string(where) + "/";
    for (const char* asked : {"1.MSG", "2.msg", "3.MSG", "3.msg", "4.Msg", "5.MSG", "9.MSG"}) {
      SCOPED_TRACE(prefix + asked);
      EXPECT_EQ(listing.Resolve(asked), ResolvePath(prefix + asked));
    }
  }
  DirectoryListing listing;
  EXPECT_EQ(listing.Resolve("game\\4.msg"), "Game/4.mSG");  // directories in the name
}

TEST(DirectoryListing, SeesFilesMadeBeforeTheLoopAndItsOwnCreates) {
  ScratchDir dir;
  // Another process makes a mixed-case message file before the loop starts.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(creat("7.Msg", 0666) >= 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DirectoryListing listing;
  AppendToFile("3.MSG", "new\r\n", &listing);  // the first miss reads the directory
  AppendToFile("7.MSG", "old\r\n", &listing);
  EXPECT_EQ(listing.Resolve("3.MsG"), "3.msg");
  AppendToFile("3.Msg", "again\r\n", &listing);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"3.msg", "7.Msg"}));
  EXPECT_EQ(ReadWholeFile("3.msg").value(), "new\r\nagain\r\n");
  EXPECT_EQ(ReadWholeFile("7.Msg").value(), "old\r\n");
}

TEST(DirectoryListing, AnyNumberOfMissingNamesCostsOneReadingOfTheDirectory) {
  ScratchDir dir;
  Touch("keep.dat");
  DirectoryReadings readings;
  {
    DirectoryListing listing;
    for (int n = 1; n <= 50; ++n) AppendToFile(std::to_string(n) + ".MSG", "x", &listing);
    EXPECT_EQ(ReadWholeFile("50.msg").value(), "x");
  }
  EXPECT_EQ(readings.count(), 1);
  {
    DirectoryListing listing;  // names in the usual spellings: no reading at all
    for (int n = 1; n <= 50; ++n) AppendToFile(std::to_string(n) + ".msg", "y", &listing);
  }
  EXPECT_EQ(readings.count(), 1);
  // Without a listing a miss reads the directory again when it has changed since: each of these
  // appends made a name.
  for (int n = 51; n <= 53; ++n) AppendToFile(std::to_string(n) + ".MSG", "z");
  EXPECT_EQ(readings.count(), 4);
}

// A name missing in every spelling, asked for again and again in a directory that does not
// change, costs one reading of it; a mixed-case name copied in later is found, even within the
// tick of the directory's time of change; one deleted is missing again.
TEST(FileNames, MissingNameReadsAnUnchangedDirectoryOnce) {
  ScratchDir dir;
  Touch("keep.dat");
  // The directory last changed a while ago, as between two sessions.
  const timespec old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, ".", old, 0), 0);
  DirectoryReadings readings;
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(FileExists("NOSTATUS.DAT"));
    EXPECT_EQ(ReadWholeFile("Missing.Txt"), std::nullopt);
  }
  EXPECT_EQ(readings.count(), 1);
  Touch("NoStatus.Dat");
  EXPECT_TRUE(FileExists("NOSTATUS.DAT"));
  EXPECT_EQ(ResolvePath("nostatus.dat"), "NoStatus.Dat");
  EXPECT_TRUE(DeleteFile("NOSTATUS.DAT"));
  EXPECT_FALSE(FileExists("nostatus.dat"));
  EXPECT_EQ(ResolvePath("NOSTATUS.DAT"), "nostatus.dat");  // a new one is made in lower case
}

TEST(RecordFile, CountsReadsWritesAndAppends) {
  ScratchDir dir;
  Touch("recs.dat", "AAAABBBBCC");  // two records and a stray tail
  RecordFile f;
  f.Open("RECS.DAT", 4);
  EXPECT_EQ(f.path(), "recs.dat");
  // Ten bytes at four to a record make two; the two bytes over are not counted.
  EXPECT_EQ(f.Count(), 2);
  std::string rec;
  // Records are numbered from 1, so record 2 is bytes 4 to 7.
  f.Read(2, rec);
  EXPECT_EQ(rec, "BBBB");
  EXPECT_EQ(ErrorOf([&] { f.Read(3, rec); }), 62);
  f.Write(1, "aaaa");
  // Record 3 starts at byte 8, where the stray "CC" lies, and brings the file to 12 bytes.
  f.Write(3, "CCCC");  // appends over the tail
  EXPECT_EQ(f.Count(), 3);
  // With three records only number 4 could be appended; 5 would leave a gap and is refused with
  // 63, while reading past the end gave 62.
  EXPECT_EQ(ErrorOf([&] { f.Write(5, "DDDD"); }), 63);
  f.Close();
  EXPECT_EQ(ReadWholeFile("recs.dat").value(), "aaaaBBBBCCCC");
}

TEST(RecordFile, OpenFailures) {
  ScratchDir dir;
  RecordFile f;
  // The third argument, false, forbids creating the file; without it, as further down, a missing
  // file is made with no records.
  EXPECT_EQ(ErrorOf([&] { f.Open("none.dat", 38, false); }), 53);
  EXPECT_FALSE(f.IsOpen());
  mkdir("vorn.dat", 0777);
  EXPECT_EQ(ErrorOf([&] { f.Open("vorn.dat", 38); }), 75);
  EXPECT_NE(ErrorOf([&] { f.Open("nodir/x.dat", 38); }), 0);
  f.Open("new.dat", 38);
  EXPECT_EQ(f.Count(), 0);
  EXPECT_TRUE(FileExists("new.dat"));
}

// An end of line closes a line and does not open another: "a\r\nb\r\n" gives two lines, a lone
// "\n" one empty line, and empty text none.
TEST(SplitLines, EndsOfLine) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nc", {"a", "", "c"}},
      {"\n", {""}},
      {"only", {"only"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.want) << c.text;
}

}  // namespace

namespace {

// What the file layer reported as refused links, for one test.
class RefusedLinks {
 public:
  RefusedLinks() {
    SetLinkRefusedReport([this](const std::string& path) { names.push_back(path); });
  }
  ~RefusedLinks() { SetLinkRefusedReport(nullptr); }
  std::vector<std::string> names;
};

std::string Contents(const std::string& name) {
  FILE* f = fopen(name.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

}  // namespace

// Whoever can write the game directory must not make the door write through a link: appends,
// record writes and the lock file refuse a link (dangling or not) and report it; the file it
// points at stays as it was, and a missing target is not created.
TEST(GameDirectoryLinks, WhatIsWrittenInPlaceRefusesASymbolicLink) {
  ScratchDir dir;
  mkdir("outside", 0777);
  const struct {
    const char* what;
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"append", "1.msg", [] { AppendToFile("1.msg", "Message text\r\n"); }},
      {"record file", "brindlox.ply",
       [] {
         RecordFile f;
         f.Open("brindlox.ply", 16);
         f.Write(1, std::string(16, 'r'));
       }},
  };
  for (const auto& c : cases) {
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (dangling ? ", dangling link" : ", link to a file"));
      const std::string target = std::string("outside/") + c.name;
      unlink(target.c_str());
      if (!dangling) Touch(target, "mine\n");
      unlink(c.name);
      ASSERT_EQ(symlink(target.c_str(), c.name), 0);
      RefusedLinks refused;
      EXPECT_EQ(ErrorOf(c.write), 75);
      EXPECT_EQ(Contents(target), dangling ? "<missing>" : "mine\n");
      EXPECT_EQ(refused.names, std::vector<std::string>{c.name});
    }
  }
  // A file the BBS names by an absolute path (its user file, written back in place) is its own
  // layout: a link there is followed.
  Touch("outside/users", std::string(16, 'u'));
  ASSERT_EQ(symlink((dir.path() + "/outside/users").c_str(), "users.lnk"), 0);
  RecordFile users;
  users.Open(dir.path() + "/users.lnk", 16, false);
  users.Write(1, std::string(16, 'w'));
  users.Close();
  EXPECT_EQ(Contents("outside/users"), std::string(16, 'w'));
  // The lock file: a link to a missing path creates nothing there.
  ASSERT_EQ(symlink("outside/made.lck", "brindlox.lck"), 0);
  RefusedLinks refused;
  EXPECT_EQ(ErrorOf([] { GameLock lock(LockId::kGameLog); }), 75);
  EXPECT_EQ(Contents("outside/made.lck"), "<missing>");
  EXPECT_EQ(refused.names, std::vector<std::string>{"brindlox.lck"});
  EXPECT_FALSE(AnyLockHeld());
}

// Reads of whole files take regular files up to the cap and nothing else: a FIFO (which would
// block at its open), a device (endless) or a directory, directly or through a link, reads as no
// file, at once.
TEST(Files, WholeFileReadsOnlyOfRegularFilesUpToTheCap) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo("fifo.sys", 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero.sys"), 0);
  ASSERT_EQ(symlink("fifo.sys", "tofifo.sys"), 0);
  mkdir("dir.sys", 0777);
  Touch("max.txt", std::string(kMaxWholeFile, 'm'));
  Touch("big.txt", std::string(kMaxWholeFile + 1, 'b'));
  Touch("plain.txt", "text\r\n");
  ASSERT_EQ(symlink("plain.txt", "link.txt"), 0);
  for (const char* name : {"fifo.sys", "zero.sys", "tofifo.sys", "dir.sys", "big.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadWholeFile(name), std::nullopt);
  }
  EXPECT_EQ(ReadWholeFile("max.txt").value_or("").size(), static_cast<size_t>(kMaxWholeFile));
  EXPECT_EQ(ReadWholeFile("link.txt"), "text\r\n");  // a link to a file is read as the file
  EXPECT_EQ(ReadWholeFile("plain.txt", 4), std::nullopt);  // a caller's own cap
  // Records too: a FIFO in a record file's place is refused, not waited on.
  RecordFile f;
  EXPECT_EQ(ErrorOf([&] { f.Open("fifo.sys", 16, false); }), 75);
}
