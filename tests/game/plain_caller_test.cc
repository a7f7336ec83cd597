// A caller without colour (DOOR32.SYS emulation 0, DOOR.SYS graphics "NG") whose terminal answers
// no query: what reaches the line in a whole session. The game turns cursor positioning on for
// every caller, so the screens are drawn for an ANSI terminal; the door's own texts come without
// colour, the clears and line erases in bright white on black, and the plain screen files where
// a screen has one.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "data/player_file.h"
#include "game/game_fixture.h"

namespace {

class PlainCallerTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteScreens({"vorn.001", "vorn.011", "vorn.009", "vorna.009"});
  }
  // Bob's second entry of the day: Enter at the title, G for the scrounging screen, then
  // silence until the keyboard time-out. Returns what the caller's line carried.
  std::string Session(int colourMode) {
    NewCall();
    Door().AnsiMode = 0;  // as the drop file gave it; the terminal answers nothing
    Door().ColourMode = colourMode;
    Door().DropKind = 5;
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
    bob.ScroungesToday = Currency::Whole(10);
    PutPlayer(1, bob);
    Caller("\rG");
    EXPECT_EQ(RunSession(), 0);
    return port.sent;
  }
  // The colour sequences (select graphic rendition) the line carried, each once.
  static std::set<std::string> Colours(const std::string& sent) {
    std::set<std::string> found;
    static const std::regex sgr("\x1b\\[[0-9;]*m");
    for (auto it = std::sregex_iterator(sent.begin(), sent.end(), sgr);
         it != std::sregex_iterator(); ++it)
      found.insert(it->str());
    return found;
  }
};

TEST_F(PlainCallerTest, GetsPositionedTextWithoutColourAndThePlainScreens) {
  const std::string sent = Session(0);
  // Positioned and cleared like any caller: the title's player count at row 22, the clears.
  EXPECT_NE(sent.find("\x1b[22;19fThere are currently 1 players in the game!"), std::string::npos)
      << sent.substr(0, 2000);
  EXPECT_NE(sent.find("\x1b[1;37;40m\x1b[2J\x1b[H"), std::string::npos);
  // The title and the main menu are the same files for every caller; the scrounging screen is
  // the plain one.
  EXPECT_NE(sent.find("SCREEN vorn.011"), std::string::npos);
  EXPECT_NE(sent.find("SCREEN vorn.001"), std::string::npos);
  EXPECT_NE(sent.find("SCREEN vorna.009"), std::string::npos);
  EXPECT_EQ(sent.find("SCREEN vorn.009"), std::string::npos);
  // No colour but bright white on black, and the resets after each text.
  EXPECT_EQ(Colours(sent), (std::set<std::string>{"\x1b[0m", "\x1b[1;37;40m"}));

  // The same session for a colour caller carries the colours: the check above means something.
  const std::string coloured = Session(-1);
  EXPECT_GT(Colours(coloured).size(), 2u);
  EXPECT_NE(coloured.find("SCREEN vorn.009"), std::string::npos);
}

}  // namespace
