// VORNADD, the item tool: the adding dialogue as a program of its own.
#pragma once
#include <string_view>

#include "data/item_db.h"
#include "platform/console.h"

constexpr const char* kVornaddTitle = "Brindlox Item Addition Program v1.00";

// Adds items until "999"; run-time errors are left to the caller (the program has no handler).
void RunVornadd(Console& con, std::string_view file = kItemFileName);

// The system's message for a run-time error that ends the program.
std::string RuntimeErrorMessage(int number);
