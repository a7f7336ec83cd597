// Tests of the 1711-byte player record and the player file's counting, appending and lookups.
#include "data/player_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/error_of.h"
#include "platform/clock.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

// Hand encoding for the golden record: text blank-padded, numbers little-endian.
void PutText(std::string& g, size_t at, const std::string& s, size_t width) {
  std::string f = s;
  // resize pads short text and cuts long text, so replace swaps exactly `width` bytes and later
  // offsets stay put.
  f.resize(width, ' ');
  g.replace(at, width, f);
}
void PutLe(std::string& g, size_t at, int64_t v, size_t bytes) {
  // The unsigned cast gives negative values their two's complement bytes: -1 in 4 bytes becomes FF
  // FF FF FF, while 100000 = 0x186A0 becomes A0 86 01 and then zeros.
  for (size_t i = 0; i < bytes; ++i) g[at + i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}

// The sample player, field by field at the record's offsets.
std::string GoldenBytes() {
  std::string g(1711, '\0');
  PutText(g, 0, "JOHN SMITH", 50);
  PutText(g, 50, "RUSTBUCKET", 20);
  PutLe(g, 70, 20000000, 8);           // Cash 2000
  PutText(g, 78, "03-05-2024", 10);
  PutLe(g, 88, 100000, 8);             // ScroungesToday 10
  PutLe(g, 96, 17, 4);                 // Bargain
  PutLe(g, 100, -1, 4);                // Kismet
  PutLe(g, 104, 25, 4);                // Scrounge
  PutLe(g, 108, 10, 4);                // Charisma
  PutLe(g, 112, 12, 4);                // Pilfer
  PutLe(g, 116, 3, 4);                 // Helpers
  PutText(g, 120, "", 10);             // Tally(0), unused
  PutText(g, 130, "STARTOVER", 10);
  PutText(g, 140, "0", 10);
  PutText(g, 150, " 250", 10);
  // Element i of Tally starts at 120 + 10 * i, so Tally(10) fills bytes 220 to 229 and ItemName
  // begins at 230.
  for (size_t i = 4; i <= 10; ++i) PutText(g, 120 + 10 * i, "0", 10);
  PutText(g, 230, "", 30);             // ItemName(0), unused
  // All 30 slots are filled first and slots 1 and 30 then overwritten, so this loop has to come
  // before them.
  for (size_t i = 1; i <= 30; ++i) PutText(g, 230 + 30 * i, "EMPTY", 30);
  PutText(g, 260, "RUSTY BICYCLE", 30);
  PutText(g, 1130, "BOOK OF LUCK", 30);  // slot 30
  // ItemCondition(i) lies at 1160 + 4 * i and ItemValue(i) at 1284 + 8 * i. Element 30 of the
  // first ends at 1283, right before element 0 of the second.
  PutLe(g, 1164, 73, 4);               // ItemCondition(1)
  PutLe(g, 1280, 100, 4);              // ItemCondition(30)
  PutLe(g, 1292, 125000, 8);           // ItemValue(1) 12.5
  PutLe(g, 1300, -1, 8);               // ItemValue(2) -0.0001
  PutLe(g, 1524, 990000, 8);           // ItemValue(30) 99
  PutLe(g, 1532, 2, 4);                // HelperSearches
  PutText(g, 1536, "2", 3);
  // Node takes only 3 bytes, so the numbers after it sit at odd offsets: BadBargains(i) at 1539 +
  // 4 * i and StoreSales(i) at 1623 + 4 * i. AttacksLeft ends the record at byte 1710.
  PutLe(g, 1543, 3, 4);                // BadBargains(1)
  PutLe(g, 1619, 1, 4);                // BadBargains(20)
  PutLe(g, 1643, 9, 4);                // StoreSales(5)
  PutLe(g, 1703, 4, 4);                // StoreSales(20)
  PutLe(g, 1707, 6, 4);                // AttacksLeft
  return g;
}

// The same player as GoldenBytes, with texts left unpadded so that encoding has to pad them. A
// change to one must be made in the other.
PlayerRecord Sample() {
  PlayerRecord r;
  r.RealName = "JOHN SMITH";
  r.Alias = "RUSTBUCKET";
  r.Cash = Currency::Whole(2000);
  r.LastPlayed = "03-05-2024";
  r.ScroungesToday = Currency::Whole(10);
  r.Bargain = 17;
  r.Kismet = -1;
  r.Scrounge = 25;
  r.Charisma = 10;
  r.Pilfer = 12;
  r.Helpers = 3;
  r.Tally = {"", "STARTOVER", "0", " 250", "0", "0", "0", "0", "0", "0", "0"};
  for (int i = 1; i <= 30; ++i) r.ItemName[i] = "EMPTY";
  r.ItemName[1] = "RUSTY BICYCLE";
  r.ItemName[30] = "BOOK OF LUCK";
  r.ItemCondition[1] = 73;
  r.ItemCondition[30] = 100;
  r.ItemValue[1] = Currency::FromRaw(125000);
  r.ItemValue[2] = Currency::FromRaw(-1);
  r.ItemValue[30] = Currency::Whole(99);
  r.HelperSearches = 2;
  r.Node = "2";
  r.BadBargains[1] = 3;
  r.BadBargains[20] = 1;
  r.StoreSales[5] = 9;
  r.StoreSales[20] = 4;
  r.AttacksLeft = 6;
  return r;
}

TEST(PlayerRecord, EncodesAtTheRecordOffsets) {
  std::string bytes = EncodePlayer(Sample());
  ASSERT_EQ(bytes.size(), 1711u);
  std::string golden = GoldenBytes();
  for (size_t i = 0; i < golden.size(); ++i)
    ASSERT_EQ(bytes[i], golden[i]) << "first difference at byte " << i;
}

TEST(PlayerRecord, DecodesAtFullWidthAndIgnoresElementZero) {
  std::string g = GoldenBytes();
  // Whatever element 0 of each array holds is ignored and written back as blanks or zeros.
  PutText(g, 120, "GARBAGE!!!", 10);
  PutText(g, 230, "OLD JUNK IN ELEMENT ZERO", 30);
  // These are element 0 of ItemCondition, ItemValue, BadBargains and StoreSales, each one
  // element's width before its element 1.
  PutLe(g, 1160, 77, 4);
  PutLe(g, 1284, 55, 8);
  PutLe(g, 1539, 8, 4);
  PutLe(g, 1623, 8, 4);
  PlayerRecord r = DecodePlayer(g);
  EXPECT_EQ(r.RealName, "JOHN SMITH" + std::string(40, ' '));
  EXPECT_EQ(r.Alias, "RUSTBUCKET" + std::string(10, ' '));
  EXPECT_EQ(r.Cash, Currency::Whole(2000));
  EXPECT_EQ(r.LastPlayed, "03-05-2024");
  EXPECT_EQ(r.ScroungesToday, Currency::Whole(10));
  EXPECT_EQ(r.Kismet, -1);
  EXPECT_EQ(r.Helpers, 3);
  EXPECT_EQ(r.Tally[1], "STARTOVER ");
  EXPECT_EQ(r.Tally[3], " 250      ");
  EXPECT_EQ(r.ItemName[30], "BOOK OF LUCK" + std::string(18, ' '));
  EXPECT_EQ(r.ItemValue[1].raw, 125000);
  EXPECT_EQ(r.ItemValue[2].raw, -1);
  EXPECT_EQ(r.ItemCondition[30], 100);
  EXPECT_EQ(r.Node, "2  ");
  EXPECT_EQ(r.BadBargains[20], 1);
  EXPECT_EQ(r.StoreSales[5], 9);
  EXPECT_EQ(r.AttacksLeft, 6);
  // Compared with fresh golden bytes, not with g: the junk in element 0 must be gone, while the
  // padded texts must encode to the same bytes as the unpadded ones.
  EXPECT_EQ(EncodePlayer(r), GoldenBytes());
  EXPECT_EQ(ErrorOf([] { DecodePlayer(std::string(100, ' ')); }), 62);
}

TEST(PlayerRecord, LongTextsAreCutToTheirFieldWidth) {
  struct Case {
    const char* field;
    size_t at, width;
    std::function<void(PlayerRecord&, const std::string&)> set;
    std::function<std::string(const PlayerRecord&)> get;
  } cases[] = {
      {"RealName", 0, 50, [](PlayerRecord& r, const std::string& s) { r.RealName = s; },
       [](const PlayerRecord& r) { return r.RealName; }},
      {"Alias", 50, 20, [](PlayerRecord& r, const std::string& s) { r.Alias = s; },
       [](const PlayerRecord& r) { return r.Alias; }},
      {"LastPlayed", 78, 10, [](PlayerRecord& r, const std::string& s) { r.LastPlayed = s; },
       [](const PlayerRecord& r) { return r.LastPlayed; }},
      {"Tally(10)", 220, 10, [](PlayerRecord& r, const std::string& s) { r.Tally[10] = s; },
       [](const PlayerRecord& r) { return r.Tally[10]; }},
      {"ItemName(30)", 1130, 30, [](PlayerRecord& r, const std::string& s) { r.ItemName[30] = s; },
       [](const PlayerRecord& r) { return r.ItemName[30]; }},
      {"Node", 1536, 3, [](PlayerRecord& r, const std::string& s) { r.Node = s; },
       [](const PlayerRecord& r) { return r.Node; }},
  };
  for (const Case& c : cases) {
    for (size_t extra : {0u, 1u, 7u}) {
      PlayerRecord r = Sample();
      std::string text;
      // Neighbouring letters differ, so a cut at the wrong end shows. For Node with 7 extra,
      // ABCDEFGHIJ must be stored as ABC.
      for (size_t i = 0; i < c.width + extra; ++i) text += static_cast<char>('A' + i % 26);
      c.set(r, text);
      std::string bytes = EncodePlayer(r);
      EXPECT_EQ(bytes.substr(c.at, c.width), text.substr(0, c.width)) << c.field << " +" << extra;
      // The neighbours are untouched.
      std::string golden = GoldenBytes();
      EXPECT_EQ(bytes.substr(0, c.at), golden.substr(0, c.at)) << c.field;
      EXPECT_EQ(bytes.substr(c.at + c.width), golden.substr(c.at + c.width)) << c.field;
      EXPECT_EQ(c.get(DecodePlayer(bytes)), text.substr(0, c.width)) << c.field;
    }
  }
}

TEST(PlayerRecord, TallyValuesSlotsAndCounts) {
  PlayerRecord r = Sample();
  r.Tally[5] = "EMPTY     ";
  EXPECT_EQ(TallyValue(r, 5), 0);
  EXPECT_EQ(TallyValue(r, 1), 0);     // "STARTOVER"
  EXPECT_EQ(TallyValue(r, 3), 250);
  // Numbers are written with a leading blank where a minus sign would stand, so -3 has none while
  // 12.5 and 0 do.
  SetTally(r, 5, -3);
  EXPECT_EQ(r.Tally[5], "-3");
  SetTally(r, 3, 12.5);
  EXPECT_EQ(r.Tally[3], " 12.5");
  SetTally(r, 7, 0);
  EXPECT_EQ(r.Tally[7], " 0");
  EXPECT_EQ(ItemCount(r), 2);
  EXPECT_FALSE(SlotEmpty(r, 1));
  // Slot 2 has a value of -0.0001 in the sample and still counts as free, so it is the name that
  // decides.
  EXPECT_TRUE(SlotEmpty(DecodePlayer(EncodePlayer(r)), 2));  // padded "EMPTY" is free
  // Emptying resets the value and condition along with the name, so nothing of the old item (12.5
  // and 73) is left for the next one.
  EmptySlot(r, 1);
  EXPECT_TRUE(SlotEmpty(r, 1));
  EXPECT_EQ(r.ItemValue[1].raw, 0);
  EXPECT_EQ(r.ItemCondition[1], 0);
  EXPECT_EQ(ItemCount(r), 1);
}

TEST(PlayerRecord, RawFieldsReadAndChangeOnlyTheirBytes) {
  const std::string g = GoldenBytes();
  EXPECT_EQ(RawAlias(g), "RUSTBUCKET" + std::string(10, ' '));
  EXPECT_EQ(RawLastPlayed(g), "03-05-2024");
  EXPECT_EQ(RawTally(g, 3), " 250      ");
  EXPECT_EQ(RawCash(g), Currency::Whole(2000));
  EXPECT_EQ(RawScroungesToday(g), Currency::Whole(10));
  EXPECT_EQ(RawHelpers(g), 3);
  // A change in place gives the bytes a decode, change and encode would give.
  for (double v : {0.0, 550.0, -3.0, 12.5, 1e30, 123456789012.0}) {
    // Two paths from the same bytes, one patched in place and one decoded, changed and encoded,
    // must agree on the whole record. 1e30 and 123456789012 have more digits than a 10-byte tally
    // holds, so both paths must shorten them alike.
    std::string raw = g;
    SetRawTally(raw, 5, v);
    SetRawScroungesToday(raw, Currency::FromRaw(-7));
    PlayerRecord r = DecodePlayer(g);
    SetTally(r, 5, v);
    r.ScroungesToday = Currency::FromRaw(-7);
    EXPECT_EQ(raw, EncodePlayer(r)) << v;
  }
}

TEST(NewPlayer, HasTheCreationValues) {
  FakeClock clock({2024, 11, 9, 14, 0, 0});
  SetClock(&clock);
  PlayerRecord r = NewPlayer("  john q. public ", " scrapper ", "3", 5);
  // SetClock was given the address of a local, so it is detached as soon as NewPlayer has taken
  // the date.
  SetClock(nullptr);
  EXPECT_EQ(r.RealName, "JOHN Q. PUBLIC");
  EXPECT_EQ(r.Alias, "SCRAPPER");
  EXPECT_EQ(r.Cash, Currency::Whole(2000));
  EXPECT_EQ(r.LastPlayed, "11-09-2024");
  EXPECT_EQ(r.ScroungesToday, Currency::Whole(10));
  EXPECT_EQ(r.Helpers, 0);
  // Creation writes "0" with no leading blank, unlike SetTally, which gives " 0".
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(r.Tally[i], "0") << i;
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(r.ItemName[i], "EMPTY") << i;
    EXPECT_EQ(r.ItemValue[i].raw, 0);
  }
  EXPECT_EQ(ItemCount(r), 0);
  EXPECT_EQ(r.HelperSearches, 0);
  EXPECT_EQ(r.Node, "3");
  EXPECT_EQ(r.AttacksLeft, 5);
  EXPECT_EQ(DecodePlayer(EncodePlayer(r)).Node, "3  ");
}

TEST(NewPlayer, AttacksAreRoundedHalfToEven) {
  struct Case {
    double attacks;
    int32_t want;
  } cases[] = {{5.5, 6}, {6.5, 6}, {2.5, 2}, {7.4, 7}, {7.6, 8}, {0, 0}, {8, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(NewPlayer("A", "B", "1", c.attacks).AttacksLeft, c.want) << c.attacks;
}

TEST(PlayerFile, EmptyFileThenFirstCallerIsRecordOne) {
  ScratchDir dir;
  PlayerFile f;
  f.Open();
  EXPECT_EQ(f.Count(), 0);
  EXPECT_EQ(f.FindByRealName("JOHN SMITH"), 0);
  EXPECT_EQ(ErrorOf([&] { f.Read(1); }), 62);
  EXPECT_EQ(f.Append(Sample()), 1);
  EXPECT_EQ(f.Count(), 1);
  // The file is still open here, so an append has to show in its length without waiting for Close.
  EXPECT_EQ(FileLength("brindlox.ply"), 1711);
  PlayerRecord r = f.Read(1);
  r.Cash = Currency::Whole(5);
  f.Write(1, r);
  EXPECT_EQ(f.Read(1).Cash, Currency::Whole(5));
  EXPECT_EQ(f.Count(), 1);
}

// Nodes creating players at the same moment: each new record gets a number of its own, so no
// node overwrites another's new player.
TEST(PlayerFile, NodesAddingPlayersAtOnceGetARecordEach) {
  ScratchDir dir;
  constexpr int kNodes = 4, kEach = 150;
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child opens the file for itself after the fork, as separate nodes would, rather than
      // sharing one open file from the parent.
      PlayerFile f;
      f.Open();
      for (int i = 0; i < kEach; ++i) {
        PlayerRecord r = Sample();
        r.Alias = "N" + std::to_string(node) + "P" + std::to_string(i);
        f.Append(r);
      }
      // Leaves without unwinding, so the child neither runs the destructor of the inherited
      // ScratchDir nor carries on with the test runner's work.
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  PlayerFile f;
  f.Open();
  // Two nodes given the same number would leave fewer than 4 * 150 = 600 records. The aliases,
  // unique by node and i, also catch a record that was lost or written twice.
  ASSERT_EQ(f.Count(), kNodes * kEach);
  std::set<std::string> aliases;
  for (int64_t n = 1; n <= f.Count(); ++n) aliases.insert(TrimRight(f.Read(n).Alias));
  EXPECT_EQ(aliases.size(), static_cast<size_t>(kNodes * kEach));
}

TEST(PlayerFile, StrayTailIsIgnoredAndReplacedByTheNextRecord) {
  ScratchDir dir;
  std::string three;
  for (int i = 0; i < 3; ++i) three += GoldenBytes();
  // This makes 3 * 1711 = 5133 whole bytes and 100 stray ones. The name is in upper case here and
  // in lower case below, and both must reach the same file.
  WriteWholeFile("BRINDLOX.PLY", three + std::string(100, 'X'));
  PlayerFile f;
  f.Open();
  EXPECT_EQ(f.Count(), 3);
  EXPECT_EQ(ErrorOf([&] { f.Read(4); }), 62);
  // Reads of several records stop at the last whole one; single reads past it are errors.
  std::string bytes;
  // `got` is the number of records expected back: asking for 256 from record 2 gives records 2 and
  // 3, and a start past the end gives none instead of an error.
  const struct {
    int64_t first, count, got;
  } ranges[] = {{1, 3, 3}, {2, 256, 2}, {3, 1, 1}, {4, 5, 0}, {9, 1, 0}, {1, 0, 0}};
  for (const auto& c : ranges) {
    EXPECT_EQ(f.ReadMany(c.first, c.count, bytes), c.got) << c.first << "+" << c.count;
    // substr throws when its start is beyond the end, so the offset is capped: record 9 would
    // start at 13688 of 5133 bytes. With `got` 0 the buffer must come back empty, not with the
    // previous range's bytes.
    EXPECT_EQ(bytes, three.substr(std::min<size_t>(three.size(), (c.first - 1) * 1711), c.got * 1711));
  }
  f.ReadBytes(3, bytes);
  EXPECT_EQ(bytes, GoldenBytes());
  EXPECT_EQ(ErrorOf([&] { f.ReadBytes(4, bytes); }), 62);
  PlayerRecord r = NewPlayer("NEW CALLER", "NEWBIE", "1", 5);
  EXPECT_EQ(f.Append(r), 4);
  f.Close();
  std::string file = ReadWholeFile("brindlox.ply").value();
  ASSERT_EQ(file.size(), 4u * 1711);
  EXPECT_EQ(file.substr(5133), EncodePlayer(r));
  EXPECT_EQ(file.substr(0, 5133), three);
}

TEST(PlayerFile, LookupsByNameAndAlias) {
  ScratchDir dir;
  PlayerFile f;
  f.Open();
  const char* names[][2] = {
      {"ALICE", "SPROCKET"}, {"  JOHN SMITH", "RUSTBUCKET"}, {"JOHN SMITH", "OTHER"}, {"BOB", " GEAR"}};
  for (auto& n : names) {
    PlayerRecord r = NewPlayer("X", "X", "1", 5);
    // Set after NewPlayer, which trims its arguments, as the leading blanks matter to the lookups
    // below.
    r.RealName = n[0];
    r.Alias = n[1];
    f.Append(r);
  }
  // Case and outer blanks are ignored on both sides, so records 2 and 3 both fit and the lower
  // number is returned.
  EXPECT_EQ(f.FindByRealName("john smith "), 2);  // first match wins
  EXPECT_EQ(f.FindByRealName("Alice"), 1);
  EXPECT_EQ(f.FindByRealName("CAROL"), 0);
  EXPECT_EQ(f.FindByAlias("OTHER"), 3);
  EXPECT_EQ(f.FindByAlias("RUSTBUCKET"), 2);
  EXPECT_EQ(f.FindByAlias("GEAR"), 0);   // only trailing blanks are trimmed
  EXPECT_EQ(f.FindByAlias(" GEAR"), 4);
  EXPECT_EQ(f.FindByAlias("SPROCK"), 0);
}

TEST(PlayerFile, FailuresAreRunTimeErrors) {
  ScratchDir dir;
  // A directory under the file's name makes opening fail whatever rights the tests run with.
  mkdir("brindlox.ply", 0777);
  PlayerFile f;
  EXPECT_EQ(ErrorOf([&] { f.Open(); }), 75);
  EXPECT_FALSE(f.IsOpen());
  // Using a file that failed to open must raise an error too; which number it carries is left
  // free.
  EXPECT_NE(ErrorOf([&] { f.Read(1); }), 0);
  EXPECT_NE(ErrorOf([&] { f.Write(1, Sample()); }), 0);
}

}  // namespace
