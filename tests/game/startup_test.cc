// Start-up of the door game: the command line, the offline repair, the local logon's node check,
// the entries per day and the run-time error end.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "game/brindlox_game.h"
#include "game/main_module.h"
#include "game/game_fixture.h"
#include "game/session_state.h"
#include "platform/files.h"

namespace {

// Drives start-up through its entry points, among them RunBrindlox, LocalLogon and RunSession, and
// judges them by what they leave in files, on the console and on the port. Input is queued before
// the call, through console.TypeText for local keys and Caller for the remote side, since the call
// runs to its end before a check can look. Player records are likewise put into the file first.
// EntriesTest wraps this order in Run, which writes the settings and today.dat and then plays a
// session whose caller goes silent.
class StartUpTest : public GameFixture {};

// Leading blanks are dropped before the comparison, and a tail of nothing but blanks counts as
// empty. A further word spoils the match, so OFFLINE LATER is taken for a session and not for the
// repair.
TEST_F(StartUpTest, CommandTailIsMatchedWholeAndWithoutCase) {
  const struct {
    const char* tail;
    CommandKind kind;
  } cases[] = {
      {"", CommandKind::kUsage},           {"   ", CommandKind::kUsage},
      {"OFFLINE", CommandKind::kOffline},  {"offline", CommandKind::kOffline},
      {"  Offline", CommandKind::kOffline}, {"OFFLINE LATER", CommandKind::kSession},
      {"LOCAL", CommandKind::kSession},    {"node1.cfg", CommandKind::kSession},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyCommandTail(c.tail), c.kind) << c.tail;
}

TEST_F(StartUpTest, EmptyTailPrintsTheThreeUsageLinesAndTouchesNoFile) {
  UseNoConsole();
  HeadlessConsole local;
  Door().console = &local;
  // The fixture supplies a tplay.dat; unless it is removed first, the check below could not show
  // that the run leaves the file alone.
  DeleteFile("tplay.dat");
  EXPECT_EQ(RunBrindlox(""), 0);
  EXPECT_EQ(local.lines_written,
            "OFFLINE= Remove lost players from nodes.\n"
            "LOCAL= Play the door locally.\n"
            "*.CFG= Play the door on a BBS.\n");
  EXPECT_FALSE(FileExists("tplay.dat"));
  EXPECT_FALSE(FileExists("brindlox.ply"));
  EXPECT_TRUE(port.sent.empty());
}

TEST_F(StartUpTest, OfflineRepairChangesOnlyTheNodeBytesAndKeepsAStrayTail) {
  // Two records of arbitrary bytes (no valid record needed) and a 100-byte tail.
  std::string before;
  // Steps of 7 pass through all 256 byte values before repeating, so a byte changed or moved by
  // the repair shows up. The length is 2 x 1711 + 100 = 3522.
  for (int i = 0; i < 2 * 1711 + 100; ++i) before.push_back(static_cast<char>((i * 7 + 3) & 0xff));
  WriteFile("brindlox.ply", before);
  EXPECT_EQ(RunBrindlox("offline"), 0);
  std::string after = PlayerBytes();
  ASSERT_EQ(after.size(), before.size());
  std::string expected = before;
  expected.replace(1536, 3, "999");
  // The node starts 1536 bytes into a record: bytes 1536 to 1538 in the first and 3247 to 3249 in
  // the second. The tail begins at 3422 and is too short to reach a node of its own.
  expected.replace(1711 + 1536, 3, "999");
  EXPECT_EQ(after, expected);
  EXPECT_NE(console.lines_written.find("Removing all players from ONLINE to OFFLINE."),
            std::string::npos);
}

TEST_F(StartUpTest, OfflineRepairCreatesAnAbsentPlayerFileEmpty) {
  EXPECT_EQ(RunBrindlox("OFFLINE"), 0);
  EXPECT_EQ(FileLength("brindlox.ply"), 0);
}

TEST_F(StartUpTest, NodeCheckFindsANodeHeldByARecordAnd999ForAnyOfflinePlayer) {
  PlayerRecord online = Player("ANN", "ANNIE", kToday);
  online.Node = "3";
  PutPlayer(1, online);
  EXPECT_TRUE(NodeInUse("3"));
  // 999 gets no special treatment: it is free while the one record is on node 3, and in use as
  // soon as an offline player is on file.
  EXPECT_FALSE(NodeInUse("999"));
  EXPECT_FALSE(NodeInUse("4"));
  PutPlayer(2, Player("BEN", "BENNY", kToday));  // offline: "999"
  EXPECT_TRUE(NodeInUse("999"));
}

TEST_F(StartUpTest, LocalLogonAsksAgainForABadOrTakenNode) {
  PlayerRecord online = Player("ANN", "ANNIE", kToday);
  online.Node = "3";
  PutPlayer(1, online);
  UseLocalPlay();
  // Three rounds of name and node: 0 is refused, 3 is held by ANN, 4 is accepted. A refused node
  // leads back to the name, which is why Joe is typed again, and the last round's name is the one
  // kept.
  console.TypeText("Joe\r0\rJoe\r3\rJoe Bloggs\r4\r");
  LocalLogon();
  EXPECT_EQ(Door().UserName, "Joe Bloggs");
  EXPECT_EQ(Door().NodeNumber, 4);
  EXPECT_EQ(Game().NodeText, "4");
  const std::string& lines = console.lines_written;
  // First and last occurrence coincide, so the message came at most once: node 0 is turned down
  // without it. The npos check below rules out zero times.
  EXPECT_EQ(lines.find("Somebody is currently logged on that node!"),
            lines.rfind("Somebody is currently logged on that node!"));
  EXPECT_NE(lines.find("Somebody is currently logged on that node!"), std::string::npos);
  EXPECT_NE(console.raw_written.find("Logon Name (Real Name): "), std::string::npos);
  EXPECT_NE(console.raw_written.find("Node Number: "), std::string::npos);
}

TEST_F(StartUpTest, LocalLogonWithoutKeysEndsTheSession) {
  UseLocalPlay();
  // The keys run out at the node prompt, and the logon ends through an exception instead of
  // waiting on.
  console.TypeText("Joe\r");
  EXPECT_THROW(LocalLogon(), SessionEnd);
}

// The entries-per-day check: today.dat lines equal to the caller's name, whole lines.
class EntriesTest : public GameFixture {
 protected:
  int Run(int playsPerDay, const std::string& today) {
    WriteSettings(playsPerDay);
    WriteFile("today.dat", today);
    Caller("\r");  // past the title; the caller then stays silent until the time-out
    return RunSession();
  }
};

TEST_F(EntriesTest, ThirdEntryOfThreeIsAdmittedWithNoneLeft) {
  // Two earlier lines carry the name, so this is entry 3 of 3: its line is appended and 3 - 3 = 0
  // are left.
  Run(3, "\"NOBODY\"\r\nBOB SMITH\r\nBOB SMITH\r\n");
  EXPECT_EQ(ReadWholeFile("today.dat").value(),
            "\"NOBODY\"\r\nBOB SMITH\r\nBOB SMITH\r\nBOB SMITH\r\n");
  EXPECT_EQ(Game().EntriesLeft, 0);
  EXPECT_FALSE(Saw("Out of door entries for today!"));
  EXPECT_TRUE(Saw("There are currently "));
}

TEST_F(EntriesTest, RefusedCallersAreNotAddedToToday) {
  // Names are compared trimmed and without regard to case, so " bob smith " meets his three lines
  // and has used up 3 plays. With 0 plays no line is needed for the refusal.
  const struct {
    int plays;
    const char* user;
    const char* today;
  } cases[] = {
      {3, " bob smith ", "\"NOBODY\"\r\nBOB SMITH\r\nBOB SMITH\r\nBOB SMITH\r\n"},
      {0, " bob smith ", "\"NOBODY\"\r\n"},
      // After a maintenance the placeholder is JOHN DOE: a caller of that name has it counted.
      {1, "John Doe", "JOHN DOE\r\n"},
  };
  for (const auto& c : cases) {
    NewCall();
    Door().UserName = c.user;
    Run(c.plays, c.today);
    EXPECT_TRUE(Saw("Out of door entries for today!")) << c.user << " " << c.plays;
    EXPECT_EQ(ReadWholeFile("today.dat").value(), c.today);
    EXPECT_FALSE(Saw("There are currently "));
  }
}

TEST_F(EntriesTest, TitleShowsEntriesLeftGameStartsAndPlayers) {
  PutPlayer(1, Player("ANN", "ANNIE", kToday));
  Run(3, "\"NOBODY\"\r\n");
  EXPECT_EQ(Game().EntriesLeft, 2);
  // tplay.dat held 41: this start is the 42nd.
  EXPECT_EQ(ReadWholeFile("tplay.dat").value(), "42\r\n");
  EXPECT_TRUE(Saw("\x1b[14;74f"));
  EXPECT_NE(port.sent.find("42"), std::string::npos);
  EXPECT_TRUE(Saw("There are currently 1 "));
  std::string log = ReadWholeFile("brindlox.log").value();
  EXPECT_NE(log.find(" BOB SMITH entered the game. NODE:2\r\n"), std::string::npos);
  EXPECT_EQ(ReadWholeFile("VERSION.TXT").value(), "1.00\r\n");
}

TEST_F(StartUpTest, BbsSessionFromADoorConfigurationFile) {
  std::string doorSys;
  for (int n = 1; n <= 52; ++n) {
    const char* line = "0";
    switch (n) {
      case 1: line = "COM1:"; break;
      case 2: case 5: line = "38400"; break;
      case 4: line = "3"; break;
      case 6: line = "Y"; break;
      case 7: case 8: case 9: line = "N"; break;
      case 10: line = "Jane Roe"; break;
      case 17: line = "03-01-24"; break;
      case 19: line = "60"; break;
      case 20: line = "GR"; break;
      case 21: line = "24"; break;
      case 44: line = "09:55"; break;
    }
    doorSys += std::string(line) + "\r\n";
  }
  WriteFile("DOOR.SYS", doorSys);
  WriteFile("node3.cfg", "door.sys\r\nTest BBS\r\nSam\r\nSysop\r\n");
  // Starts from a clean door state, so that JANE ROE and node 3 in the log must come from the
  // files and not from the fixture's caller. Port and console are attached after the reset.
  DoorResetState();
  Door().port = &port;
  Door().console = &console;
  Caller("\rJANIE\r\rYQN");
  EXPECT_EQ(RunBrindlox("node3.cfg"), 0);
  std::string log = ReadWholeFile("brindlox.log").value();
  EXPECT_NE(log.find(" JANE ROE entered the game. NODE:3\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" JANE ROE EXITS the game.\r\n"), std::string::npos) << log;
  PlayerRecord jane = ReadBack(1);
  EXPECT_EQ(TrimRight(jane.Alias), "JANIE");
  EXPECT_EQ(Trim(jane.Node), "999");
  EXPECT_TRUE(Saw("Thank you for using "));
}

TEST_F(StartUpTest, MissingSysopCfgEndsInTheErrorTrap) {
  DeleteFile("sysop.cfg");
  RunSession();
  std::string err = ReadWholeFile("KELVANE.ERR").value_or("");
  // rfind at position 0 tests for a prefix; what follows "in Line" is left open. Without an error
  // file the string is empty and the check fails without an exception.
  EXPECT_EQ(err.rfind("Kelvane: ERROR #  53  in Line", 0), 0u) << err;
  EXPECT_TRUE(Saw("File not found"));
}

}  // namespace
