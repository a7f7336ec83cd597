// CHKFILE on a fresh game directory and on partial ones: which files it creates, with which
// bytes, and that it leaves existing files alone.
#include "game/chkfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <map>

#include "data/state_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/rnd.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

// Runs CHKFILE in a scratch directory under a clock held at 03-15-2024 10:20:30 and compares the
// files' bytes before and after. Contents turns a file that is not there into "<missing>", so
// absent and empty files stay distinct, and Snapshot gathers these texts into one map that can be
// compared as a whole. The cases go from no files at all through lost, emptied and damaged ones to
// the leftovers of rewrites.
std::string Contents(const char* file) { return ReadWholeFile(file).value_or("<missing>"); }

// brindlox.log is left out, so log lines do not disturb a comparison of snapshots.
const char* const kStateFiles[] = {"tplay.dat",   "today.dat",    "vorntot.dat", "stock.set",
                                   "vorntot.old", "vorntot.hst",  "brindlox.bul", "stores.dat",
                                   "makeup.dat"};

std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> m;
  for (const char* f : kStateFiles) m[f] = Contents(f);
  return m;
}

class Chkfile : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  // clock_ is a member and is destroyed after TearDown, so SetClock has to let go of it first.
  void TearDown() override { SetClock(nullptr); }
  ScratchDir dir_;
  FakeClock clock_{WallTime{2024, 3, 15, 10, 20, 30}};
};

TEST_F(Chkfile, FreshDirectoryGetsEveryDefault) {
  CHKFILE();
  EXPECT_EQ(Contents("tplay.dat"), "1\r\n");
  EXPECT_EQ(Contents("today.dat"), "\"NOBODY\"\r\n");
  EXPECT_EQ(Contents("vorntot.dat"), "0\r\n");
  EXPECT_EQ(Contents("stock.set"), "\"03-15-2024\"\r\n");  // a fresh market starts today
  EXPECT_EQ(Contents("vorntot.old"), "21\r\n");
  EXPECT_EQ(Contents("vorntot.hst"), "Stock prices on 03-15-2024 were $21\r\n");
  std::string ranking;
  for (int i = 0; i < 10; ++i) ranking += "\"NOBODY\",0\r\n";
  EXPECT_EQ(Contents("brindlox.bul"), ranking);
  EXPECT_EQ(Contents("makeup.dat"), "999\r\n");
  std::vector<std::string> rates = SplitLines(Contents("stores.dat"));
  ASSERT_EQ(rates.size(), 20u);
  for (const std::string& r : rates) {
    // The round trip through to_string refuses texts that stoi accepts, such as "07" or "7.0".
    int v = std::stoi(r);
    EXPECT_TRUE(v >= 1 && v <= 10 && std::to_string(v) == r) << r;
  }
  EXPECT_TRUE(Contents("stores.dat").ends_with("\r\n"));
}

TEST_F(Chkfile, LaterStartsOnlyCount) {
  CHKFILE();
  auto first = Snapshot();
  // 86,400,000 ms moves the date to 03-16-2024, so a dated file written again would differ from
  // its first text.
  clock_.Advance(24 * 3600 * 1000);  // the next day
  CHKFILE();
  auto second = Snapshot();
  EXPECT_EQ(second["tplay.dat"], "2\r\n");
  // With the count evened out, one comparison of the maps covers the other eight files.
  second["tplay.dat"] = first["tplay.dat"];
  EXPECT_EQ(second, first);
}

struct PartialCase {
  const char* what;
  std::vector<const char*> lost;
  const char* stock_set;
};

TEST_F(Chkfile, PartialDirectories) {
  // With vorntot.dat still there, a lost stock.set is dated 01-01-94; with vorntot.dat lost,
  // stock.set becomes today's date even where it held 02-01-2024.
  const PartialCase cases[] = {
      {"stock.set lost alone", {"stock.set"}, "\"01-01-94\"\r\n"},
      {"vorntot.dat lost alone", {"vorntot.dat"}, "\"03-15-2024\"\r\n"},
      {"both lost", {"vorntot.dat", "stock.set"}, "\"03-15-2024\"\r\n"},
      {"others lost", {"today.dat", "vorntot.old", "stores.dat"}, "\"02-01-2024\"\r\n"},
  };
  // A file left empty (by a power cut before rewrites were durable) is made again like a lost
  // one, and the game log says so.
  for (const PartialCase& c : cases) for (const bool emptied : {false, true}) {
    // A new directory for each round starts the play count from nothing, hence the 2 after two
    // calls below.
    ScratchDir fresh;
    CHKFILE();
    // Neither today's date nor 01-01-94, so a kept stock.set can be told from a rewritten one.
    WriteWholeFile("stock.set", "\"02-01-2024\"\r\n");
    WriteWholeFile("vorntot.dat", "512.5\r\n");
    auto before = Snapshot();
    // Both arms of the conditional must have type void, hence the cast.
    for (const char* f : c.lost) emptied ? WriteWholeFile(f, "") : (void)DeleteFile(f);
    CHKFILE();
    auto after = Snapshot();
    EXPECT_EQ(after["stock.set"], c.stock_set) << c.what;
    const std::string log = ReadWholeFile("brindlox.log").value_or("");
    for (const char* f : c.lost) {
      const std::string line = "03-15-2024 10:20:30 " + std::string(f) +
                               " was empty and is made again with its defaults.\r\n";
      // Holds both ways: an emptied file must be logged, a deleted one must not.
      EXPECT_EQ(log.find(line) != std::string::npos, emptied) << c.what << ": " << log;
    }
    // Every file that was there stays as it was, except the count and stock.set.
    for (const char* f : kStateFiles) {
      // Compared as strings, since == on two char pointers would compare addresses.
      bool lost = std::find_if(c.lost.begin(), c.lost.end(), [&](const char* l) {
                    return std::string(l) == f;
                  }) != c.lost.end();
      if (lost || std::string(f) == "tplay.dat" || std::string(f) == "stock.set") continue;
      EXPECT_EQ(after[f], before[f]) << c.what << ": " << f;
    }
    EXPECT_EQ(after["tplay.dat"], "2\r\n") << c.what;
  }
}

TEST_F(Chkfile, DamagedFilesAreLeftForTheirReaders) {
  // Two bytes of line break are enough to count as present, and a bare \n is not turned into \r\n.
  WriteWholeFile("vorntot.old", "rubbish\r\n");
  WriteWholeFile("stores.dat", "\r\n");
  WriteWholeFile("today.dat", "ANN\n");
  CHKFILE();
  EXPECT_EQ(Contents("vorntot.old"), "rubbish\r\n");
  EXPECT_EQ(Contents("stores.dat"), "\r\n");
  EXPECT_EQ(Contents("today.dat"), "ANN\n");
  EXPECT_EQ(ReadSharePrice(), Currency());  // present, no number: 0
}

TEST_F(Chkfile, EmptyPlayCountIsCountedFromNothing) {
  WriteWholeFile("tplay.dat", "");
  CHKFILE();
  EXPECT_EQ(Contents("tplay.dat"), "1\r\n");
  EXPECT_NE(Contents("brindlox.log").find("tplay.dat was empty"), std::string::npos);
}

// Temporary files of rewrites that a crash left: removed once an hour old, never younger ones
// (another node's rewrite in progress) nor other names.
TEST_F(Chkfile, RemovesRewriteLeftoversOlderThanAnHour) {
  const struct {
    // Only a leading dot, a file name, a dot and exactly six letters or digits make a leftover:
    // seven or five at the end, or no leading dot, keep the file.
    const char* name;
    int64_t age_seconds;
    bool removed;
  } cases[] = {
      {".tplay.dat.a1B2c3", 2 * 3600, true},  {".brindlox.bul.ZZZZZZ", 3601, true},
      {".tplay.dat.a1B2c3x", 2 * 3600, false}, {".tplay.dat.a1B2c", 2 * 3600, false},
      {".vorntot.dat.Q1w2E3", 60, false},       {"tplay.dat.a1B2c3", 2 * 3600, false},
      {".profile", 2 * 3600, false},
  };
  for (const auto& c : cases) {
    std::ofstream(c.name) << "x";  // under its own spelling
    // Ages count back from the system's time, not from clock_. The stream above is closed by the
    // end of its statement, so no late flush can renew the time set here.
    const timespec times[2] = {{time(nullptr) - c.age_seconds, 0}, {time(nullptr) - c.age_seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, c.name, times, 0), 0) << c.name;
  }
  CHKFILE();
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.name), !c.removed) << c.name;
}

}  // namespace
