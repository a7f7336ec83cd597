// A door start from a drop file, end to end in the door layer: which PCBoard file is read first,
// the FOSSIL switch among the words of the command line, and DOOR.SYS line 17 on its way back.
#include <filesystem>
#include <utility>

#include "door/dropfile_test_util.h"

namespace {

// A 52-line DOOR.SYS whose line 17 (the last call's date) is `lastCall`.
std::string DoorSys(const std::string& lastCall) {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = "3";
  lines[9] = "JOHN SMITH";
  lines[16] = lastCall;
  lines[18] = "60";
  lines[19] = "GR";
  return JoinLines(lines);
}

std::string Line(const std::string& text, int n) {
  std::vector<std::string> lines = SplitLines(text);
  return n <= static_cast<int>(lines.size()) ? lines[n - 1] : "<none>";
}

class DropFileStartTest : public DropFileTest {};

TEST_F(DropFileStartTest, ReadingOrderSwitchesAndTheDateWrittenBack) {
  struct Row {
    const char* what;
    std::string command;                                      // the door's command line
    std::vector<std::pair<std::string, std::string>> files;  // written before the start
    int status;                // the start's exit status; -1 when the session goes on
    const char* screen;        // on the local screen
    const char* log;           // KELVANE.ERR ("" for none)
    int fossil;                // FossilMode of a start that goes on
    const char* line17;        // DOOR.SYS line 17 after the write-back
  };
  const std::string door = "door.cfg";
  const std::string fdoors = (std::filesystem::current_path() / "fdoors").string();
  const auto cfg = [](const std::string& drop) { return drop + "\r\nOwl's Nest\r\nJo\r\nSysop\r\n"; };
  const Row rows[] = {
      // USERS.SYS: PCBOARD.SYS is read first, and a missing one counts as empty.
      {"no PCBOARD.SYS, no USERS.SYS", door, {{door, cfg("pcb/USERS.SYS")}}, 1,
       "Error reading PCBOARD.SYS", "", 0, ""},
      {"short PCBOARD.SYS, no USERS.SYS", door,
       {{door, cfg("pcb/USERS.SYS")}, {"pcb/PCBOARD.SYS", std::string(10, ' ')}}, 1,
       "Error reading PCBOARD.SYS", "", 0, ""},
      // "/FD" counts only as a word of its own.
      {"a configuration file under /fdoors", fdoors + "/node1.cfg",
       {{"fdoors/node1.cfg", cfg("fdoors/DOOR.SYS")}, {"fdoors/DOOR.SYS", DoorSys("12/31/99")}},
       -1, "", "", 0, "12-31-99"},
      {"the switch", "door.cfg /FD", {{door, cfg("DOOR.SYS")}, {"DOOR.SYS", DoorSys("12/31/99")}},
       -1, "", "", 1, "12-31-99"},
      {"the switch in small letters", "door.cfg /fd",
       {{door, cfg("DOOR.SYS")}, {"DOOR.SYS", DoorSys("12/31/99")}}, -1, "", "", 1, "12-31-99"},
      {"a longer word", "door.cfg /FDX",
       {{door, cfg("DOOR.SYS")}, {"DOOR.SYS", DoorSys("12/31/99")}}, -1, "", "", 0, "12-31-99"},
      // Line 17 goes back in its MM-DD-YY form, or as it was read when it is no date.
      {"a four-digit year", door, {{door, cfg("DOOR.SYS")}, {"DOOR.SYS", DoorSys("01-02-1971")}},
       -1, "", "", 0, "01-02-71"},
      {"a first call (WWIV)", door, {{door, cfg("DOOR.SYS")}, {"DOOR.SYS", DoorSys("Never.")}},
       -1, "", "", 0, "Never."},
      {"an empty line", door, {{door, cfg("DOOR.SYS")}, {"DOOR.SYS", DoorSys("")}}, -1, "", "", 0,
       ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const char* dir : {"pcb", "fdoors"}) std::filesystem::remove_all(dir);
    std::filesystem::create_directory("pcb");
    std::filesystem::create_directory("fdoors");
    for (const char* name : {"door.cfg", "DOOR.SYS", "KELVANE.ERR"}) DeleteFile(name);
    for (const auto& [name, text] : r.files) WriteFile(name, text);
    ConnectCaller();
    console.Clear();
    Door().ProgramName = "Brindlox";
    Door().CommandLine = r.command;
    if (r.status >= 0) {
      EXPECT_EQ(ExitStatus([] { DoorInit(); }), r.status);
      EXPECT_NE(Screen().find(r.screen), std::string::npos) << Screen();
      EXPECT_EQ(ErrorLog().substr(0, std::string(r.log).size()), r.log) << ErrorLog();
      if (!*r.log) {
        EXPECT_EQ(ErrorLog(), "");
      }
      continue;
    }
    DoorInit();
    EXPECT_EQ(Door().FossilMode, r.fossil);
    EXPECT_EQ(Door().UserName, "JOHN SMITH");
    ASSERT_TRUE(DoorWriteBack());
    const std::string drop = Door().DropFileActual;
    EXPECT_EQ(Line(File(drop), 17), r.line17) << drop;
  }
}

}  // namespace
