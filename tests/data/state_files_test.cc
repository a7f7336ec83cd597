// The day, market and store state files and the game log: exact bytes of every writer, reads of
// hand-written files, the errors of missing and short files, and updates from several processes.
#include "data/state_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/rnd.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

// Returns the number of the RuntimeError that the read throws, or 0 when it finishes normally.
// Another exception type isn't caught here and passes on to the test.
int ErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

// When ReadWholeFile gives no value, the result is a marker text rather than an empty string, so a
// failed expectation tells a missing file from an empty one.
std::string Contents(const char* file) { return ReadWholeFile(file).value_or("<missing>"); }

class StateFiles : public ::testing::Test {
 protected:
  // The fixture's members exist before SetUp and outlive TearDown, so the global clock pointer is
  // set and cleared while clock_ is still alive.
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  ScratchDir dir_;
  FakeClock clock_{WallTime{2024, 3, 15, 10, 20, 30}};
};

// One row of the writer table. The char pointers own nothing, so the strings behind them must live
// until the loop over the rows has finished.
struct WriterCase {
  const char* what;
  const char* before;  // contents of `file` beforehand, nullptr for none
  std::function<void()> write;
  const char* file;
  const char* expected;
};

TEST_F(StateFiles, WritersGiveExactBytes) {
  // This is the fixture's clock_ moment followed by one blank, which the expected log lines carry
  // as their prefix.
  const char* const stamp = "03-15-2024 10:20:30 ";
  // The parentheses matter: with braces the string would hold two characters, the one with code 45
  // and a dollar sign, instead of 45 dollar signs.
  const std::string dollars(45, '$');
  // The longer expected texts are named locals because the table keeps only their c_str()
  // pointers; a temporary would be gone before the rows run.
  const std::string ranking = [] {
    std::string r;
    for (int i = 0; i < 10; ++i) r += "\"NOBODY\",0\r\n";
    return r;
  }();
  // Five lines, each with its own stamp. The place after the dollar sign holds a blank or a minus,
  // hence "$ 21" but "$-3".
  const std::string share_move = std::string(stamp) + dollars + "\r\n" + stamp +
                                 "Current Stock Price: $ 21 \r\n" + stamp +
                                 "Stocks Adjusted Upward: $ 5 \r\n" + stamp +
                                 "Final Stock Price: $-3 \r\n" + stamp + dollars + "\r\n";
  const std::string entry = std::string(stamp) + "JOHN SMITH entered the game. NODE:3\r\n";
  const std::string exits = std::string(stamp) + "JOHN SMITH EXITS the game.\r\n";
  // A raw CURRENCY unit is one ten-thousandth. Raw 12500 is 1.25, so the scrounged total goes from
  // 1.25 to 2.5. Raw 12346000 is 1234.6, which the history line rounds to $1,235, while the share
  // price file keeps all four decimals.
  const WriterCase cases[] = {
      {"today placeholder", nullptr, [] { CreateTodayFile(); }, "today.dat", "\"NOBODY\"\r\n"},
      {"today append", "\"NOBODY\"\r\n", [] { AppendTodayName("JOHN SMITH"); }, "today.dat",
       "\"NOBODY\"\r\nJOHN SMITH\r\n"},
      {"today reset", "\"NOBODY\"\r\nA\r\nB\r\n", [] { ResetTodayFile(); }, "today.dat",
       "JOHN DOE\r\n"},
      {"first game start", nullptr, [] { CountGameStart(); }, "tplay.dat", "1\r\n"},
      {"next game start", "41\r\n", [] { CountGameStart(); }, "tplay.dat", "42\r\n"},
      {"scrounged total", "1.25\r\n", [] { AddToScroungeTotal(Currency::FromRaw(12500)); },
       "vorntot.dat", "2.5\r\n"},
      {"scrounged total below 0", "2\r\n", [] { AddToScroungeTotal(Currency::Whole(-5)); },
       "vorntot.dat", "-3\r\n"},
      {"scrounged total reset", "1234.5\r\n", [] { ResetScroungeTotal(); }, "vorntot.dat",
       "0\r\n"},
      {"share price four decimals", nullptr,
       [] { WriteSharePrice(Currency::FromRaw(123456789)); }, "vorntot.old", "12345.6789\r\n"},
      {"history restart", "old\r\n", [] { RewriteStockHistory(Currency::Whole(21)); },
       "vorntot.hst", "Stock prices on 03-15-2024 were $21\r\n"},
      {"history append", "Stock prices on 03-14-2024 were $21\r\n",
       [] { AppendStockHistory(Currency::FromRaw(12346000)); }, "vorntot.hst",
       "Stock prices on 03-14-2024 were $21\r\nStock prices on 03-15-2024 were $1,235\r\n"},
      {"market start date", nullptr, [] { WriteStockSetDate(kOldStockDate); }, "stock.set",
       "\"01-01-94\"\r\n"},
      {"ranking default", nullptr, [] { WriteDefaultRankingFile(); }, "brindlox.bul",
       ranking.c_str()},
      {"entry line", nullptr, [] { LogEntry("JOHN SMITH", "3"); }, "brindlox.log",
       entry.c_str()},
      {"exit line", nullptr, [] { LogExit("JOHN SMITH"); }, "brindlox.log", exits.c_str()},
      {"share move", nullptr,
       [] {
         AppendGameLog(ShareMoveLogLines(Currency::Whole(21), Currency::Whole(5),
                                         Currency::Whole(-3)));
       },
       "brindlox.log", share_move.c_str()},
      {"version", "0.99\r\n", [] { WriteVersionFile(); }, "VERSION.TXT", "1.00\r\n"},
  };
  for (const WriterCase& c : cases) {
    // A new directory for each row, because rows share file names: the exit line row expects a
    // brindlox.log without the entry line written by the row before it.
    ScratchDir fresh;
    // A null `before` leaves the file absent, which is a different start from an empty file.
    if (c.before) WriteWholeFile(c.file, c.before);
    c.write();
    EXPECT_EQ(Contents(c.file), c.expected) << c.what;
  }
}

TEST_F(StateFiles, StoreRatesWrittenAndReadBack) {
  // The braces give a defined value to any element the loop leaves alone, which matters because
  // the whole object is compared after reading back.
  StoreRates rates{};
  // Stores are numbered from 1. The formula runs 1 to 10 twice: store 10 gets 10, store 11 gets
  // (11 - 1) % 10 + 1 = 1.
  for (int s = 1; s <= kStoreCount; ++s) rates[s] = static_cast<Single>((s - 1) % 10 + 1);
  WriteStoreRates(rates);
  EXPECT_EQ(Contents("stores.dat"),
            "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"
            "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
  EXPECT_EQ(ReadStoreRates(), rates);
}

TEST_F(StateFiles, RandomStoreRatesAreWholeNumbersOneToTen) {
  std::set<Single> seen;
  // Fixed seeds make the draws the same on each run, so the count of distinct values below can't
  // fail by chance.
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    RandomizeWith(seed);
    StoreRates drawn = WriteRandomStoreRates();
    EXPECT_EQ(ReadStoreRates(), drawn);
    for (int s = 1; s <= kStoreCount; ++s) {
      EXPECT_GE(drawn[s], 1.0f);
      EXPECT_LE(drawn[s], 10.0f);
      // Converting to int and back drops a fraction, so equality holds only for a whole number.
      EXPECT_EQ(drawn[s], static_cast<Single>(static_cast<int>(drawn[s])));
      seen.insert(drawn[s]);
    }
  }
  // 50 seeds times 20 stores. Since the values are whole and within 1 to 10, ten distinct ones
  // mean that each number was drawn.
  EXPECT_EQ(seen.size(), 10u);  // 1000 draws reach both ends
}

struct ReadCase {
  const char* what;
  const char* file;
  const char* contents;
  // Each reader's result is widened to double so that CURRENCY and Single reads fit one table.
  std::function<double()> read;
  double expected;
};

TEST_F(StateFiles, HandWrittenFilesRead) {
  // A comma ends a number just as a line end does, so "26,99" gives 26, and store 11 is the first
  // number of the second line, 10. Text that forms no number reads as 0 instead of raising an
  // error.
  const ReadCase cases[] = {
      {"leading blanks, LF", "tplay.dat", "  41\n", [] { return ReadTotalPlays().ToDouble(); },
       41},
      {"no number", "vorntot.old", "abc\r\n", [] { return ReadSharePrice().ToDouble(); }, 0},
      {"four decimals", "vorntot.dat", "12.3456\n",
       [] { return ReadScroungeTotal().ToDouble(); }, 12.3456},
      {"stops at a comma", "vorntot.old", "26,99\r\n",
       [] { return ReadSharePrice().ToDouble(); }, 26},
      {"no line end", "vorntot.old", " 30", [] { return ReadSharePrice().ToDouble(); }, 30},
      {"stores on two lines with commas", "stores.dat",
       "1,2,3,4,5,6,7,8,9,10\n10,9,8,7,6,5,4,3,2,1\n",
       [] { return static_cast<double>(ReadStoreRates()[11]); }, 10},
  };
  for (const ReadCase& c : cases) {
    ScratchDir fresh;
    WriteWholeFile(c.file, c.contents);
    EXPECT_DOUBLE_EQ(c.read(), c.expected) << c.what;
  }
}

TEST_F(StateFiles, StockDateReadAsField) {
  WriteWholeFile("stock.set", "  \"03-01-2024\"\n");
  EXPECT_EQ(ReadStockSetDate(), "03-01-2024");
  // The write replaces the file; had it been added to the end, the read would still give the first
  // date.
  WriteWholeFile("stock.set", "03-02-2024\r\n");  // unquoted, as a hand edit leaves it
  EXPECT_EQ(ReadStockSetDate(), "03-02-2024");
  const std::string long_date(300, '7');  // a longer line is read whole
  WriteWholeFile("stock.set", "\"" + long_date + "\"\r\n");
  EXPECT_EQ(ReadStockSetDate(), long_date);
}

TEST_F(StateFiles, MissingAndEmptyFilesAreRunTimeErrors) {
  // Pairs rather than a map, because vorntot.dat appears twice: once for the plain read and once
  // for the update. Error 53 is expected when the file is absent, 62 when it ends before the
  // value.
  const std::pair<const char*, std::function<void()>> readers[] = {
      {"tplay.dat", [] { ReadTotalPlays(); }},
      {"vorntot.dat", [] { ReadScroungeTotal(); }},
      {"vorntot.old", [] { ReadSharePrice(); }},
      {"stock.set", [] { ReadStockSetDate(); }},
      {"stores.dat", [] { ReadStoreRates(); }},
      {"today.dat", [] { CountTodayEntries("X"); }},
      {"vorntot.hst", [] { ReadStockHistory(); }},
      // The updates read before they write: a missing file is not silently started at 0.
      {"vorntot.dat", [] { AddToScroungeTotal(Currency::Whole(1)); }},
  };
  for (const auto& [file, read] : readers) {
    ScratchDir fresh;
    EXPECT_EQ(ErrorOf(read), 53) << file << " missing";
  }
  // today.dat and vorntot.hst are left out of this list. For today.dat an empty file is valid and
  // counts 0 entries, as TodayEntriesCountWholeLinesExactly checks.
  for (const char* file : {"tplay.dat", "vorntot.dat", "vorntot.old", "stock.set", "stores.dat"}) {
    ScratchDir fresh;
    WriteWholeFile(file, "");
    // The comparison goes through std::string to compare characters rather than pointers. For
    // vorntot.dat it matches two readers, so the update is tried on an empty file as well.
    for (const auto& [name, read] : readers)
      if (std::string(name) == file) {
        EXPECT_EQ(ErrorOf(read), 62) << file << " empty";
      }
  }
  // A file one number short must fail like an empty one, rather than give the last store a rate of
  // 0.
  ScratchDir fresh;
  WriteWholeFile("stores.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"
                               "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");  // nineteen
  EXPECT_EQ(ErrorOf([] { ReadStoreRates(); }), 62);
}

// An empty file counts as a missing one for the start-up's creations: a power cut on a system
// without durable rewrites left such files, and each start then stopped on them.
TEST_F(StateFiles, EmptyFilesAreMadeLikeMissingOnes) {
  WriteWholeFile("tplay.dat", "");
  // The count starts from 0 here, although ReadTotalPlays on the same empty file raises error 62.
  EXPECT_EQ(CountGameStart(), Currency::Whole(1));
  EXPECT_EQ(Contents("tplay.dat"), "1\r\n");
  const std::pair<const char*, std::function<bool()>> creators[] = {
      {"today.dat", [] { return CreateTodayFileIfMissing(); }},
      {"vorntot.dat", [] { return CreateScroungeTotalIfMissing(); }},
      {"brindlox.bul", [] { return CreateRankingFileIfMissing(); }},
  };
  for (const auto& [file, create] : creators) {
    WriteWholeFile(file, "");
    EXPECT_TRUE(create()) << file;
    EXPECT_NE(Contents(file), "") << file;
    // The second call finds the contents made by the first and must leave them, so a creator that
    // reports success without filling the file fails here.
    EXPECT_FALSE(create()) << file;
  }
}

TEST_F(StateFiles, TodayEntriesCountWholeLinesExactly) {
  WriteWholeFile("today.dat",
                 "\"NOBODY\"\r\nJOHN DOE\nJOHN DOE \r\njohn doe\r\n JOHN DOE\r\nJOHN DOE\r\n");
  // Only the line ended by a bare LF and the last line match. A trailing blank, a leading blank or
  // lower case makes a different name.
  EXPECT_EQ(CountTodayEntries("JOHN DOE"), 2);
  EXPECT_EQ(CountTodayEntries("NOBODY"), 0);  // the placeholder holds the quotes
  WriteWholeFile("today.dat", "");
  EXPECT_EQ(CountTodayEntries("JOHN DOE"), 0);
  const std::string long_name(1000, 'Z');
  WriteWholeFile("today.dat", "JOHN DOE\r\n" + long_name + "\r\n");
  EXPECT_EQ(CountTodayEntries(long_name), 1);
}

// `count` is the number of entries before this attempt, not including the one being admitted.
struct EntryCase {
  const char* what;
  const char* today;
  const char* name;
  Single plays_per_day;
  int count;
  bool admitted;
};

TEST_F(StateFiles, EntriesPerDayCheck) {
  // An entry is admitted while the count is below the limit: 2 < 3 passes, 3 < 3 and 0 < 0 don't,
  // and 2 < 2.5 does, so a limit of 2.5 lets in a third play.
  const EntryCase cases[] = {
      {"third of three", "\"NOBODY\"\r\nANN\r\nANN\r\n", "ANN", 3, 2, true},
      {"fourth of three", "\"NOBODY\"\r\nANN\r\nANN\r\nANN\r\n", "ANN", 3, 3, false},
      {"none allowed", "\"NOBODY\"\r\n", "ANN", 0, 0, false},
      {"placeholder counts for JOHN DOE", "JOHN DOE\r\n", "JOHN DOE", 1, 1, false},
      {"placeholder is no other name", "JOHN DOE\r\n", "JOHN SMITH", 1, 0, true},
      {"fractional limit", "JOHN DOE\r\nANN\r\nANN\r\n", "ANN", 2.5f, 2, true},
  };
  for (const EntryCase& c : cases) {
    ScratchDir fresh;
    WriteWholeFile("today.dat", c.today);
    // Starts as the opposite of the expected answer, so a check that never sets it fails.
    bool admitted = !c.admitted;
    EXPECT_EQ(TodayEntryCheck(c.name, c.plays_per_day, admitted), c.count) << c.what;
    EXPECT_EQ(admitted, c.admitted) << c.what;
    // An admitted name is appended by the check itself; a refused one leaves the file byte for
    // byte as it was.
    std::string expected = std::string(c.today) + (c.admitted ? std::string(c.name) + "\r\n" : "");
    EXPECT_EQ(Contents("today.dat"), expected) << c.what;
  }
}

TEST_F(StateFiles, CreateIfMissingLeavesExistingFilesAlone) {
  WriteWholeFile("today.dat", "ANN\r\n");
  WriteWholeFile("vorntot.dat", "77\r\n");
  // A lone line end is enough to count as existing: what matters is that the file isn't empty, not
  // that it holds a ranking.
  WriteWholeFile("brindlox.bul", "\r\n");
  EXPECT_FALSE(CreateTodayFileIfMissing());
  EXPECT_FALSE(CreateScroungeTotalIfMissing());
  EXPECT_FALSE(CreateRankingFileIfMissing());
  EXPECT_EQ(Contents("today.dat"), "ANN\r\n");
  EXPECT_EQ(Contents("vorntot.dat"), "77\r\n");
  EXPECT_EQ(Contents("brindlox.bul"), "\r\n");
}

TEST_F(StateFiles, NoStatusFlagIsItsPresenceInAnyCase) {
  EXPECT_FALSE(NoStatusFile());
  // Here an empty file does count as present, unlike in the start-up's creations.
  WriteWholeFile("nostatus.dat", "");
  EXPECT_TRUE(NoStatusFile());
}

// Eight nodes starting at once: every start is counted and every log line arrives whole.
TEST(StateFilesNodes, CountsAndLogLinesFromEightProcessesAreExact) {
  // This test doesn't use the fixture and sets no fake clock, so the stamps aren't known and the
  // lines are checked by their later text.
  ScratchDir dir;
  constexpr int kProcesses = 8, kRounds = 500;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    // The children inherit the working directory, so all eight update the same two files by
    // relative name.
    pid_t pid = fork();
    if (pid == 0) {
      // A child stuck waiting for the others is killed by the alarm after 120 seconds. It then
      // hasn't exited normally, so the test fails instead of hanging.
      alarm(120);
      try {
        for (int i = 0; i < kRounds; ++i) {
          CountGameStart();
          LogEntry("NODE " + std::to_string(p), std::to_string(p));
        }
      } catch (...) {
        // _exit ends the child without running destructors, so `dir` isn't destroyed while the
        // siblings still use the directory, and the child doesn't go on to run further tests.
        _exit(1);
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    // The files are read only after each child has ended; earlier, the totals could still be
    // growing.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 8 processes times 500 rounds. Two processes reading the same old count would lose a start and
  // leave a smaller number.
  EXPECT_EQ(Contents("tplay.dat"), "4000\r\n");
  std::vector<std::string> lines = SplitLines(Contents("brindlox.log"));
  ASSERT_EQ(lines.size(), 4000u);
  for (const std::string& line : lines)
    ASSERT_NE(line.find(" entered the game. NODE:"), std::string::npos) << line;
}

}  // namespace
