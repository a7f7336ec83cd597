// The three configuration dialogues: door configuration file, sysop.cfg, and banking.
#include <string>

#include "data/console_dialogue.h"
#include "data/settings.h"
#include "platform/files.h"
#include "util/vornutil.h"

namespace {

// Runs three sysop dialogues that end in writes to configuration files. The door editor loads the
// current values, then loops over a screen and a choice, holding edits in memory until the sysop
// picks the saving exit. The settings editor collects ten answers first and writes them together,
// while banking stores its limit at once and then adds or removes a marker file. Two tables drive
// the first two dialogues, and the position of a row decides which value an answer reaches.
constexpr const char* kDoorConfigFile = "brindlox.cfg";

// The pointer to member lets one row serve loading, showing and editing, so a value has its text
// and its destination in one place.
struct DoorValue {
  const char* label;
  const char* instruction;
  const char* prompt;
  std::string DoorConfig::*field;
};

// Row order carries meaning twice: row i receives line i + 1 of the file and answers to menu
// number i + 1. Swapping two rows would put the lines of an existing file into the wrong fields.
constexpr DoorValue kDoorValues[] = {
    {"1.] PATH and CALLER drop file: ",
     "Enter the complete PATH and FILENAME of the caller drop file.", "PATH/FILENAME: ",
     &DoorConfig::DropFilePath},
    {"2.] BBS Name: ", "Enter your BBS Name.", "BBS: ", &DoorConfig::BbsName},
    {"3.] Sysop First Name: ", "Enter SYSOP's first name.", "First Name: ",
     &DoorConfig::SysopFirstName},
    {"4.] Sysop Last Name: ", "Enter SYSOP's last name.", "Last Name: ",
     &DoorConfig::SysopLastName},
};

// The four lines of an existing file; lines it lacks are empty.
DoorConfig LoadDoorConfig() {
  DoorConfig c;
  auto text = ReadWholeFile(kDoorConfigFile);
  // With no text to read, the editor starts from the defaults of DoorConfig.
  if (!text) return c;
  std::vector<std::string> lines = SplitLines(*text);
  // Both bounds matter: a two-line file fills the drop file path and the BBS name and stops there,
  // and lines after the fourth are ignored.
  for (size_t i = 0; i < 4 && i < lines.size(); ++i) c.*kDoorValues[i].field = lines[i];
  return c;
}

void ShowDoorConfig(Console& con, const DoorConfig& c) {
  ConCls(con);
  ConPrint(con);
  ConPrint(con);
  for (const DoorValue& v : kDoorValues) {
    ConColor(con, pccolor::kGrey);
    ConPut(con, v.label);
    ConColor(con, pccolor::kYellow);
    ConPrint(con, c.*v.field);
  }
  ConColor(con, pccolor::kGrey);
  ConPrint(con, "5.] QUIT and SAVE");
  ConPrint(con, "6.] QUIT and NO SAVE");
  ConPrint(con);
}

// Selects both the entry routine that Ask calls and the member of Answer that it fills.
enum class Entry { kLine, kNumber, kMoney };

struct Question {
  const char* line1;
  const char* line2;  // nullptr when the question has one line
  const char* prompt;
  Entry entry;
};

// In the order of the file's lines 1 to 10.
constexpr Question kQuestions[] = {
    {"Enter the FULL path and filename for the color bulletin or the",
     "word NONE for no bulletin creation.", "Color Bulletin path/filename: ", Entry::kLine},
    {"Enter the FULL path and filename for the mono bulletin or the",
     "word NONE for no bulletin creation.", "Mono Bulletin path/filename: ", Entry::kLine},
    {"Reset the door at the first of the month? (Y or N)", nullptr, "Reset: ", Entry::kLine},
    {"How many times may they enter the door per day?", nullptr, "Playes per day: ",
     Entry::kNumber},
    {"How many times per day may they search for helpers? I would",
     "recommend something in the range from 3 to 8.", "Searches: ", Entry::kNumber},
    {"How many helpers may they retain at any one time? I would",
     "recommend something in the range of 10 to 20.", "Maximum helpers: ", Entry::kNumber},
    {"How many attacks per day may the player use? I would recommend",
     "starting with 5 to 8 per day, it may always be adjusted!", "Attacks per day: ",
     Entry::kNumber},
    {"What is the interest rate on BANKED scrounges? You may enter",
     "a '0' for no interest. I would suggest something between 5 and 10.",
     "Interest per day: ", Entry::kNumber},
    {"How many times can a player be caught at a store before being locked",
     "out? I would suggest something between 5 and 10.", "Lock Out After: ", Entry::kNumber},
    {"What is the maximum number of stock shares that can be bought in the",
     "Brindlox? I would suggest starting at 5000.", "Max Stock: ", Entry::kMoney},
};

// One member is filled per question, the one its Entry names; the others keep their initial
// values. Code that reads an answer must therefore pick the member that matches the row in
// kQuestions.
struct Answer {
  std::string text;
  double number = 0;
  Currency money;
};

Answer Ask(Console& con, const Question& q) {
  ConPrint(con, q.line1);
  if (q.line2 != nullptr) ConPrint(con, q.line2);
  Answer a;
  switch (q.entry) {
    case Entry::kLine: a.text = ConLineEntry(con, q.prompt); break;
    case Entry::kNumber: a.number = ConNumberEntry(con, q.prompt); break;
    case Entry::kMoney: a.money = ConMoneyEntry(con, q.prompt); break;
  }
  return a;
}

}  // namespace

void DoorConfigEditor(Console& con) {
  DoorConfig c = LoadDoorConfig();
  for (;;) {
    ShowDoorConfig(con, c);
    double choice = ConNumberEntry(con, "Selection? ");
    // Saving happens on this path alone; edits made in the loop live in c until then.
    if (choice == 5) {
      WriteDoorConfig(c, kDoorConfigFile);
      return;
    }
    if (choice == 6) return;
    // The choice stays a double, so 2.5 equals no i and the screen is simply drawn again. A choice
    // of 2 edits row 1, the BBS name.
    for (int i = 1; i <= 4; ++i) {
      if (choice != i) continue;
      ConCls(con);
      ConPrint(con, kDoorValues[i - 1].instruction);
      c.*kDoorValues[i - 1].field = ConTextEntry(con, kDoorValues[i - 1].prompt);
    }
  }
}

void SettingsEditor(Console& con) {
  // Asked afresh every time, in the colour the menu left; the old file is neither read nor shown.
  Answer a[10];
  // Nothing is written inside this loop, so an error raised by an entry leaves before
  // WriteSysopSettings and the old file stays.
  for (int i = 0; i < 10; ++i) {
    if (i == 0) ConCls(con);
    else ConPrint(con);
    a[i] = Ask(con, kQuestions[i]);
  }
  ConPrint(con, "Saving information:");
  SysopSettings s;
  s.ColorBulletinPath = a[0].text;
  s.MonoBulletinPath = a[1].text;
  s.MonthlyReset = a[2].text;
  // The order must follow questions 4 to 9, because the loop below pairs the two by position.
  Single* numbers[] = {&s.PlaysPerDay, &s.HelperSearchesPerDay, &s.MaxHelpers,
                       &s.AttacksPerDay, &s.BankInterest, &s.LockOutAfter};
  // The first three answers are texts, hence the offset: numbers[0] (plays per day) takes a[3] and
  // numbers[5] (lock-out) takes a[8].
  for (int i = 0; i < 6; ++i) *numbers[i] = static_cast<Single>(a[3 + i].number);
  s.MaxShares = a[9].money;
  WriteSysopSettings(s);
}

void BankingSetup(Console& con) {
  ConCls(con);
  ConPrint(con, "Enter the maximum number of SCROUNGES that may be banked.");
  // Stored at once, before the make-up question is answered.
  WriteMaxBanked(ConMoneyEntry(con, "Max Scrounges: "));
  ConPrint(con);
  ConPrint(con, "Auto-Banking occurs with the first player of each day. Basically,");
  ConPrint(con, "this equates to automatic make-up days. Do you wish to have");
  ConPrint(con, "automatic make-up days?");
  for (;;) {
    // Upper-casing accepts y and n too; other answers, an empty one included, ask again.
    std::string answer = Upper(ConTextEntry(con, "Automatic make-up days (Y or N)? "));
    if (answer == "Y") {
      // The marker works in reverse: its presence stands for the answer N, so Y has to remove it.
      DeleteFile("nomakeup.dat");
      return;
    }
    if (answer == "N") {
      CreateNoMakeupFile();
      return;
    }
  }
}
