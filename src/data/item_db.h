// The item database vorn.dat: 38-byte ItemRecords (30-byte name, CURRENCY price), numbered from 1,
// only ever appended; and the adding rules both sysop programs apply.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "data/values.h"

constexpr int kItemRecordSize = 38;
constexpr const char* kItemFileName = "vorn.dat";

struct ItemRecord {
  std::string Name;   // 30 bytes, blank padded (decoded at full width)
  Currency Price;
};

std::string EncodeItem(const ItemRecord& r);
ItemRecord DecodeItem(std::string_view bytes);

int64_t ItemCount(std::string_view file = kItemFileName);        // length / 38
ItemRecord ReadItem(int64_t n, std::string_view file = kItemFileName);  // throws RuntimeError
void AppendItem(const ItemRecord& r, std::string_view file = kItemFileName);  // at count + 1
// INT(RND * count) + 1, the random draw of the game; 0 when the file holds no record.
int64_t DrawItemNumber(std::string_view file = kItemFileName);

// The adding rules, without any console: the name check (steps 1-5) and the price check and
// append (steps 6-8). The dialogues of VORNUTIL and VORNADD print the messages.
enum class NameCheck { kQuit, kEmpty, kTooLong, kDuplicate, kGood };
// `name` is the line as typed; on kGood `cleaned` holds the trimmed, upper-cased name.
NameCheck CheckItemName(std::string_view name, std::string& cleaned,
                        std::string_view file = kItemFileName);
// The message the dialogues show for a result ("Item Name is too long!", ...; "" for kQuit).
std::string NameCheckMessage(NameCheck c);
// Step 7-8: false when price <= 0 (nothing written); otherwise appends and returns true.
bool AddItem(std::string_view cleaned_name, Currency price, std::string_view file = kItemFileName);

// The other texts of the adding dialogue.
constexpr const char* kItemNamePrompt = "Enter ITEM Name (30 characters) or 999 to QUIT: ";
constexpr const char* kItemScanningText = "Scanning database for duplicate.....";
constexpr const char* kItemPricePrompt = "Enter Item Price: ";
constexpr const char* kItemBadPriceText = "Item Price cannot be zero or less than zero!";
constexpr const char* kItemAddedText = "Item Added.";
constexpr const char* kItemPressEnter = "PRESS [ENTER]";
constexpr int kItemNameLength = 30;
