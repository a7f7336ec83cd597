// One pass after another of the item-adding dialogue, on the adding rules of the item database.
#include "data/item_add_dialogue.h"

#include "data/console_dialogue.h"

namespace {

// A message and the Enter that acknowledges it, in one colour.
void Acknowledge(Console& con, int color, std::string_view message) {
  ConColor(con, color);
  ConPrint(con, message);
  ConLineEntry(con, kItemPressEnter);
}

// One pass; false when the operator quits.
bool AddPass(Console& con, std::string_view file) {
  ConColor(con, pccolor::kYellow);
  std::string typed = ConLineEntry(con, kItemNamePrompt);
  std::string name;
  NameCheck check = CheckItemName(typed, name, file);
  if (check == NameCheck::kQuit) return false;
  if (check == NameCheck::kDuplicate || check == NameCheck::kGood) {
    ConColor(con, pccolor::kGrey);
    ConPrint(con, kItemScanningText);
  }
  if (check != NameCheck::kGood) {
    Acknowledge(con, pccolor::kLightRed, NameCheckMessage(check));
    return true;
  }
  ConPrint(con, NameCheckMessage(check));
  ConColor(con, pccolor::kYellow);
  Currency price = ConMoneyEntry(con, kItemPricePrompt);
  if (!AddItem(name, price, file)) {
    Acknowledge(con, pccolor::kLightRed, kItemBadPriceText);
    return true;
  }
  Acknowledge(con, pccolor::kLightGreen, kItemAddedText);
  return true;
}

}  // namespace

void RunItemAddDialogue(Console& con, const std::function<void()>& start_pass,
                        std::string_view file) {
  do {
    start_pass();
  } while (AddPass(con, file));
}
