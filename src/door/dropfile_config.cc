// The door configuration file: where the drop file is, its placeholders, and which kind it is;
// or a drop file named on the command line itself. DoorReadConfig runs the kind's reader.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "door/dropfile.h"
#include "door/dropfile_parse.h"
#include "door/session_internal.h"
#include "door/sysop_log.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

struct KindRule {
  size_t tail;        // how many characters at the end of the path are looked at
  const char* text;
  bool contains;      // the tail contains the text (else: the tail is the text)
  int kind;
};

// First match wins.
constexpr KindRule kKindRules[] = {
    {11, "PCBOARD.SYS", false, dropkind::kPcboardSys},
    {9, "USERS.SYS", false, dropkind::kUsersSys},
    {8, "DOOR.SYS", false, dropkind::kDoorSys},
    {12, "CALLINFO.BBS", false, dropkind::kCallInfo},
    {12, "DORINFO", true, dropkind::kDorInfo},
    {11, "SFDOORS.DAT", false, dropkind::kSfDoors},
    {12, "USERINFO.DAT", false, dropkind::kUserInfo},
    {10, "GTUSER.BBS", false, dropkind::kGtUser},
    {10, "TRIBBS.SYS", false, dropkind::kTriBbs},
    {10, "DOOR32.SYS", false, dropkind::kDoor32},
};

// The file names a drop file named on the command line may have; '?' is any one character.
constexpr const char* kDropNames[] = {"PCBOARD.SYS",  "USERS.SYS",    "DOOR.SYS",
                                      "CALLINFO.BBS", "DORINFO?.DEF", "SFDOORS.DAT",
                                      "USERINFO.DAT", "GTUSER.BBS",   "TRIBBS.SYS",
                                      "DOOR32.SYS"};

// Where the BBS and sysop names come from when the command line names the drop file itself.
constexpr const char* kGameDoorConfig = "brindlox.cfg";

constexpr const char* kPlaceholders[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};

std::string SystemEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

// The configuration file name: the command line up to its first blank.
std::string ConfigName(std::string_view command_line) {
  const size_t blank = command_line.find(' ');
  return Trim(command_line.substr(0, blank == std::string_view::npos ? command_line.size()
                                                                     : blank + 1));
}

[[noreturn]] void NoConfigName() {
  static const char kText[] = "No Configuration file has been specified!";
  DoorCls(0);
  DropBell();
  DoorDrawErrorBanner();
  DoorPrint(kText, {.fg = kWhite, .row = 20, .col = 20});
  if (!Door().SysopConsole) LogForSysop(kText);
  DropTellSysop("no door configuration file or drop file is named on the command line");
  DoorTellCallerCannotStart();
  DoorDelay(3);
  DropEnd();
}

// A refusal's lines on both screens; with the caller on standard input/output the local screen
// is seen by nobody, so whoever started the door reads them too, and the caller one plain line.
template <size_t N>
void ShowRefusal(const char* const (&lines)[N]) {
  for (const char* line : lines) DoorPrint(line, {.fg = kWhite, .newline = true});
  if (!Door().SysopConsole)
    for (const char* line : lines) LogForSysop(line);
  DoorTellCallerCannotStart();
  DoorDelay(3);
}

// GTUSER.BBS carries neither the serial port nor the node: only a configuration file gives them.
[[noreturn]] void GtUserNeedsConfig() {
  static const char* const kLines[] = {
      "GTUSER.BBS cannot be named on the command line: its serial port and node",
      "number come from lines 5 and 6 of a door configuration file. Name that",
      "configuration file on the command line instead.",
  };
  DropBell();
  DoorNewLine(1);
  DropTellSysop("GTUSER.BBS (" + Door().DropFileNamed +
                ") is named on the command line, where a door configuration file must be");
  ShowRefusal(kLines);
  DropEnd();
}

// The game log of the current directory gets the refusal when it is there already: a host may
// run the door in a directory of its own, where nothing is to be created.
void LogUnknownKind() {
  if (!FileExists("brindlox.log")) return;
  try {
    AppendGameLog({TodayText() + " " + TimeText() + " Configuration error: " +
                   Door().DropFilePath + " is no drop file the door reads"});
  } catch (...) {
    // A log that cannot be written does not change the refusal.
  }
}

[[noreturn]] void UnknownKind() {
  static const char* const kLines[] = {
      "Configuration error!  You must specify the path to one of the following:",
      "DOOR32.SYS, USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
      "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS.",
  };
  DropBell();
  DoorNewLine(1);
  LogUnknownKind();
  DropTellSysop(DropFileNamedText() + " is of no kind the door reads");
  ShowRefusal(kLines);
  DropEnd();
}

// The location a reader's run-time error is reported at when the error did not name one.
int KindLocation(int kind) {
  switch (kind) {
    case dropkind::kPcboardSys: return droploc::kPcboardSys;
    case dropkind::kUsersSys: return droploc::kUsersSys;
    case dropkind::kDoorSys: return droploc::kDoorSys;
    case dropkind::kCallInfo: return droploc::kCallInfo;
    case dropkind::kDorInfo: return droploc::kDorInfo;
    case dropkind::kSfDoors: return droploc::kSfDoors;
    case dropkind::kUserInfo: return droploc::kUserInfo;
    case dropkind::kGtUser: return droploc::kGtUser;
    case dropkind::kTriBbs: return droploc::kTriBbs;
    case dropkind::kDoor32: return droploc::kDoor32;
    default: return droploc::kConfig;
  }
}

void RunReader(int kind) {
  switch (kind) {
    case dropkind::kPcboardSys:
    case dropkind::kUsersSys: ReadPcboardFiles(kind); break;
    case dropkind::kDoorSys: ReadDoorSysFile(); break;
    case dropkind::kCallInfo: ReadCallInfoFile(); break;
    case dropkind::kDorInfo: ReadDorInfoFile(); break;
    case dropkind::kSfDoors: ReadSfDoorsFile(); break;
    case dropkind::kUserInfo: ReadUserInfoFile(); break;
    case dropkind::kGtUser: ReadGtUserFile(); break;
    case dropkind::kTriBbs: ReadTriBbsFile(); break;
    case dropkind::kDoor32: ReadDoor32File(); break;
    default: break;
  }
}

bool NameMatches(std::string_view name, std::string_view pattern) {
  if (name.size() != pattern.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// Lines 2-4 of the game directory's brindlox.cfg; empty names when it or a line is missing.
void NamesFromGameConfig(DoorState& d) {
  const std::string path = ResolvePath(kGameDoorConfig, false);
  std::vector<std::string> lines;
  const int64_t length = FileLength(path);
  if (length >= 0 && length <= kMaxDropFile)
    lines = SplitLines(ReadWholeFile(path).value_or(""));
  lines.resize(4);
  d.BbsName = Trim(lines[1]);
  d.SysopFirstName = Trim(lines[2]);
  d.SysopLastName = Trim(lines[3]);
  d.SysopName = d.SysopFirstName + " " + d.SysopLastName;
}

// The command line's first word names the drop file itself.
int DropFileOnCommandLine(const std::string& name, const std::string& upper_name, int kind) {
  DoorState& d = Door();
  d.DropFileNamed = name;
  d.DropFileNamedIn.clear();
  if (kind == dropkind::kGtUser) GtUserNeedsConfig();
  d.DropFilePath = upper_name;
  NamesFromGameConfig(d);
  return kind;
}

// The command line's first word names a door configuration file.
int KindFromConfigFile(const std::string& name, bool dropFileName) {
  const std::string path = ResolvePath(name, false);
  std::optional<std::string> text;
  const int64_t length = FileLength(path);
  if (length <= kMaxDropFile) text = ReadWholeFile(path);
  if (!text) {
    std::error_code ec;
    const char* why = !std::filesystem::exists(path, ec) ? " is missing"
                      : length > kMaxDropFile            ? " is too long to be one"
                                                         : " cannot be read";
    // A drop file's name that is not there was tried as a configuration file: it is named as
    // what the sysop meant (a wrong node or temporary directory in a host's wrapper).
    DropTellSysop(dropFileName ? "the drop file " + name + " (named on the command line)" + why
                               : "the door configuration file " + name + why);
    DoorErrorTrap(53, droploc::kConfig);
  }
  try {
    const int kind = ParseDoorConfig(*text, SystemEnv, Door());
    Door().DropFileNamedIn = name;
    return kind;
  } catch (const RuntimeError& e) {
    DropTellSysop("the door configuration file " + name + " cannot be used: " + e.what() +
                  " (ERROR # " + std::to_string(e.number) + " in Line " +
                  std::to_string(e.location) + ")");
    DoorErrorTrap(e.number, e.location);
  }
}

}  // namespace

int DropKindOfName(std::string_view upper_path) {
  const size_t sep = upper_path.find_last_of("/\\");
  const std::string_view name = sep == std::string_view::npos ? upper_path
                                                              : upper_path.substr(sep + 1);
  for (const char* pattern : kDropNames)
    if (NameMatches(name, pattern)) return ChooseDropKind(name);
  return dropkind::kNone;
}

std::string ReplacePlaceholders(std::string line, const EnvLookup& env) {
  for (const char* name : kPlaceholders) {
    const std::string token = std::string("%") + name + "%";
    const size_t at = line.find(token);
    if (at != std::string::npos) line.replace(at, token.size(), env(name));
  }
  return line;
}

int ChooseDropKind(std::string_view upper_path) {
  for (const KindRule& r : kKindRules) {
    const std::string tail = Tail(upper_path, r.tail);
    if (r.contains ? tail.find(r.text) != std::string::npos : tail == r.text) return r.kind;
  }
  return dropkind::kNone;
}

int ParseDoorConfig(std::string_view text, const EnvLookup& env, DoorState& d) {
  const std::vector<std::string> lines = DropLinesAsRead(text, 6, droploc::kConfig);
  if (lines.size() < 4) throw RuntimeError(62, droploc::kConfig, "door configuration too short");
  d.DropFilePath = ReplacePlaceholders(Upper(Trim(lines[0])), env);
  // The same path in the sysop's own spelling, for the messages that name it.
  d.DropFileNamed = Trim(lines[0]);
  for (const char* name : kPlaceholders) {
    const std::string token = std::string("%") + name + "%";
    const size_t at = Upper(d.DropFileNamed).find(token);
    if (at != std::string::npos) d.DropFileNamed.replace(at, token.size(), env(name));
  }
  d.BbsName = Trim(lines[1]);
  d.SysopFirstName = Trim(lines[2]);
  d.SysopLastName = Trim(lines[3]);
  d.SysopName = d.SysopFirstName + " " + d.SysopLastName;
  const int kind = ChooseDropKind(d.DropFilePath);
  if (kind == dropkind::kGtUser) {
    if (lines.size() >= 5) d.ComPort = std::max<int>(1, DropInt16(lines[4], droploc::kConfig));
    if (lines.size() >= 6) d.NodeNumber = std::max<int>(1, DropInt16(lines[5], droploc::kConfig));
  }
  return kind;
}

void DoorReadConfig() {
  DoorState& d = Door();
  const std::string name = ConfigName(d.CommandLine);
  if (name.empty()) NoConfigName();
  const std::string upper = Upper(name);
  const int named = DropKindOfName(upper);
  const int kind = named != dropkind::kNone && FileExists(ResolveDropPath(upper))
                       ? DropFileOnCommandLine(name, upper, named)
                       : KindFromConfigFile(name, named != dropkind::kNone);
  if (kind == dropkind::kNone) UnknownKind();
  d.DropKind = kind;
  // The readers start from a caller without colour; each kind says what switches it on.
  d.ColourMode = 0;
  d.AnsiMode = 0;
  try {
    RunReader(kind);
  } catch (const RuntimeError& e) {
    const int location = e.location ? e.location : KindLocation(kind);
    DropTellSysop(DropFileNamedText() + " cannot be used: " + e.what() + " (ERROR # " +
                  std::to_string(e.number) + " in Line " + std::to_string(location) + ")");
    DoorErrorTrap(e.number, location);
  }
  // A drop file that names no caller (cut short, or not a drop file at all) would have the game
  // file a player under a blank name: it is refused like a file that ends too early.
  if (Trim(d.UserName).empty()) {
    DropTellSysop(DropFileNamedText() + " names no caller");
    DoorErrorTrap(62, KindLocation(kind));
  }
}
