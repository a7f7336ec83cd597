// The door reset deletes the game's state (any spelling of the names) and nothing else; the
// score reset writes the seven starting values for today.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "data/settings.h"
#include "platform/directory_read_seam.h"
#include "platform/error_of.h"
#include "util_fixture.h"

namespace {

// Relative names here resolve in the fixture's fresh game directory, so the tests share no files.
class Resets : public UtilTest {};

TEST_F(Resets, DoorResetDeletesTheGameStateOnly) {
  const char* deleted[] = {"brindlox.ply", "1.msg", "12.MSG", "brindlox.bul", "local.bul",
                           "Brindlox.Log", "stores.dat", "TODAY.DAT", "vorntot.dat",
                           "vorntot.old", "vorntot.hst"};
  // Near misses of the deleted names: brindlox.dat shares its stem with brindlox.ply, and msg.txt
  // has "msg" as stem, not extension.
  const char* kept[] = {"sysop.cfg", "brindlox.cfg", "node2.cfg", "makeup.dat", "nomakeup.dat",
                        "brindlox.dat", "vorn.dat", "gwall.dat", "stock.set", "tplay.dat",
                        "vorn.011", "KELVANE.ERR", "msg.txt"};
  for (const char* f : deleted) WriteWholeFile(f, "x");
  for (const char* f : kept) WriteWholeFile(f, "x");
  // With no input typed, a reset that asked for a key would raise error 62 and make Run return
  // false.
  ASSERT_TRUE(Run(DoorReset, ""));
  for (const char* f : deleted) EXPECT_FALSE(FileExists(f)) << f;
  for (const char* f : kept) EXPECT_TRUE(FileExists(f)) << f;
  EXPECT_EQ(Text(), "Resetting the entire door!\n");
}

TEST_F(Resets, DoorResetOnAnEmptyDirectory) {
  ASSERT_TRUE(Run(DoorReset, ""));
  // Nothing but the lock file of the maintenance lock, which the reset waits for.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"brindlox.lck"});
}

TEST_F(Resets, DoorResetWhoseDirectoryReadFailsIsARunTimeError) {
  // It leaves the utility, whose main() ends silently with a failure status, rather than show
  // the menu again as if the files were deleted.
  WriteWholeFile("1.msg", "x");
  WriteWholeFile("makeup.dat", "999\r\n");
  con_.TypeText("1\n4\n");
  {
    DirectoryReadSeam failing([](const std::string&, DIR*) -> dirent* {
      errno = EIO;
      return nullptr;
    });
    EXPECT_EQ(ErrorOf([&] { RunVornutil(con_); }), 57);
  }
  EXPECT_EQ(Shown("Brindlox Utility Program v1.0"), 1);
  EXPECT_EQ(Shown("Resetting the entire door!"), 1);
  EXPECT_TRUE(FileExists("1.msg"));
}

TEST_F(Resets, ScoreResetWritesTheStartingValues) {
  WriteWholeFile("brindlox.dat", "\"ACE\"\r\n500\r\n\"01-02-2024\"\r\n\"ACE\"\r\n9\r\n"
                                 "\"03-06-2024\"\r\n2\r\n");
  ASSERT_TRUE(Run(ScoreReset, ""));
  // The third value is the fixture clock's date, 2024-3-7; the old file's contents don't carry
  // over.
  EXPECT_EQ(File("brindlox.dat"),
            "\"NOBODY\"\r\n0\r\n\"03-07-2024\"\r\n\"NOBODY\"\r\n0\r\n\"01-01-94\"\r\n3\r\n");
}

TEST_F(Resets, UnwritableScoreFileIsARunTimeError) {
  // A directory under the score file's name can't be opened for writing, whatever the user's
  // rights.
  ASSERT_EQ(mkdir("brindlox.dat", 0755), 0);
  // Called directly because Run would catch the RuntimeError.
  EXPECT_THROW(ScoreReset(con_), RuntimeError);
}

}  // namespace
