// The interactive adding of items to vorn.dat that both sysop programs offer.
#pragma once
#include <functional>
#include <string_view>

#include "data/item_db.h"
#include "platform/console.h"

// Runs passes of the adding dialogue until "999" is typed at the name prompt. `start_pass` draws
// the top of each pass (the programs differ there); the dialogue itself prints the prompts and
// messages in their colours. No handle on the database is held while the operator types.
void RunItemAddDialogue(Console& con, const std::function<void()>& start_pass,
                        std::string_view file = kItemFileName);
