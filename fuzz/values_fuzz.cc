// Fuzzes the value forms and the record decoders: FieldReader, Val, SplitLines, DateNumber,
// DecodePlayer, DecodeItem, the wall record and the ranking file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/item_db.h"
#include "data/player_file.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "messages/bulletin.h"
#include "messages/wall.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

// Returns exactly n bytes, so a record decoder gets a whole record whatever the input's length:
// for n = 4, "AB" is padded with two spaces and "ABCDEF" is cut to "ABCD".
std::string Bytes(std::string_view s, size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

// Works in one temporary directory for the whole run.
bool InTempDir() {
  // Set on the first call only; a failure is kept too, and then no input is run.
  static bool done = [] {
    char tmpl[] = "/tmp/brindlox-fuzz.XXXXXX";
    return mkdtemp(tmpl) != nullptr && chdir(tmpl) == 0;
  }();
  return done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !InTempDir()) return 0;
  const int selector = data[0] % 9;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  // A RuntimeError counts as an acceptable answer to damaged input; an exception of an unrelated
  // type would leave the function and end the run.
  try {
    switch (selector) {
      case 0: {  // a text file read field by field, the kind of read chosen by each byte
        FieldReader r = FieldReader::FromText(std::string(in));
        for (size_t i = 0; i < 64 && !r.AtEnd(); ++i) {
          // The input is both the text and the script of reads: for "AB", 65 % 4 = 1 picks Text,
          // 66 % 4 = 2 picks Number, then the index wraps to "A" again. The empty test keeps i %
          // in.size() from dividing by zero.
          switch (in.empty() ? 0 : static_cast<uint8_t>(in[i % in.size()]) % 4) {
            case 0: (void)r.Line(); break;
            case 1: (void)r.Text(); break;
            case 2: (void)NumText(r.Number()); break;
            case 3: (void)FormatMoney(r.Money()); break;
          }
        }
        break;
      }
      case 1: {
        // A RuntimeError from one formatter ends the case, so the later ones, and the date and
        // line splitting, run only for inputs that got past the earlier calls.
        const double v = Val(in);
        (void)NumText(v);
        (void)FieldNum(v);
        (void)PrintForm(v);
        (void)FormatMoney(v);
        (void)FormatShares(v);
        (void)NumTextSingle(static_cast<Single>(v));
        (void)FormatMoney(Currency::FromDouble(v));
        int64_t days = 0;
        (void)DateNumber(in, days);
        (void)SplitLines(in);
        break;
      }
      case 2: {
        // Encoding the decoded record puts field values made from arbitrary bytes through the
        // encoder; the result isn't compared with the input.
        const PlayerRecord p = DecodePlayer(Bytes(in, kPlayerRecordSize));
        (void)EncodePlayer(p);
        break;
      }
      case 3: {
        const ItemRecord item = DecodeItem(Bytes(in, kItemRecordSize));
        (void)EncodeItem(item);
        (void)FormatMoney(item.Price);
        break;
      }
      case 4: {
        const WallRecord w = DecodeWall(Bytes(in, kWallRecordSize));
        (void)EncodeWall(w);
        break;
      }
      case 5: {
        WriteWholeFile("rank.bul", in);
        (void)ReadRanking("rank.bul", 10);
        (void)ReadRanking("rank.bul");
        break;
      }
      case 6: {  // damaged settings files
        WriteWholeFile("cfg.txt", in);
        // Each of these readers has its own try, so one that rejects the file doesn't keep the
        // next from reading it. ReadBulletinPaths comes last and leaves a RuntimeError to the
        // outer catch.
        try { (void)ReadSysopSettings("cfg.txt"); } catch (const RuntimeError&) {}
        try { (void)ReadScoreFile("cfg.txt"); } catch (const RuntimeError&) {}
        try { (void)ReadDoorConfig("cfg.txt"); } catch (const RuntimeError&) {}
        try { (void)ReadMaxBanked("cfg.txt"); } catch (const RuntimeError&) {}
        std::string colour, mono;
        ReadBulletinPaths(colour, mono, "cfg.txt");
        break;
      }
      case 7: {  // damaged state files
        WriteWholeFile("state.dat", in);
        try { (void)ReadStoreRates("state.dat"); } catch (const RuntimeError&) {}
        try { (void)ReadSharePrice("state.dat"); } catch (const RuntimeError&) {}
        try { (void)ReadScroungeTotal("state.dat"); } catch (const RuntimeError&) {}
        try { (void)ReadTotalPlays("state.dat"); } catch (const RuntimeError&) {}
        try { (void)ReadStockHistory("state.dat"); } catch (const RuntimeError&) {}
        try { (void)ReadStockSetDate("state.dat"); } catch (const RuntimeError&) {}
        try { (void)CountTodayEntries("BOB", "state.dat"); } catch (const RuntimeError&) {}
        break;
      }
      case 8: {  // a player file and an item database of any length
        WriteWholeFile(kItemFileName, in);
        // At most 8 items, and below at most 4 players, are read one by one, which bounds that
        // work however long the input is.
        for (int64_t n = 1, count = ItemCount(); n <= count && n <= 8; ++n) (void)ReadItem(n);
        // The same bytes now serve as the player file, written before Open so that it is this
        // input's file that gets opened.
        WriteWholeFile(kPlayerFileName, in);
        PlayerFile players;
        players.Open();
        for (int64_t n = 1; n <= players.Count() && n <= 4; ++n) (void)players.Read(n);
        (void)players.FindByAlias("BOB");
        break;
      }
    }
  } catch (const RuntimeError&) {
  }
  return 0;
}
