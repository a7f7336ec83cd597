// EXCHANGE: the stock exchange, where shares are bought and sold at the day's price.
#pragma once
#include "data/values.h"

// Error location of EXCHANGE in KELVANE.ERR.
constexpr int kExchangeLocation = 1010;

// Reads record `recordNumber` of the player file and the share price, runs the screen and
// writes the record after every trade and on leaving with M. `maxShares` is the holding limit.
void EXCHANGE(Single& recordNumber, Currency& maxShares);
