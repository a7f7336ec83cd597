// The stores screen: choosing a store, offering an item, the listing of the slots, accepting,
// refusing and bargaining, with the bad bargains that lock a player out of a store.
#include "game/stores.h"

#include <cmath>
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/draws.h"
#include "game/session_state.h"
#include "game/value.h"

namespace {

// Runs a visit to the stores as nested prompt loops: StoresScreen picks a store, AtStore picks a
// slot, and Deal takes accept, bargain or no sale on the offer. One StoreVisit carries the store,
// slot, offer and round through them, while cash, slots, sales and bad bargains change in the
// session's player record. A true from NoSale, Bargain, Deal or OfferSlot climbs back to the store
// prompt; false stays in the store. Enter must run first, because it draws the screen and sets the
// bargaining bonus.
constexpr int kStores = 20;
constexpr int kDialogueColumn = 34;
constexpr const char* kDealKeys = "[`A`]ccept, [`B`]argain, [`N`]o Sale";

struct StoreVisit {
  int store = 0;
  int item = 0;
  Currency offer;
  // Raises asked for on the present item; a sale or a bad bargain sets it back to 0, but backing
  // out of No Sale keeps it.
  int round = 0;
  int page = 0;  // the listing's page on the screen, 0 when none is shown
  // Set once on entering, so selling a book during the visit leaves it unchanged.
  Single bargainBonus = 0;
};

PlayerRecord& P() { return Game().Player; }
Single LockOutAfter() { return Game().Settings.LockOutAfter; }
bool Closed(int s) { return static_cast<Single>(P().BadBargains[s]) >= LockOutAfter(); }

std::string Field(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void Say(std::string_view text, int row, int fg = 15) {
  DoorPrint(text, {.fg = fg, .row = row, .col = kDialogueColumn, .colourCodes = true});
}

void ClearDialogue(int from, int to) {
  for (int row = from; row <= to; ++row) DoorClearEol(row, kDialogueColumn, 0);
}

// An input of the screen at column 34; "-1" is the lost caller.
std::string Ask(int maxLen, bool autoEnter, std::string_view prompt, int row, bool echo) {
  DoorInput({.maxLen = maxLen,
             .timeout = 240,
             .autoEnter = autoEnter,
             .prompt = prompt,
             .row = row,
             .col = kDialogueColumn,
             .echo = echo});
  if (CallerLost()) LostCaller();
  return Upper(Door().DoorKey);
}

void StoreTable() {
  const PlayerRecord& p = P();
  for (int s = 1; s <= kStores; ++s) {
    // Blinks at one bad bargain short of the lock-out: with a limit of 3, a count of 2 blinks and
    // 3 closes the store.
    const bool blink = static_cast<Single>(p.BadBargains[s]) == LockOutAfter() - 1;
    DoorPrint(FieldNum(p.BadBargains[s]),
              {.fg = kLightCyan, .bg = kRed, .blink = blink, .row = s + 1, .col = 26});
  }
  // A second pass, since CLOSED! and its 18 blanks fill columns 6 to 30 and must cover the count
  // just printed at column 26.
  for (int s = 1; s <= kStores; ++s) {
    if (Closed(s))
      DoorPrint("CLOSED!" + std::string(18, ' '),
                {.fg = kDarkGrey, .bg = kRed, .row = s + 1, .col = 6});
  }
}

// The blank that removes the store mark, in the table's own background at column 30 (black).
void RemoveMark(int s) {
  DoorPrint(" ", {.fg = kLightRed, .bg = kBlack, .row = s + 1, .col = 30});
}

void ClearMarks() {
  for (int s = 1; s <= kStores; ++s) RemoveMark(s);
}

// The dialogue cleared and the table redrawn after a sale, a refusal or an expulsion.
void Tidy() {
  ClearDialogue(5, 10);
  for (int s = 1; s <= kStores; ++s) {
    DoorPrint("  ", {.fg = kLightRed, .bg = kRed, .row = s + 1, .col = 26});
    RemoveMark(s);
  }
  StoreTable();
}

// A refusal of the item at row 7, shown for two seconds.
void Notice(std::string_view text) {
  Say(text, 7);
  DoorDelay(2);
  DoorClearEol(7, kDialogueColumn, 0);
}

// Slots 1 to 10 fall on rows 11 to 20 and each later ten reuses them: slot 14 gives 10 + 3 + 1 =
// row 14.
int ListingRow(int slot) { return 10 + (slot - 1) % 10 + 1; }

std::string ListingLine(int slot) {
  const PlayerRecord& p = P();
  std::string line = "`" + Field(std::to_string(slot) + ".", 3) + "`  ";
  line += Field(SlotEmpty(p, slot) ? "" : TrimRight(p.ItemName[slot]), 30) + " ";
  if (p.ItemValue[slot].raw != 0) line += FormatMoney(p.ItemValue[slot]);
  return line;
}

void Listing(StoreVisit& v) {
  ClearDialogue(11, 20);
  v.page = 1;
  for (int slot = 1; slot <= 30; ++slot) {
    DoorPrint(
        ListingLine(slot),
        {.fg = kYellow, .row = ListingRow(slot), .col = kDialogueColumn, .colourCodes = true});
    if (slot % 10 != 0) continue;
    for (;;) {
      const std::string key = Ask(1, 1, "[`N`]ext Ten or [`R`]eturn to Sell", 21, 0);
      if (key == "N") {
        ++v.page;
        ClearDialogue(11, 20);
        break;
      }
      if (key == "R") {
        DoorClearEol(21, kDialogueColumn, 0);
        // The page keeps its number here, as these ten slots stay on the screen and a sale must
        // wipe its row.
        return;
      }
    }
  }
  v.page = 0;
  DoorClearEol(21, kDialogueColumn, 0);
}

void ShowOffer(const StoreVisit& v, int row) {
  Say("I'll buy it for `" + FormatMoney(v.offer) + "`.", row);
  Say(kDealKeys, row + 1);
}

void Accept(StoreVisit& v) {
  PlayerRecord& p = P();
  if (v.page != 0 && (v.item - 1) / 10 + 1 == v.page) {
    DoorClearEol(ListingRow(v.item), 39, 0);
  }
  p.Cash += v.offer;
  EmptySlot(p, v.item);
  p.StoreSales[v.store] = LongSum(p.StoreSales[v.store], 1);
  WritePlayer();
  v.round = 0;
  Tidy();
}

void BadBargain(StoreVisit& v) {
  P().BadBargains[v.store] = LongSum(P().BadBargains[v.store], 1);
  v.round = 0;
}

// N at the deal: true when the player leaves the store (a bad bargain).
bool NoSale(StoreVisit& v) {
  ClearDialogue(8, 10);
  Say("This will count as a `BAD BARGAIN`!", 8);
  Say("Still want to QUIT? [`Y` or `N`]", 9);
  for (;;) {
    const std::string key = ReadMenuKey();
    if (key == "Y") {
      BadBargain(v);
      Tidy();
      return true;
    }
    if (key == "N") {
      ClearDialogue(8, 10);
      ShowOffer(v, 8);
      return false;
    }
  }
}

// B at the deal: true when the player is thrown out.
bool Bargain(StoreVisit& v) {
  ++v.round;
  const int r = DrawInt(30, 0);
  const Single bargain = static_cast<Single>(P().Bargain) + v.bargainBonus;
  // A draw above the player's Bargain plus the book bonus ends the talks, and so does the fourth
  // request, whatever the draw: with 12 + 5, a draw of 17 passes and 18 fails.
  if (static_cast<Single>(r) > bargain || v.round > 3) {
    BadBargain(v);
    ClearDialogue(8, 10);
    Say("Get out of my store!", 10);
    DoorDelay(2);
    Tidy();
    return true;
  }
  ClearDialogue(8, 9);
  Say("Hmmm, let me think.", 8);
  DoorDelay(1);
  v.offer = RaisedOffer(v.offer, DrawRnd());
  const std::string money = FormatMoney(v.offer);
  Say(v.round == 3 ? "My FINAL offer is `" + money + "`." : "I'll offer you `" + money + "`.", 9);
  Say(kDealKeys, 10);
  return false;
}

// The deal key until a sale (false: back to the item prompt) or a bad bargain (true: back to the
// store prompt).
bool Deal(StoreVisit& v) {
  for (;;) {
    const std::string key = ReadMenuKey();
    if (key == "A") {
      Accept(v);
      return false;
    }
    if (key == "N" && NoSale(v)) return true;
    if (key == "B" && Bargain(v)) return true;
  }
}

// Offering slot n: true when the player leaves the store.
bool OfferSlot(StoreVisit& v, int n) {
  const PlayerRecord& p = P();
  if (SlotEmpty(p, n)) {
    Notice("That Item Is Not Available!");
    return false;
  }
  // Matches only at the start of the name, so CURSED BOOK OF KISMET is refused before an offer is
  // made.
  if (p.ItemName[n].rfind("CURSED", 0) == 0) {
    Notice("We're not interested in that item!");
    return false;
  }
  v.item = n;
  ClearDialogue(5, 7);
  Say("You think...this item is listed at " + FormatMoney(p.ItemValue[n]) + ".", 6, 7);
  Say("Ah! a `" + TrimRight(p.ItemName[n]) + "`.", 7);
  v.offer = StoreOffer(p.ItemValue[n], Game().StorePercent[v.store]);
  ShowOffer(v, 8);
  return Deal(v);
}

// The item prompt at one store, until Q or a bad bargain sends the player back to the stores.
void AtStore(StoreVisit& v) {
  for (;;) {
    DoorClearEol(6, kDialogueColumn, 0);
    // Drawn again on every pass because Tidy blanks column 30 after a sale.
    DoorPrint("<", {.fg = kYellow, .bg = kRed, .blink = true, .row = v.store + 1, .col = 30});
    const std::string key = Ask(2, 0, "Item to Sell? [`#`-`##`], [`V`]iew, or [`Q`]uit > ", 6, 1);
    if (key == "Q") {
      ClearDialogue(5, 6);
      ClearMarks();
      StoreTable();
      return;
    }
    if (key == "V") {
      Listing(v);
      continue;
    }
    const double n = Val(key);
    // OfferSlot comes last in the chain, so it gets only whole numbers from 1 to 30; other input
    // asks again.
    if (n >= 1 && n <= 30 && n == std::floor(n) && OfferSlot(v, static_cast<int>(n))) return;
  }
}

void Greet(int store) {
  const PlayerRecord& p = P();
  const char* greeting = p.StoreSales[store] > p.BadBargains[store]   ? "Welcome back my friend!"
                         : p.StoreSales[store] < p.BadBargains[store] ? "Not you again!"
                                                                      : "Greetings!";
  Say(greeting, 5, 14);
}

void Enter(StoreVisit& v) {
  GameSession& g = Game();
  // VALUE reads the books from the player file, not from memory, so the record is saved first to
  // make the bonus match the slots now held.
  WritePlayer();
  Single bargain, charisma, kismet, pilfer, scrounge, weapon;
  VALUE(bargain, charisma, kismet, pilfer, scrounge, weapon, static_cast<Single>(g.RecordNumber),
        g.Players);
  v.bargainBonus = bargain;
  v.round = 0;
  DoorCls(0);
  if (Door().ColourMode == -1) {
    DoorShowFile("vorn.010", 0, 1);
  } else {
    DoorShowRaw("vorna.010", 0, 1);
  }
  DoorPrint(FieldNumSingle(LockOutAfter()), {.row = 3, .col = 72});
  StoreTable();
  DoorClearEol(5, kDialogueColumn, 0);
}

}  // namespace

void StoresScreen() {
  StoreVisit v;
  Enter(v);
  for (;;) {
    const std::string key = Ask(2, 0, "Store [`##`] or [`Q`]uit > ", 5, 1);
    if (key == "Q") return;
    const double n = Val(key);
    // The range and whole-number tests come before Closed, which uses the number as an index into
    // BadBargains.
    if (!(n >= 1 && n <= kStores) || n != std::floor(n) || Closed(static_cast<int>(n))) {
      StoreTable();
      continue;
    }
    DoorClearEol(5, kDialogueColumn, 0);
    v.store = static_cast<int>(n);
    Greet(v.store);
    AtStore(v);
  }
}

Currency StoreOffer(Currency value, Single rate) {
  const long double product =
      std::floor(static_cast<long double>(value.raw) * static_cast<long double>(rate) / 100000.0L);
  // Whole units beyond the CURRENCY range are error 6 (Whole checks; this keeps the cast sound).
  if (!(std::fabs(product) < 9.2e18L)) OverflowError();
  const Currency offer = Currency::Whole(static_cast<int64_t>(product));
  return offer < Currency::Whole(1) ? Currency::Whole(1) : offer;
}

Currency RaisedOffer(Currency offer, float draw) {
  const double base = offer.ToDouble();
  Currency raised = Currency::FromDouble(base + static_cast<double>(draw) * base);
  // A draw of 0.25 lifts 200 to 250; a draw of 0 leaves 200, which becomes 201 so that a granted
  // raise still adds something.
  if (raised == offer) raised = offer + Currency::Whole(1);
  return raised < Currency::Whole(1) ? Currency::Whole(1) : raised;
}
