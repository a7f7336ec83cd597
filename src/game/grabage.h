// GRABAGE: the scrounging screen. Searches of the scrapyard find items of the item database (now
// and then a book or the dog's bone), hazards may follow, and on leaving the values found in the
// visit are added to the scrounged total on which the next share price rests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "data/values.h"

struct PlayerRecord;

// The error location GRABAGE reports to the error trap.
constexpr int kGrabageLocation = 800;

// The screen, from entry to "M" (or to the caller's time-out, which ends the session). Reads the
// player's record from the open player file and writes it back after every change.
void GRABAGE(Single recordNumber);

// The estimated value of a find: INT(price x condition / 100), or INT(price x 100) when the name
// holds "BOOK OF" anywhere, the product taken in CURRENCY; at least 1.
Currency FoundItemValue(Currency price, int32_t condition, std::string_view name);

// The special item a book draw b (1..100) with its pick c gives in place of the database's item:
// b <= 2 a cursed book (c 1..7), b >= 99 a good book or the bone (c 1..8). False for any other b.
bool SpecialFind(int b, int c, std::string& name, Currency& price);

// A doctor's bill for a worth and a draw: base := worth x 0.01 / 2 in CURRENCY, bill :=
// INT(draw x base + base). A worth of 0 or less gives no bill.
Currency DoctorsBill(Currency worth, float draw);

// Charges the bill: from the cash when it is enough; otherwise, when shares are held, the cash
// goes to 0 and INT(shortfall / price) shares (at most those held; none at a price of 0) are
// sold for nothing. A player who can neither pay nor sell shares, or whose worth is 0 or less,
// is not charged. True when the shares were touched (the "sell some STOCK" message follows).
bool PayDoctorsBill(PlayerRecord& player, Currency bill, Currency sharePrice);
