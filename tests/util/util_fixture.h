// A utility dialogue run in a fresh game directory on a fixed date, with a scripted sysop.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/console_script.h"
#include "data/player_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"
#include "util/vornutil.h"

class UtilTest : public ::testing::Test {
 protected:
  UtilTest() : clock_(WallTime{2024, 3, 7, 10, 30, 0}) { SetClock(&clock_); }
  ~UtilTest() override { SetClock(nullptr); }

  // Runs `dialogue` on `typed`; true when it returned, false when it ran out of input.
  bool Run(const std::function<void(Console&)>& dialogue, const std::string& typed) {
    con_.TypeText(typed);
    try {
      dialogue(con_);
      return true;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, 62) << e.what();
      return false;
    }
  }
  std::string Text() const { return Transcript(con_); }
  int Shown(std::string_view what) const { return TimesShown(con_, what); }
  static std::string File(std::string_view name) { return ReadWholeFile(name).value_or("<none>"); }

  // Appends a player with every slot empty.
  static int64_t AddPlayer(const std::string& real, const std::string& alias) {
    PlayerFile f;
    f.Open();
    PlayerRecord r = NewPlayer(real, alias, "999", 5);
    return f.Append(r);
  }
  static PlayerRecord Player(int64_t n) {
    PlayerFile f;
    f.Open();
    return f.Read(n);
  }
  static void SavePlayer(int64_t n, const PlayerRecord& r) {
    PlayerFile f;
    f.Open();
    f.Write(n, r);
  }

  ScratchDir dir_;
  FakeClock clock_;
  HeadlessConsole con_;
};
