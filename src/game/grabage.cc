// GRABAGE: entry, the panel, the key loop, the searches and their finds, and leaving the screen.
#include "game/grabage.h"

#include <array>
#include <cstdint>
#include <string>

#include "data/item_db.h"
#include "data/player_file.h"
#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "game/draws.h"
#include "game/grabage_visit.h"
#include "game/key_read.h"
#include "game/module_error.h"
#include "game/session_state.h"
#include "game/value.h"
#include "platform/runtime_error.h"

namespace {

constexpr int kSlots = 30;

struct Special {
  const char* name;
  int64_t price;
};
// The pick c takes entry c - 1. At -10 the book formula gives -1000, which FoundItemValue lifts to
// 1, so a cursed book is worth next to nothing.
constexpr std::array<Special, 7> kCursedBooks = {{
    {"CURSED BOOK OF SCROUNGE", -10},
    {"CURSED BOOK OF PILFER", -10},
    {"CURSED BOOK OF BARGAIN", -10},
    {"CURSED BOOK OF CHARISMA", -10},
    {"CURSED BOOK OF KISMET", -10},
    {"CURSED BOOK OF WEAPONRY", -10},
    {"CURSED BOOK OF KNOWLEDGE", -10},
}};
// A good book comes out at 10 x 100 = 1000. The bone's name lacks "BOOK OF", so its price of 1 is
// scaled by the condition and ends at the minimum of 1.
constexpr std::array<Special, 8> kGoodFinds = {{
    {"BOOK OF SCROUNGE", 10},
    {"BOOK OF PILFER", 10},
    {"BOOK OF BARGAIN", 10},
    {"BOOK OF CHARISMA", 10},
    {"BOOK OF KISMET", 10},
    {"BOOK OF KNOWLEDGE", 10},
    {"BOOK OF WEAPONRY", 10},
    {"BRINDLOX DOGS BONE", 1},
}};

void PanelLine(const std::string& text, int row) {
  DoorPrint(text, {.fg = kYellow, .bg = kRed, .row = row, .col = 48});
}

// The panel shows the player's own figure and the book bonus as one sum; the record itself keeps
// them apart.
std::string Stat(int32_t value, Single bonus) {
  return FieldNumSingle(static_cast<Single>(value) + bonus);
}

void DrawPanel(const ScroungeVisit& v) {
  const PlayerRecord& p = v.player;
  const BookBonuses& b = v.bonuses;
  PanelLine(FormatMoney(p.Cash), 5);
  PanelLine(Stat(p.Scrounge, b.Scrounge), 7);
  PanelLine(Stat(p.Charisma, b.Charisma), 8);
  PanelLine(Stat(p.Kismet, b.Kismet), 9);
  PanelLine(Stat(p.Pilfer, b.Pilfer), 10);
  PanelLine(Stat(p.Bargain, b.Bargain), 11);
  PanelLine(Trim(p.Alias), 13);
  PanelLine(FieldNum(p.Helpers), 14);
  PanelLine(FieldNum(ItemCount(p)), 15);
  PanelLine(FieldNum(p.ScroungesToday), 16);
}

// A refusal on row 22, shown for two seconds.
void Refuse(std::string_view text) {
  ScroungeMessage(text, 22);
  DoorDelay(2);
  DoorClearEol(22, 1, 0);
}

// Slots count from 1, which leaves 0 free to mean that none is empty.
int FirstEmptySlot(const PlayerRecord& p) {
  for (int i = 1; i <= kSlots; ++i) {
    if (SlotEmpty(p, i)) return i;
  }
  return 0;
}

void SpendScrounge(ScroungeVisit& v) { v.player.ScroungesToday -= Currency::Whole(1); }

// The search is on disk before the wait for a key. The counts are reprinted before the hazard,
// which may clear the screen and draw it again from the record.
void AfterSearch(ScroungeVisit& v) {
  WriteVisitRecord(v);
  ScroungePause(v);
  ClearMessageRows();
  ReprintCounts(v);
  AfterSearchHazard(v);
}

// Costs a scrounge like any other search, but fills no slot and adds nothing to the visit's total.
void UselessFind(ScroungeVisit& v) {
  ScroungeMessage("You find a `USELESS` item!", 19);
  SpendScrounge(v);
  AfterSearch(v);
}

void Search(ScroungeVisit& v) {
  PlayerRecord& p = v.player;
  // Both refusals come before any draw and cost no scrounge.
  if (ItemCount(p) >= kSlots) return Refuse("You must `sell` some items first!");
  if (p.ScroungesToday.raw <= 0) return Refuse("You have no `scrounges` left today!");

  const Single scrounge = static_cast<Single>(p.Scrounge) + v.bonuses.Scrounge;
  const int r = DrawInt(30, 1);
  // The second draw is made only when the first exceeds the skill. With a skill of 12, 18 of the
  // 30 values exceed it, and a fifth of those searches fail: about 12 in 100. A skill of 30 or
  // more never fails here.
  if (static_cast<Single>(r) > scrounge && DrawInt(100, 1) <= 20) return UselessFind(v);
  // An empty item database has nothing to draw: the search finds nothing of worth.
  if (v.itemCount <= 0) return UselessFind(v);

  int64_t n = DrawInt(static_cast<float>(v.itemCount), 1);
  if (n > v.itemCount) n = v.itemCount;  // the float product can round up for a huge count
  if (n < 1) n = 1;
  std::string bytes;
  v.items.Read(n, bytes);
  ItemRecord found = DecodeItem(bytes);
  std::string name = found.Name;
  Currency price = found.Price;

  // Draws of 3 to 98 keep the database's item; 1 and 2 replace it with a cursed book, 99 and 100
  // with a good find. The second draw's range matches the length of the table it picks from.
  const int b = DrawInt(100, 1);
  if (b <= 2) {
    SpecialFind(b, DrawInt(7, 1), name, price);
  } else if (b >= 99) {
    SpecialFind(b, DrawInt(8, 1), name, price);
  }

  const int slot = FirstEmptySlot(p);
  // Without this stop a find would be stored under slot 0, which FirstEmptySlot uses for "none".
  // No scrounge has been spent yet.
  if (slot == 0) return Refuse("You must `sell` some items first!");
  const int32_t condition = DrawInt(80, 20);
  const Currency value = FoundItemValue(price, condition, name);
  // The record holds the name padded to 30 characters, hence the Trim in the message below.
  name.resize(30, ' ');
  p.ItemName[slot] = name;
  p.ItemCondition[slot] = condition;
  p.ItemValue[slot] = value;

  ScroungeMessage("You find a `" + Trim(name) + "`!", 19);
  ScroungeMessage("It's condition is `" + FieldNum(condition) + "%` of normal.", 20);
  ScroungeMessage("Estimated value is `" + FormatMoney(value) + "`!", 21);
  // Kept in memory for the length of the visit; Leave adds it to the stored total.
  v.visitTotal += value;
  SpendScrounge(v);
  AfterSearch(v);
}

// The player file belongs to the session, so it is opened only when needed and Leave does not
// close it; the item file is the visit's own. The share price is read once and serves the whole
// visit, doctor's bills included.
void Enter(ScroungeVisit& v, Single recordNumber) {
  GameSession& g = Game();
  if (!g.Players.IsOpen()) g.Players.Open();
  v.recordNumber = recordNumber;
  v.record = static_cast<int64_t>(recordNumber);
  v.player = g.Players.Read(v.record);
  v.items.Open(kItemFileName, kItemRecordSize);
  v.itemCount = v.items.Count();
  v.sharePrice = ReadSharePrice();
  v.visitTotal = Currency();
}

void Leave(ScroungeVisit& v) {
  v.items.Close();
  WriteVisitRecord(v);
  AddToScroungeTotal(v.visitTotal);
}

// Keys other than M and L are ignored. The screen is drawn once here; searches repaint only the
// rows they change, unless a hazard calls for a full redraw.
void Run(ScroungeVisit& v, Single recordNumber) {
  Enter(v, recordNumber);
  DrawScroungeScreen(v);
  for (;;) {
    DoorInput(kStandardKeyRead);
    if (Door().DoorKey == "-1") LeaveOnTimeOut(v);
    const std::string key = Upper(Door().DoorKey);
    if (key == "M") return Leave(v);
    if (key == "L") Search(v);
  }
}

// Any run-time error on this screen: the player offline, the record written, files closed, the
// error trap (which never returns).
[[noreturn]] void ScroungeError(ScroungeVisit& v, const RuntimeError& e) {
  v.items.Close();
  // An error that comes before a record number is known has no player to save.
  if (v.record > 0) SaveOfflineAfterError(v.record, v.player);
  DoorErrorTrap(e.number, e.location != 0 ? e.location : kGrabageLocation);
}

}  // namespace

void WriteVisitRecord(ScroungeVisit& v) { Game().Players.Write(v.record, v.player); }

// VALUE gets the record number and the player file, not `v.player`, so a changed record has to be
// written before this call. The bonuses it returns stay in `v.bonuses` for the searches that
// follow.
void DrawScroungeScreen(ScroungeVisit& v) {
  Single bargain, charisma, kismet, pilfer, scrounge, weapon;
  VALUE(bargain, charisma, kismet, pilfer, scrounge, weapon, v.recordNumber, Game().Players);
  v.bonuses = BookBonuses{bargain, charisma, kismet, pilfer, scrounge, weapon};
  DoorCls(0);
  DoorShowFile(Door().ColourMode == -1 ? "vorn.009" : "vorna.009", 0, 1);
  DrawPanel(v);
}

// The blanks wipe the old figure first: a shorter new one would otherwise leave the old one's last
// digits standing.
void ReprintCash(const ScroungeVisit& v) {
  PanelLine(std::string(12, ' '), 5);
  PanelLine(FormatMoney(v.player.Cash), 5);
}

void ReprintCounts(const ScroungeVisit& v) {
  PanelLine(std::string(5, ' '), 16);
  PanelLine(FieldNum(v.player.ScroungesToday), 16);
  PanelLine(std::string(5, ' '), 15);
  PanelLine(FieldNum(ItemCount(v.player)), 15);
}

void ScroungeMessage(std::string_view text, int row) {
  DoorPrint(text, {.row = row, .col = 1, .centre = true, .colourCodes = true});
}

// Row 22 is left out because Refuse clears it itself.
void ClearMessageRows() {
  for (int row = 18; row <= 21; ++row) DoorClearEol(row, 1, 0);
}

// The offline mark must be set before the write, and the write done before LostCaller ends the
// session.
void LeaveOnTimeOut(ScroungeVisit& v) {
  v.player.Node = "999";
  WriteVisitRecord(v);
  v.items.Close();
  LostCaller();
}

void ScroungePause(ScroungeVisit& v) {
  DoorPause();
  if (Door().DoorKey == "-1") LeaveOnTimeOut(v);
}

// Price 12.50 at condition 50: raw 125000 gives hundreds 1250, times 50 is 62500, or 6.25, and the
// result is 6. A product beyond CURRENCY goes to OverflowError instead of wrapping.
Currency FoundItemValue(Currency price, int32_t condition, std::string_view name) {
  // The factor condition / 100 (or 100 for a book) is exact in CURRENCY, and so is the product
  // in hundredths of a ten-thousandth; it is rounded to four places, then down to a whole number.
  const int64_t percent = name.find("BOOK OF") != std::string_view::npos ? 10000 : condition;
  // price x percent / 100 without a wider type (none on 32-bit boards): the hundreds of the raw
  // price times the percentage, plus the remainder's share; both parts carry the same sign, so
  // the sum is the quotient truncated as a whole, and the remainder's rest is the whole's rest.
  const int64_t hundreds = price.raw / 100, remainder = price.raw % 100;
  const int64_t part = remainder * percent;  // |part| < 100 x 10,000
  int64_t raw = 0;
  if (__builtin_mul_overflow(hundreds, percent, &raw) || __builtin_add_overflow(raw, part / 100, &raw))
    OverflowError();
  // Rounds half away from zero. Raw price 150 at 35 percent: 1 x 35 plus 1750 / 100 = 17 makes 52,
  // and the rest of 50 lifts it to 53.
  const int64_t rest = part % 100;
  if ((rest >= 50 && __builtin_add_overflow(raw, 1, &raw)) ||
      (rest <= -50 && __builtin_sub_overflow(raw, 1, &raw)))
    OverflowError();
  const Currency value = Int(Currency::FromRaw(raw));
  // The minimum also covers finds whose value rounds down to 0 and those with a negative price.
  return value < Currency::Whole(1) ? Currency::Whole(1) : value;
}

// When it returns false, `name` and `price` are untouched, so Search can pass in the database's
// item and ignore the result.
bool SpecialFind(int b, int c, std::string& name, Currency& price) {
  const Special* pick = nullptr;
  if (b <= 2 && c >= 1 && c <= static_cast<int>(kCursedBooks.size())) pick = &kCursedBooks[c - 1];
  if (b >= 99 && c >= 1 && c <= static_cast<int>(kGoodFinds.size())) pick = &kGoodFinds[c - 1];
  if (pick == nullptr) return false;
  name = pick->name;
  price = Currency::Whole(pick->price);
  return true;
}

void GRABAGE(Single recordNumber) {
  // Declared outside the try, so that the handler still has the player's record as it stood when
  // the error struck.
  ScroungeVisit v;
  try {
    Run(v, recordNumber);
  } catch (const RuntimeError& e) {
    ScroungeError(v, e);
  }
}
