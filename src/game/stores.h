// The stores screen of the main module: twenty stores buying items at the day's rates, with
// bargaining, bad bargains and lock-outs; and the rules of the offers.
#pragma once
#include "data/values.h"

// The screen, from entering it to Q at the store prompt (the menu entry follows). Works on the
// session's record buffer; "-1" at any input is the lost caller.
void StoresScreen();

// A store's first offer: INT(value x rate / 10), the exact product rounded down, at least 1.
Currency StoreOffer(Currency value, Single rate);
// One bargaining raise: offer + draw x offer (fraction kept); offer + 1 when that adds nothing;
// at least 1.
Currency RaisedOffer(Currency offer, float draw);
