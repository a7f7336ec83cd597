// EXTRA "VIEWALL": the list of all players with net worth, 21 to a page, and its ends.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "game/extra.h"
#include "game/game_fixture.h"
#include "platform/files.h"

namespace {

class ViewAllTest : public GameFixture {
 protected:
  // `count` players named PLAYER A, PLAYER B, ...; player i holds i shares and 1000 + i cash.
  void Players(int count) {
    DeleteFile(kPlayerFileName);
    for (int i = 1; i <= count; ++i) {
      PlayerRecord r = Player("REAL " + std::to_string(i), "PLAYER " + Letter(i), "03-0" +
                              std::to_string(i % 5 + 1) + "-2024");
      r.Tally[3] = NumText(static_cast<double>(i));
      r.Cash = Currency::Whole(1000 + i);
      r.Node = i == 1 ? "2" : "999";
      PutPlayer(i, r);
    }
  }
  static std::string Letter(int i) { return std::string(1, static_cast<char>('A' + i - 1)); }
  // The list's line of player i as the screen shows it: alias in 20, two blanks, worth in 30.
  static std::string Line(int i) {
    std::string alias = "PLAYER " + Letter(i);
    alias.resize(20, ' ');
    std::string worth = FormatMoney(Currency::Whole(1000 + i + 21 * i));
    worth.resize(30, ' ');
    return "    " + alias + "  " + worth + "03-0" + std::to_string(i % 5 + 1) + "-2024";
  }
  void View() { ExtraViewAll(1); }
  std::string Row(int row) { return TrimRight(console.Model().RowText(row)); }
};

TEST_F(ViewAllTest, FirstPageShowsNetWorthAndEndsOnE) {
  Players(22);
  Caller("e");
  View();
  EXPECT_EQ(Row(1), "    PLAYER NAME            CASH                         LAST PLAYED");
  EXPECT_EQ(Row(2), Line(1));
  EXPECT_EQ(Row(3), Line(2));
  EXPECT_EQ(Row(22), Line(21));
  EXPECT_FALSE(Saw("PLAYER V"));
}

TEST_F(ViewAllTest, PageBreakOnlyWhenMorePlayersFollow) {
  const struct {
    int players;
    bool pageBreak;
    int lastRow;  // where the last player stands on the last page
  } cases[] = {{21, false, 22}, {22, true, 2}, {1, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.players);
    NewCall();
    Players(c.players);
    Caller(c.pageBreak ? "\r\r" : "\r");
    View();
    EXPECT_EQ(Saw("to Exit"), c.pageBreak);
    EXPECT_EQ(Row(c.lastRow), Line(c.players));
    EXPECT_EQ(Row(c.lastRow + 1), "");
  }
}

TEST_F(ViewAllTest, LostCallerAtThePauseSavesThePlayerOffline) {
  Players(3);
  Caller("-1\r");
  EXPECT_THROW(View(), SessionEnd);
  EXPECT_EQ(Trim(ReadBack(1).Node), "999");
  EXPECT_EQ(Trim(ReadBack(2).Node), "999");
}

TEST_F(ViewAllTest, MenuKeysVThenAShowTheList) {
  Players(2);
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
  PutPlayer(3, bob);
  Caller("\rVA\r");
  RunSession();
  EXPECT_TRUE(Saw("PLAYER NAME"));
  EXPECT_TRUE(Saw("BOBBY"));
  EXPECT_TRUE(Saw("PLAYER B"));
}

}  // namespace
