// The sysop programs' typed input: the field forms of texts and numbers, refusals that ask
// again, CURRENCY read exactly, whole numbers rounded, and the end of the input.
#include "data/console_dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/console_script.h"
#include "platform/files.h"
#include "platform/fs_recorder.h"
#include "platform/scratch_dir.h"
#include "platform/runtime_error.h"

namespace {

// Checks the typed-input functions at two levels. The parsers are called directly with tables of
// accepted and refused entries, while the prompting functions run on a HeadlessConsole whose input
// is queued beforehand. Each prompt consumes queued lines until one is accepted, so the order of
// the calls must match the order of the script. The last test also records file operations, to tie
// the syncing of earlier writes to the prompt.
TEST(FieldEntry, NumberForms) {
  struct Case { const char* typed; bool ok; double value; };
  const Case cases[] = {
      {"", true, 0},        {"  12  ", true, 12},   {"-5", true, -5},     {"+7", true, 7},
      {"2.5", true, 2.5},   {".5", true, 0.5},      {"5.", true, 5},      {"1e3", true, 1000},
      {"1D2", true, 100},   {"abc", false, 0},      {"12abc", false, 0},  {"1,2", false, 0},
      {"-", false, 0},      {".", false, 0},        {"1e", false, 0},     {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects -99, so an accepted entry that leaves the value unset fails; the empty
    // entry, for one, has to store 0.
    double v = -99;
    EXPECT_EQ(ParseFieldNumber(c.typed, v), c.ok) << c.typed;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.typed;
    }
  }
}

// Outer blanks are dropped unless they stand inside quotes, and a missing closing quote is
// tolerated. A comma outside quotes or text after the closing quote makes the entry invalid.
TEST(FieldEntry, TextForms) {
  struct Case { const char* typed; bool ok; const char* value; };
  const Case cases[] = {
      {"  iron fist  ", true, "iron fist"}, {"\"a, b\"", true, "a, b"},
      {"\"  padded \"", true, "  padded "}, {"\"open quote", true, "open quote"},
      {"a,b", false, ""},                   {"\"x\" y", false, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    std::string v;
    EXPECT_EQ(ParseFieldText(c.typed, v), c.ok) << c.typed;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.typed;
    }
  }
}

TEST(FieldEntry, RefusedEntriesAreAskedAgain) {
  HeadlessConsole con;
  // Four lines serve two calls: "ten" is no number and "a,b" has a bare comma, so each call uses
  // up one refused line before its good one.
  con.TypeText("ten\n10\na,b\nok\n");
  EXPECT_EQ(ConNumberEntry(con, "N: "), 10);
  EXPECT_EQ(ConTextEntry(con, "T: "), "ok");
  EXPECT_EQ(Transcript(con), "N: \nRedo from start\nN: \nT: \nRedo from start\nT: \n");
}

TEST(FieldEntry, MoneyIsReadExactlyAndWholeNumbersRounded) {
  HeadlessConsole con;
  // Eight lines feed seven calls, since the last call consumes both 1e10 and 7. The money values
  // are compared raw, in ten-thousandths: 0.0001 is 1, and 1234567.8912 is 12345678912, which
  // needs more than 32 bits. The empty line counts as 0.
  con.TypeText("0.0001\n1234567.8912\n\n2.5\n3.5\n-5\n1e10\n7\n");
  EXPECT_EQ(ConMoneyEntry(con, "").raw, 1);
  EXPECT_EQ(ConMoneyEntry(con, "").raw, 12345678912);
  EXPECT_EQ(ConMoneyEntry(con, "").raw, 0);
  EXPECT_EQ(ConWholeEntry(con, ""), 2);  // halves go to the even neighbour
  EXPECT_EQ(ConWholeEntry(con, ""), 4);
  EXPECT_EQ(ConWholeEntry(con, ""), -5);
  EXPECT_EQ(ConWholeEntry(con, ""), 7);  // 1e10 does not fit: refused first
  EXPECT_EQ(TimesShown(con, "Overflow"), 1);
}

TEST(LineEntry, KeepsTheLineAsTypedAndEndOfInputIsAnError) {
  HeadlessConsole con;
  con.TypeText("  a, b  \n");
  EXPECT_EQ(ConLineEntry(con, "? "), "  a, b  ");
  try {
    // The script held a single line, so this call finds no input left and must throw; FAIL is
    // reached only if it returns.
    ConLineEntry(con, "? ");
    FAIL() << "no error at the end of the input";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 62);
  }
}

TEST(LineEntry, WhatTheLastStepWroteIsSyncedBeforeTheSysopIsAsked) {
  ScratchDir dir;
  // Pending writes are shared across the process, so they are flushed here; otherwise a file from
  // an earlier test could show up in the log.
  SyncWrittenFiles();  // nothing left over from other tests
  AppendToFile("notes.txt", "x\r\n");
  // Recording starts after the append, so the sync found below was made during the prompt and not
  // by the append itself.
  FsRecorder fs;
  HeadlessConsole con;
  con.TypeText("a\nb\n");
  ConLineEntry(con, "? ");
  // Taking the log also empties it, which lets the second check see only what the second prompt
  // did.
  const std::vector<std::string> log = fs.Take();
  EXPECT_NE(std::find(log.begin(), log.end(), "fdatasync notes.txt"), log.end())
      << ::testing::PrintToString(log);
  ConLineEntry(con, "? ");
  EXPECT_EQ(fs.Take(), std::vector<std::string>{});  // nothing written since: no sync
}

}  // namespace
