// MESSAGE with a scripted caller: the recipient search and LIST, the editor and the entry it
// appends, reading and killing the own file, writing and reading the wall, and the ends of the
// session (lost caller, run-time error), with the files checked byte by byte afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door_fixture.h"
#include "game/sent_at.h"
#include "messages/message.h"
#include "messages/message_file.h"
#include "messages/note_limits.h"
#include "messages/wall.h"
#include "platform/files.h"
#include "platform/free_space.h"

namespace {

constexpr const char* kOldKilled = "Message file killed on 03-04-2024\r\n";

std::string Pad(std::string_view s, size_t n) {
  std::string t(s);
  t.resize(n, ' ');
  return t;
}

size_t Count(std::string_view text, std::string_view piece) {
  size_t n = 0;
  for (size_t p = text.find(piece); p != std::string_view::npos; p = text.find(piece, p + 1)) ++n;
  return n;
}

// A wall note as the file holds it, written out by hand.
std::string WallBytes(const std::vector<std::string>& lines, std::string_view by,
                      std::string_view on) {
  std::string bytes;
  for (size_t k = 0; k < 10; ++k) bytes += Pad(k < lines.size() ? lines[k] : "", 70);
  return bytes + Pad(by, 40) + std::string(on);
}

class MessageTest : public DoorFixture {
 protected:
  void SetUp() override {
    DoorFixture::SetUp();
    for (std::string s : {"vorn.004", "vorna.004", "vorn.005", "vorna.005", "vorn.006",
                          "vorna.006"}) {
      WriteFile(s, "SCREEN " + s + "\r\n");
    }
  }

  void AddPlayers(const std::vector<std::string>& aliases) {
    PlayerFile f;
    f.Open();
    for (const std::string& a : aliases) {
      PlayerRecord r = NewPlayer("REAL " + a, a, "2", 5);
      r.Alias = a;  // as given: lower case and blanks kept
      r.Cash = Currency::Whole(1234);
      f.Append(r);
    }
  }

  // MESSAGE for `record` with the caller's keys; true when it ended the session.
  bool Run(std::string_view keys, int64_t record = 1) {
    if (!port.IsOpen()) ConnectCaller();  // the last run ended the session
    port.ClearSent();
    port.Type(keys, clock.MonotonicMs());
    Single r = static_cast<Single>(record);
    std::string file = MessageFileFor(record);
    return EndsSession([&] { MESSAGE(r, file); });
  }

  static std::string File(std::string_view name) {
    return ReadWholeFile(name).value_or("<missing>");
  }
  std::string Shown() const { return Plain(port.sent); }
  static PlayerRecord Record(int64_t n) {
    PlayerFile f;
    f.Open();
    return f.Read(n);
  }
  // The aliases offered as recipients, in the order asked.
  std::vector<std::string> Offered() const {
    std::vector<std::string> names;
    const std::string shown = Shown();
    const std::regex question("Is (.+?) who you want to leave a message\\? \\(Y or N\\)");
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), question);
         it != std::sregex_iterator(); ++it) {
      names.push_back((*it)[1]);
    }
    return names;
  }
};

TEST_F(MessageTest, EnteredMessageIsAppendedUpToTheFirstEmptyLine) {
  AddPlayers({"WRITER   ", "TARGET"});
  const std::string writerBytes = File("brindlox.ply");
  const struct {
    std::vector<std::string> lines;  // the five editor lines as typed
    char anonymous;
    std::string expected;  // what follows the old content of 2.MSG
  } cases[] = {
      {{"Hello there", "second", "", "fourth", ""}, 'Y',
       "==========\r\nMessage from ANONYMOUS on 03-05-2024\r\nHello there\r\nsecond\r\n"},
      // Only Y signs anonymously; every other key signs with the alias, trailing blanks gone.
      {{"one", "", "three", "four", "five"}, 'x',
       "==========\r\nMessage from WRITER on 03-05-2024\r\none\r\n"},
      {{"", "", "", "", ""}, 'n', "==========\r\nMessage from WRITER on 03-05-2024\r\n\r\n"},
      // Colour-code characters are stored as typed.
      {{"`Gold^ at ~dawn", "2", "3", "4", "five {x} |y| @z"}, 'N',
       "==========\r\nMessage from WRITER on 03-05-2024\r\n`Gold^ at ~dawn\r\n2\r\n3\r\n4\r\n"
       "five {x} |y| @z\r\n"},
  };
  for (const auto& c : cases) {
    WriteFile("2.MSG", kOldKilled);
    std::string keys = "Etarg\rY";
    for (const std::string& l : c.lines) keys += l + "\r";
    keys += std::string(1, c.anonymous) + "SM";
    EXPECT_FALSE(Run(keys));
    EXPECT_EQ(File("2.MSG"), kOldKilled + c.expected) << c.lines[0];
    EXPECT_EQ(Offered(), std::vector<std::string>{"TARGET"});
  }
  EXPECT_EQ(File("brindlox.ply"), writerBytes);  // left with M: the record is not written
  EXPECT_FALSE(FileExists("1.MSG"));

  // A recipient without a message file gets one.
  ASSERT_TRUE(DeleteFile("2.MSG"));
  EXPECT_FALSE(Run("Etarget\rYhi\r\r\r\r\rNSM"));
  EXPECT_EQ(File("2.MSG"), "==========\r\nMessage from WRITER on 03-05-2024\r\nhi\r\n");
}

TEST_F(MessageTest, RecipientSearchOffersEachMatchInRecordOrder) {
  AddPlayers({"WRITER", "ACE", "acey", " SPACEMAN ", "BOB"});
  const struct {
    std::string search, answers;
    std::vector<std::string> offered;
    int chosen;  // record whose file gets the message; 0 none
  } cases[] = {
      // Typed in lower case, compared in capitals with the alias as stored (and trimmed).
      {"ace", "nY", {"ACE", " SPACEMAN"}, 4},
      {"  ace  ", "Y", {"ACE"}, 2},
      // An empty search matches everybody, the writer included; any key but Y moves on.
      {"", "n\rxq5", {"WRITER", "ACE", "acey", " SPACEMAN", "BOB"}, 0},
      // A lower-case alias never matches.
      {"acey", "", {}, 0},
  };
  for (const auto& c : cases) {
    for (const char* f : {"1.msg", "2.msg", "3.msg", "4.msg", "5.msg"}) DeleteFile(f);
    std::string keys = "E" + c.search + "\r" + c.answers;
    if (c.chosen != 0) keys += "hello\r\r\r\r\rNS";
    EXPECT_FALSE(Run(keys + "M"));
    EXPECT_EQ(Offered(), c.offered) << "'" << c.search << "'";
    for (int r = 1; r <= 5; ++r) {
      EXPECT_EQ(FileExists(MessageFileFor(r)), r == c.chosen) << c.search << " " << r;
    }
    EXPECT_EQ(Count(Shown(), "Player Not Found!"), c.chosen == 0 ? 1u : 0u) << c.search;
    if (c.chosen == 0) {
      EXPECT_TRUE(SentAt(port.sent, 20, 31, "Player Not Found!"));
      EXPECT_EQ(Count(Shown(), "SCREEN vorn.006"), 0u);
    }
  }
}

TEST_F(MessageTest, EditorLayoutAbortAndTheSavePromptThatInsists) {
  AddPlayers({"WRITER", "TARGET"});
  WriteFile("2.MSG", kOldKilled);
  EXPECT_FALSE(Run("Etarget\rYhi\r\r\r\r\rYxqAM"));
  EXPECT_EQ(File("2.MSG"), kOldKilled);
  EXPECT_EQ(Count(Shown(), "[S]ave [A]bort"), 3u);
  const std::string& s = port.sent;
  EXPECT_TRUE(SentAt(s, 9, 1, "   .........1.........2.........3"));
  EXPECT_TRUE(SentAt(s, 10, 1, Pad("1:", 73)));
  EXPECT_TRUE(SentAt(s, 14, 1, Pad("5:", 73)));
  EXPECT_TRUE(SentAt(s, 15, 4, "Make this an ANONYMOUS message ("));
  EXPECT_TRUE(SentAt(s, 16, 4, "["));
  // The search ends by itself at the 20th character.
  AddPlayers({"ABCDEFGHIJKLMNOPQRST"});
  EXPECT_FALSE(Run("Eabcdefghijklmnopqrst\r\r\r\r\rNAM"));
  EXPECT_EQ(Offered(), std::vector<std::string>{"ABCDEFGHIJKLMNOPQRST"});
}

TEST_F(MessageTest, ListShowsTwentyAliasesAScreen) {
  std::vector<std::string> aliases;
  for (int i = 1; i <= 21; ++i) aliases.push_back((i < 10 ? "P0" : "P") + std::to_string(i));
  AddPlayers(aliases);
  EXPECT_FALSE(Run("Elist\r\r\rM"));
  const std::string& s = port.sent;
  // The 20-character field as stored, centred: column 30.
  EXPECT_TRUE(SentAt(s, 1, 30, Pad("P01", 20)));
  EXPECT_TRUE(SentAt(s, 20, 30, Pad("P20", 20)));
  EXPECT_TRUE(SentAt(s, 1, 30, Pad("P21", 20)));
  const std::string shown = Shown();
  const size_t p20 = shown.find("P20"), p21 = shown.find("P21");
  const size_t pause1 = shown.find("Press <ENTER> to Continue");
  const size_t pause2 = shown.find("Press <ENTER> to Continue", pause1 + 1);
  ASSERT_NE(pause2, std::string::npos);
  EXPECT_LT(p20, pause1);
  EXPECT_LT(pause1, p21);
  EXPECT_LT(p21, pause2);
  EXPECT_EQ(Count(shown, "Press <ENTER> to Continue"), 2u);
  EXPECT_EQ(Count(shown, "SCREEN vorn.004"), 2u);  // back to the menu after the last pause
  EXPECT_EQ(Offered(), std::vector<std::string>{});
}

// An alias edited in the player file to hold a terminal's controls (an OSC title, a clear, an
// 8-bit CSI) reaches another caller's list, the recipient question and the sysop's mirror with
// a stand-in for each control byte, keeping its width; a message file with controls in it is
// shown the same way.
TEST_F(MessageTest, ControlBytesFromTheFilesNeverReachTheScreens) {
  const std::string hostile = std::string("\x1b]0;X\a\x1b[2J") + "\x9b" + "2J";
  AddPlayers({"WRITER", "EVIL"});
  {
    PlayerFile f;
    f.Open();
    PlayerRecord r = f.Read(2);
    r.Alias = hostile;
    f.Write(2, r);
  }
  const std::string shown = "?]0;X??[2J?2J";
  EXPECT_FALSE(Run("Elist\r\rE\r\rnM"));
  for (char c : port.sent.substr(0))
    if (c == '\a' || c == '\x9b') ADD_FAILURE() << "a control byte was sent";
  EXPECT_EQ(port.sent.find("\x1b]"), std::string::npos);
  EXPECT_EQ(port.sent.find("\x1b[2J\x9b"), std::string::npos);
  EXPECT_TRUE(SentAt(port.sent, 2, 30, Pad(shown, 20)));  // LIST: the field's width kept
  EXPECT_NE(Offered(), std::vector<std::string>{});
  EXPECT_EQ(Offered().back(), shown);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(console.Model().RowText(row).find("\x1b"), std::string::npos);

  WriteFile("1.MSG", "==========\r\nMessage from EVIL on 03-05-2024\r\n\x1b[2J\x9b" "1mhi\r\n");
  EXPECT_FALSE(Run("R\rNM"));
  EXPECT_NE(Shown().find("?[2J?1mhi"), std::string::npos);
  EXPECT_EQ(port.sent.find("\x1b[2J\x9b"), std::string::npos);
  EXPECT_EQ(port.sent.find('\x9b'), std::string::npos);
}

TEST_F(MessageTest, ReadingTheOwnFileAndTheKillQuestion) {
  AddPlayers({"WRITER"});
  const std::string held =
      std::string(kOldKilled) + "==========\r\nINTEREST EARNED:  5  scrounges on 03-04-2024\r\n";
  const struct {
    std::string keys;
    bool killed;
    size_t questions;
  } cases[] = {
      {"R\rYM", true, 1},
      {"R\ryM", true, 1},
      {"R\rNM", false, 1},
      {"R\rx7NM", false, 3},
  };
  for (const auto& c : cases) {
    WriteFile("1.MSG", held);
    EXPECT_FALSE(Run(c.keys));
    EXPECT_EQ(File("1.MSG"), c.killed ? "Message file killed on 03-05-2024\r\n" : held) << c.keys;
    const std::string shown = Shown();
    EXPECT_NE(shown.find("INTEREST EARNED:  5  scrounges on 03-04-2024"), std::string::npos);
    EXPECT_EQ(Count(shown, "Kill your message file? [Y]es or [N]o"), c.questions) << c.keys;
    EXPECT_TRUE(SentAt(port.sent, 21, 2, "Kill your message file? ["));
    EXPECT_EQ(Count(shown, "SCREEN vorn.004"), 2u);  // the menu is shown again
  }
  // A missing file: the door's own notice, then the pause and the question as usual.
  ASSERT_TRUE(DeleteFile("1.MSG"));
  EXPECT_FALSE(Run("R\rNM"));
  EXPECT_NE(Shown().find("File not found!"), std::string::npos);
  EXPECT_EQ(Count(Shown(), "Kill your message file?"), 1u);
  EXPECT_FALSE(FileExists("1.MSG"));
}

TEST_F(MessageTest, KillClearsTheFileAndReturnsToTheKeyInput) {
  AddPlayers({"WRITER"});
  const struct {
    bool colour;
    const char* screen;
  } cases[] = {{true, "SCREEN vorn.004"}, {false, "SCREEN vorna.004"}};
  for (const auto& c : cases) {
    if (!c.colour) UsePlainCaller();
    WriteFile("1.MSG",
              std::string(kOldKilled) + "==========\r\nMessage from X on 03-04-2024\r\nhi\r\n");
    EXPECT_FALSE(Run("zKqM"));
    EXPECT_EQ(File("1.MSG"), "Message file killed on 03-05-2024\r\n");
    const std::string shown = Shown();
    EXPECT_NE(shown.find("Your Message File Has Been Killed!"), std::string::npos);
    EXPECT_EQ(Count(shown, c.screen), 1u);  // unknown keys and K do not show the screen again
  }
}

TEST_F(MessageTest, WallNotesAreAppendedWhole) {
  AddPlayers({"WRITER   "});
  std::string tenLines;
  for (int k = 1; k <= 10; ++k) {
    tenLines += (k == 1 ? "First `line^" : k == 10 ? "last" : "") + std::string("\r");
  }
  const struct {
    std::string keys;
    std::string appended;  // the note added to the file, empty when none
    size_t anonymousQuestions;
  } cases[] = {
      {"W" + tenLines + "xnSM", WallBytes({"First `line^", "", "", "", "", "", "", "", "", "last"},
                                          "WRITER", "03-05-2024"), 2},
      {"W" + tenLines + "YqSM", WallBytes({"First `line^", "", "", "", "", "", "", "", "", "last"},
                                          "ANONYMOUS", "03-05-2024"), 1},
      {"W\r\r\r\r\r\r\r\r\r\rNSM", WallBytes({}, "WRITER", "03-05-2024"), 1},
      {"W" + tenLines + "NAM", "", 1},
  };
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_FALSE(Run(c.keys));
    expected += c.appended;
    EXPECT_EQ(File("gwall.dat"), expected.empty() ? "<missing>" : expected) << c.keys;
    EXPECT_EQ(Count(Shown(), "Make this an ANONYMOUS message (Y or N)?"), c.anonymousQuestions);
  }
  const std::string& s = port.sent;
  EXPECT_TRUE(SentAt(s, 4, 27, "Please enter your message."));
  EXPECT_TRUE(SentAt(s, 9, 1, "    .........1"));
  EXPECT_TRUE(SentAt(s, 10, 1, Pad(" 1:", 74)));
  EXPECT_TRUE(SentAt(s, 19, 1, Pad("10:", 74)));
  EXPECT_TRUE(SentAt(s, 20, 5, "Make this"));
  EXPECT_TRUE(SentAt(s, 21, 5, "["));
  // A damaged file's partial last note is replaced by the next one.
  WriteFile("gwall.dat", WallBytes({"kept"}, "A", "01-01-2024") + "partial");
  EXPECT_FALSE(Run("Wnew\r\r\r\r\r\r\r\r\r\rNSM"));
  EXPECT_EQ(File("gwall.dat"), WallBytes({"kept"}, "A", "01-01-2024") +
                                   WallBytes({"new"}, "WRITER", "03-05-2024"));
}

// A day's share of wall notes and of messages per player: the next one is refused with one line
// before anything is typed, the menu goes on, other players and the next day are not held back;
// the counts live in notes.dat, apart from the wall and the message files.
TEST_F(MessageTest, DailyCapsOfWallNotesAndMessagesPerPlayer) {
  AddPlayers({"WRITER", "OTHER"});
  const std::string wallNote = "W" + std::string(10, '\r') + "NS";
  const std::string message = "EOTHER\rY" + std::string("hi\r\r\r\r\r") + "NS";
  const struct {
    const char* what;
    std::string keys;
    int cap;
    std::string refusal;
  } cases[] = {
      {"wall notes", wallNote, kDailyWallNotes,
       "You have written on the wall 50 times today: come back tomorrow."},
      {"messages", message, kDailyMessages, "You have left 50 messages today: come back tomorrow."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFile("gwall.dat");
    DeleteFile("2.MSG");
    DeleteFile(kNoteCountFileName);
    std::string keys;
    for (int i = 0; i < c.cap; ++i) keys += c.keys;
    EXPECT_FALSE(Run(keys + "M"));
    EXPECT_EQ(Shown().find(c.refusal), std::string::npos);
    const int64_t wallBefore = WallCount();
    const std::string messagesBefore = File("2.MSG");
    const bool wall = std::string(c.what) == "wall notes";
    EXPECT_EQ(wall ? wallBefore : static_cast<int64_t>(Count(messagesBefore, "==========")),
              c.cap);
    // The next one is refused at once: the keys meant for the editor act on the menu instead,
    // which ignores them, and M leaves it.
    EXPECT_FALSE(Run(c.keys.substr(0, 1) + "M"));
    EXPECT_NE(Shown().find(c.refusal), std::string::npos);
    EXPECT_EQ(WallCount(), wallBefore);
    EXPECT_EQ(File("2.MSG"), messagesBefore);
    // Another player is not held back.
    EXPECT_FALSE(Run(wall ? c.keys + "M" : "EWRITER\rYx\r\r\r\r\rNSM", 2));
    EXPECT_EQ(Shown().find(c.refusal), std::string::npos);
    // The next day the share is whole again.
    clock.SetWall(WallTime{2024, 3, 6, 10, 0, 0});
    EXPECT_FALSE(Run(c.keys + "M"));
    EXPECT_EQ(Shown().find(c.refusal), std::string::npos);
    clock.SetWall(WallTime{2024, 3, 5, 10, 0, 0});
  }
  EXPECT_NE(File(kNoteCountFileName).find("\"WRITER\""), std::string::npos);
}

// Below the free-space floor (the smaller of 64 MB and 1 % of the file system) no new note or
// message is taken, with one line on the screen; play goes on, and above it they are taken again.
TEST_F(MessageTest, NoNewNotesBelowTheFreeSpaceFloor) {
  AddPlayers({"WRITER"});
  SpaceFree space;
  SetFreeSpaceProbe([&](const std::string&, SpaceFree& out) {
    out = space;
    return true;
  });
  const std::string refusal = "The game's disk is nearly full: no new notes for now.";
  const std::string wallNote = "W" + std::string(10, '\r') + "NS";
  const struct {
    int64_t free, total;
    bool taken;
  } cases[] = {
      {64LL << 20, 1LL << 40, true},          // a large disk: the floor is 64 MB
      {(64LL << 20) - 1, 1LL << 40, false},
      {2LL << 20, 100LL << 20, true},         // a small one: 1 % of it
      {(1LL << 20) - 1, 100LL << 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free);
    space = SpaceFree{c.free, c.total};
    const int64_t before = WallCount();
    EXPECT_FALSE(Run(wallNote + "EWRITER\rYhi\r\r\r\r\rNSM"));
    EXPECT_EQ(WallCount(), before + (c.taken ? 1 : 0));
    EXPECT_EQ(Count(File("1.MSG"), "Message from"), c.taken ? 1u : 0u);
    // Refused, the keys meant for the editor reach the menu, whose W and E are refused again.
    EXPECT_EQ(Count(Shown(), refusal) == 0, c.taken);
    DeleteFile("1.MSG");
  }
  SetFreeSpaceProbe(nullptr);
}

TEST_F(MessageTest, WallIsReadNewestFirst) {
  AddPlayers({"WRITER"});
  WriteFile("gwall.dat", WallBytes({"alpha `raw^", "", "  ", "", "", "", "", "", "", "omega"},
                                   "OLDER", "02-29-2024") +
                             WallBytes({}, "ANONYMOUS", "03-01-2024"));
  EXPECT_FALSE(Run("GNxNM"));
  const std::string shown = Shown();
  const size_t newest = shown.find("Entered by: ANONYMOUS   on: 03-01-2024");
  const size_t older = shown.find("Entered by: OLDER   on: 02-29-2024");
  const size_t last = shown.find("Last message!");
  ASSERT_NE(newest, std::string::npos);
  EXPECT_LT(newest, older);
  EXPECT_LT(older, last);
  // The all-blank note is its writer's line alone; blank lines leave their rows empty.
  const std::string blankNote = shown.substr(newest, older - newest);
  EXPECT_EQ(blankNote.find(" 1: "), std::string::npos);
  EXPECT_EQ(blankNote.find("10: "), std::string::npos);
  EXPECT_EQ(Count(shown, " 3: "), 0u);
  const std::string& s = port.sent;
  EXPECT_TRUE(SentAt(s, 2, 1, " 1: " + Pad("alpha `raw^", 70)));  // codes shown as they are
  EXPECT_TRUE(SentAt(s, 11, 1, "10: " + Pad("omega", 70)));
  EXPECT_TRUE(SentAt(s, 21, 33, "Last message!"));
  EXPECT_EQ(Count(shown, "[N]ext Message or [Q]uit"), 3u);
  EXPECT_EQ(Count(shown, "SCREEN vorn.004"), 2u);

  // Q leaves at the newest note.
  EXPECT_FALSE(Run("GQM"));
  EXPECT_EQ(Count(Shown(), "Entered by:"), 1u);
  EXPECT_EQ(Count(Shown(), "Last message!"), 0u);
}

TEST_F(MessageTest, EmptyWallGoesBackToTheKeyInput) {
  AddPlayers({"WRITER"});
  for (const char* content : {"", "too short for a note"}) {
    if (*content != '\0') WriteFile("gwall.dat", content);
    EXPECT_FALSE(Run("GM"));
    EXPECT_NE(Shown().find("No messages on the WALL!"), std::string::npos);
    EXPECT_EQ(Count(Shown(), "SCREEN vorn.004"), 1u);
  }
}

TEST_F(MessageTest, LostCallerLeavesThePlayerOffline) {
  AddPlayers({"WRITER", "TARGET"});
  const struct {
    const char* keys;
    const char* reached;  // the last thing shown before the caller went quiet
  } cases[] = {
      {"", "SCREEN vorn.004"},                                           // the menu
      {"Etarg\r", "Is TARGET who"},                                      // the recipient question
      {"E-1\r", "SCREEN vorn.005"},                                      // "-1" typed as the search
      {"Etarg\rYone\rtwo\r", "SCREEN vorn.006"},                         // the editor
      {"R-1\r", "Press <ENTER> to Continue"},                            // "-1" typed at the pause
      {"Wa\rb\r\r\r\r\r\r\r\r\r", "Make this an ANONYMOUS message"},  // the anonymous question
      {"Gx", "No messages on the WALL!"},                                // the key input again
  };
  for (const auto& c : cases) {
    // A prompt's own time-out comes before the inactivity limit only when the limit is longer
    // (a sysop's key during the prompt puts it further off): then the screen sees "-1".
    if (!port.IsOpen()) ConnectCaller();
    Door().KeyboardTimeout = 300;
    WriteFile("2.MSG", kOldKilled);
    PlayerFile f;
    f.Open();
    PlayerRecord online = f.Read(1);
    online.Node = "2";
    f.Write(1, online);
    f.Close();
    EXPECT_TRUE(Run(c.keys)) << c.keys;
    EXPECT_NE(Shown().find(c.reached), std::string::npos) << c.keys;
    EXPECT_EQ(Count(Shown(), "SCREEN vorn.004"), 1u) << c.keys;  // never back at the menu
    EXPECT_EQ(Count(Shown(), "Player Not Found!"), 0u) << c.keys;
    PlayerRecord after = Record(1);
    EXPECT_EQ(after.Node, "999") << c.keys;
    EXPECT_EQ(after.Cash, Currency::Whole(1234));
    EXPECT_EQ(TrimRight(after.Alias), "WRITER");
    EXPECT_EQ(File("2.MSG"), kOldKilled);
    EXPECT_FALSE(FileExists("gwall.dat"));
  }
}

TEST_F(MessageTest, RunTimeErrorIsTrappedAtItsOwnLocation) {
  AddPlayers({"WRITER", "TARGET"});
  // The recipient's file cannot be appended to: a directory stands in its place.
  std::filesystem::create_directory("2.msg");
  EXPECT_TRUE(Run("Etarg\rYhi\r\r\r\r\rNS"));
  EXPECT_NE(File("KELVANE.ERR").find(" in Line 900  ON 03-05-2024"), std::string::npos);
  EXPECT_EQ(Record(1).Node, "999");

  // A record past the end of the player file: nothing is loaded, so nothing is written.
  DeleteFile("KELVANE.ERR");
  const std::string players = File("brindlox.ply");
  EXPECT_TRUE(Run("M", 7));
  EXPECT_NE(File("KELVANE.ERR").find("ERROR #  62  in Line 900  ON"), std::string::npos);
  EXPECT_EQ(File("brindlox.ply"), players);
}

}  // namespace
