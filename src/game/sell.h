// The main menu's S key: selling to the stores, or paying to get rid of a cursed book.
#pragma once
#include "game/main_module.h"

// The key S: "You have no items to sell!!" or the choice between the stores and a cursed book.
MenuNext SellItems();
// S then C: a cursed book taken away for 750.
MenuNext SellCursedBook();
