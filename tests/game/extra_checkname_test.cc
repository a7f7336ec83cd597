// EXTRA "CHECKNAME": which aliases a new player may take.
#include <gtest/gtest.h>

#include <string>

#include "game/extra.h"

namespace {

TEST(ExtraCheckNameTest, OnlyCapitalsAndBlanksPass) {
  const struct {
    const char* alias;
    bool good;
  } cases[] = {
      {"BOB", true},
      {"BIG BOB", true},
      {"ABCDEFGHIJKLMNOPQR", true},
      {"ABCDEFGHIJKLMNOPQ1", false},  // 18 characters with a digit
      {"BOB!", false},
      {"O'HARA", false},
      {" ", false},
      {"", false},
      {"bob", false},                 // the prompt upper-cases first; small letters never pass
      {"B\xC9LA", false},             // a letter outside A to Z
  };
  for (const auto& c : cases) {
    std::string command = "CHECKNAME";
    ExtraCheckName(command, c.alias);
    EXPECT_EQ(command.empty(), c.good) << '"' << c.alias << '"';
  }
}

TEST(ExtraCheckNameTest, DispatchedThroughExtra) {
  std::string command = "CHECKNAME";
  EXTRA(command, 0, "GOOD NAME");
  EXPECT_EQ(command, "");
  command = "CHECKNAME";
  EXTRA(command, 0, "BAD-NAME");
  EXPECT_EQ(command, "CHECKNAME");
}

}  // namespace
