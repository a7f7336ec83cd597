// The utility's start and its main menu: ten choices dispatched from a table.
#include <string>

#include "data/console_dialogue.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "util/vornutil.h"

namespace {

// Prepares the banking limit file, then shows the menu and runs the chosen action until QUIT. A
// typed number goes through MenuChoice, which turns unusable input into 0, and then indexes the
// table of actions. Actions return to the loop, which draws the menu afresh.
constexpr const char* kTitle =
    "                       Brindlox Utility Program v1.0                         ";
constexpr const char* kSelectionPrompt = "                       Selection ---> ";
// Must stay the position of the QUIT row, whose action is null: RunVornutil tests for it before
// calling through the table.
constexpr int kQuitChoice = 4;

struct Choice {
  const char* label;
  void (*action)(Console&);
};

constexpr Choice kChoices[] = {
    {"Reset the door.", DoorReset},
    {"Make your BRINDLOX.CFG file.", DoorConfigEditor},
    {"Make your SYSOP.CFG file.", SettingsEditor},
    {"QUIT", nullptr},
    {"Setup Make-Up Days/Banking.", BankingSetup},
    {"Add Items to the Vorn Database.", ItemAdder},
    {"Evaluate the Vorn Database.", ItemEvaluator},
    {"Give Player a SPECIAL Item.", GiveSpecialItem},
    {"View/Edit a Player.", ViewEditPlayer},
    {"Reset the scores.", ScoreReset},
};
// Taken from the table, so a new row extends both the menu and the range MenuChoice accepts.
constexpr int kChoiceCount = static_cast<int>(sizeof kChoices / sizeof kChoices[0]);

void ShowMenu(Console& con) {
  ConColor(con, pccolor::kGrey);
  ConCls(con);
  ConColor(con, pccolor::kBlue, pccolor::kBrightWhite);
  ConPrint(con, kTitle);
  ConColor(con, pccolor::kGrey);
  ConPrint(con);
  for (int i = 1; i <= kChoiceCount; ++i) {
    std::string number = "[" + std::to_string(i) + "] ";
    ConColor(con, pccolor::kBrightWhite);
    // Pads to 25 columns so that the labels line up: "[1] " gets 21 blanks and "[10] " gets 20.
    ConPut(con, std::string(25 - number.size(), ' ') + number);
    ConColor(con, pccolor::kYellow);
    ConPrint(con, kChoices[i - 1].label);
  }
  ConPrint(con);
  ConColor(con, pccolor::kLightRed);
}

// The number typed at the menu as a choice 1-10, or 0 for anything else (fractions included).
int MenuChoice(double v) {
  if (v < 1 || v > kChoiceCount || v != static_cast<int>(v)) return 0;
  return static_cast<int>(v);
}

}  // namespace

void RunVornutil(Console& con) {
  // A maintenance or monthly reset a crash cut off is undone or finished before the sysop
  // edits, resets or deletes anything it changed.
  RecoverGameDirectory();
  EnsureMaxBankedFile();
  for (;;) {
    ShowMenu(con);
    int choice = MenuChoice(ConNumberEntry(con, kSelectionPrompt));
    if (choice == 0) continue;
    if (choice == kQuitChoice) break;
    kChoices[choice - 1].action(con);
  }
  ConColor(con, pccolor::kGrey);
}
