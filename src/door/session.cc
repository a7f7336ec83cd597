// Session control: start-up, the caller's clock, inactivity and time limits, carrier loss, the
// run-time error trap with KELVANE.ERR, and the exit that hands the caller back to the BBS.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "data/values.h"
#include "door/door.h"
#include "door/dropfile.h"
#include "door/session_internal.h"
#include "door/sysop_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/lock.h"
#include "platform/lost_directory.h"
#include "platform/port.h"
#include "platform/port_inherited.h"
#include "platform/runtime_error.h"

namespace {

constexpr int kFossilAnswer = 6484;  // what a FOSSIL driver answers on a successful open

// Devices DoorInit made itself because the program's main() left them unset.
std::unique_ptr<Port> owned_port;
std::unique_ptr<Console> owned_console;

// Guards against an end of the session raised while the session is already ending: the inner
// end skips what the outer one has done or is doing.
bool exit_running = false;
bool written_back = false;
bool trap_running = false;

class Running {
 public:
  explicit Running(bool& flag) : flag_(flag), outer_(!flag) { flag = true; }
  ~Running() {
    if (outer_) flag_ = false;
  }
  bool nested() const { return !outer_; }
 private:
  bool& flag_;
  bool outer_;
};

struct ErrorName {
  int number;
  const char* text;
};
constexpr ErrorName kErrorTexts[] = {
    {1, "NEXT without FOR"},      {2, "Syntax Error"},          {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},           {5, "Illegal Function Call"}, {6, "Overflow"},
    {7, "Out of Memory"},         {9, "Subscript out of range"}, {10, "Duplicate Definition"},
    {11, "Division by Zero"},     {13, "Type Mismatch"},        {14, "Out of String Space"},
    {24, "Device Timeout"},       {26, "FOR without NEXT"},     {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},   {50, "FIELD overflow"},       {52, "Bad File Number"},
    {53, "File not found"},       {54, "Bad File Mode"},        {55, "File already OPEN"},
    {57, "Device I/O Error"},     {58, "File Already Exists"},  {61, "Disk Full"},
    {62, "Input Past End"},       {63, "Bad record number"},    {64, "Bad file name"},
    {68, "Device unavailable"},   {70, "Permission denied"},    {75, "Path/File access error"},
    {76, "Path not found"},
};

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// True when `word` is one of the blank-separated words of `text` (so a path under /usr/local
// does not ask for local play).
bool HasWord(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  std::string w;
  while (in >> w)
    if (w == word) return true;
  return false;
}

// The number of blanks that centres `measure` (cut to 78 characters) on an 80-column line,
// a half rounding to the even neighbour.
int FarewellIndent(const std::string& measure) {
  const int len = static_cast<int>(measure.substr(0, 78).size());
  return static_cast<int>(std::nearbyint((80 - len) / 2.0));
}

void ApplySwitches(DoorState& d) {
  const std::string cmd = Upper(d.CommandLine);
  if (cmd.find_first_of("/*") != std::string::npos) {
    if (cmd.find("%IRQ%") != std::string::npos) {
      const char* irq = std::getenv("IRQ");
      d.Irq = static_cast<int>(Val(irq ? irq : ""));
    } else {
      const size_t slash = cmd.find('/');
      d.Irq = static_cast<int>(Val(slash == std::string::npos ? cmd.substr(0, 2)
                                                              : cmd.substr(slash + 1, 2)));
    }
  }
  // A word of its own, as LOCAL is: a path such as /srv/bbs/fdoors/node1.cfg selects nothing.
  if (HasWord(cmd, "/FD")) d.FossilMode = 1;
}

void SetLocalDefaults(DoorState& d) {
  const WallTime now = GetClock().Now();
  d.UserName = d.UserFirstName = "SysOp";
  d.TimeAllowed = 999;
  d.TimesOn = 1;
  d.BbsName = "Local";
  d.ComPort = 1;
  d.LocalOnly = 1;
  d.NodeNumber = 1;
  d.LocalDisplay = -1;
  d.LogonTime = TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
  d.LogonMinute = now.hour * 60 + now.minute;
  d.LastCallDate = TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.year % 100);
  d.BaudRate = d.DteRate = "LOCAL";
  d.AnsiMode = -1;
  d.ColourMode = -1;
}

// The local screen: the one main() gave, or a terminal when stdin/stdout is one that is not the
// caller's channel, or a headless model when there is no local screen.
void EnsureConsole(DoorState& d, bool terminalAllowed) {
  if (d.console) {
    if (d.LocalSession) d.SysopConsole = true;
    return;
  }
  if (terminalAllowed && isatty(0) && isatty(1)) {
    owned_console = MakeTerminalConsole(0, 1);
    d.SysopConsole = true;
  } else if (d.LocalSession) {
    // Local play is played at this terminal: without one nobody could log on or see a thing.
    std::fputs("Brindlox: local play needs a terminal (standard input and output are not one).\n",
               stderr);
    throw SessionEnd{1};
  } else {
    owned_console = std::make_unique<HeadlessConsole>();
    d.SysopConsole = d.LocalSession;
  }
  d.console = owned_console.get();
}

// Opens the caller's channel; a FOSSIL session gets the driver's answer word.
void OpenCallerPort(DoorState& d) {
  const bool opened = d.port && (d.port->IsOpen() || d.port->Open());
  if (d.FossilMode == 1) {
    d.FossilResult = opened ? kFossilAnswer : 0;
    if (!opened) {
      DoorCls(0);
      DoorPrint("Fossil driver not initialized!",
                {.fg = kLightRed, .blink = true, .row = 10, .centre = true});
      DoorDelay(5);
    }
    return;
  }
  // A caller that cannot be reached is a device error, logged like any other.
  if (!opened) DoorErrorTrap(68, 0);
}

void LocalBell() {
  DoorState& d = Door();
  if (d.console && d.SysopConsole && d.LocalDisplay == -1) d.console->Write("\a");
}

// The caller gets the bell through DoorPrint's bell flag, the local screen its own.
void Bell() {
  DoorPrint("", {.beep = true});
  LocalBell();
}

// Hands the channel and the terminals back: the port's Close restores the caller's tty, the
// destruction of a console DoorInit made restores the local one.
void ReleaseDevices() {
  DoorState& d = Door();
  DoorFlushOutput();
  if (d.port && d.port->IsOpen()) d.port->Close();
  if (owned_port && d.port == owned_port.get()) {
    d.port = nullptr;
    owned_port.reset();
  }
  if (owned_console && d.console == owned_console.get()) {
    // The terminal goes back to the shell without the status bar left on its last rows.
    DoorStatusLineErase();
    d.console = nullptr;
    d.SysopConsole = false;
    owned_console.reset();
  }
}

void Farewell() {
  DoorState& d = Door();
  const bool ansi = d.AnsiMode == -1;
  DoorNewLine(1);
  const std::string thanks = "Thank you for using ^" + d.ProgramName + "^";
  if (ansi) {
    DoorPrint(thanks, {.fg = kYellow, .newline = true, .centre = true, .colourCodes = true});
  } else {
    const int n = FarewellIndent("Thank you for using " + d.ProgramName);
    DoorPrint(std::string(n, ' ') + thanks, {.fg = kYellow, .newline = true, .colourCodes = true});
  }
  DoorNewLine(1);
  const std::string wait = "Please wait while |" + Trim(d.BbsName) + "| reloads.";
  if (ansi) {
    DoorPrint(wait, {.fg = kLightCyan, .newline = true, .centre = true, .colourCodes = true});
  } else {
    const int n = FarewellIndent("Please wait while " + d.BbsName + " RELOADS.");
    DoorPrint(std::string(n, ' ') + wait, {.fg = kLightCyan, .colourCodes = true});
  }
  DoorPrint(" ", {.newline = true});
}

void WriteBack() {
  if (written_back) return;
  written_back = true;
  if (DoorWriteBack()) return;
  Bell();
  DoorCls(0);
  DoorDrawErrorBanner();
  DoorPrint("Error writing System File!!", {.row = 20, .col = 20});
  DoorDelay(4);
}

// The line in KELVANE.ERR; false when it could not be written there.
bool AppendErrorLog(int number, int location) {
  const std::string line = "Kelvane: ERROR # " + PrintForm(number) + " in Line" +
                           PrintForm(location) + " ON " + TodayText() + " AT " + TimeText() +
                           "\r\n";
  // Under its lock, so a line cut back on a full disk never takes another node's with it; a
  // lock that cannot be had (none is taken on a lost game directory) does not stop the line.
  std::optional<GameLock> lock;
  try {
    lock.emplace(LockId::kErrorLog);
  } catch (...) {
  }
  try {
    // One of the last writes a lost game directory lets through.
    const LastWriteAttempt attempt(LastWrite::kErrorLog);
    // A new log is KELVANE.ERR, as the sysop looks for it; an existing one under any spelling.
    AppendToFile("KELVANE.ERR", line, nullptr, /*lower_new=*/false);
    return true;
  } catch (...) {
    // A log that cannot be written (a full disk) must not keep the session from ending, nor
    // start a second error end.
    return false;
  }
}

void ShowError(int number, int location) {
  DoorState& d = Door();
  if (location >= 10 && location <= 70 && location % 10 == 0) {
    d.LocalOnly = 1;
    d.LocalDisplay = -1;
  }
  DoorCls(0);
  Bell();
  DoorDrawErrorBanner();
  DoorPrint(DoorErrorText(number), {.fg = kLightRed, .blink = true, .row = 20, .col = 20});
  DoorPrint("  Aborting.......");
  DoorTellCallerCannotStart();
  DoorDelay(2);
}

bool HoldsAGameFile(const DoorState& d) {
  if (FileExists(d.GameDirectoryFile)) return true;
  for (const std::string& name : d.OtherGameFiles)
    if (FileExists(name)) return true;
  return false;
}

// Started in a directory that holds no game (a host's default working directory is often its
// own): refused before anything is written there, with the directory and the missing file named.
[[noreturn]] void RefuseOutsideAGame() {
  DoorState& d = Door();
  std::error_code ec;
  const std::string dir = std::filesystem::current_path(ec).string();
  const std::string name = d.ProgramName.empty() ? "Brindlox" : d.ProgramName;
  const std::string lines[] = {
      name + " cannot start: this directory holds no game.",
      "Directory: " + dir,
      "Missing:   " + d.GameDirectoryFile + " (start the door in its game directory)",
  };
  Bell();
  DoorNewLine(1);
  for (const std::string& line : lines) DoorPrint(line, {.fg = kWhite, .newline = true});
  if (!d.SysopConsole)
    LogStartRefusalForSysop("it holds no game (" + d.GameDirectoryFile + " is missing)");
  DoorTellCallerCannotStart();
  DoorDelay(3);
  DoorRunSessionEndHook();
  ReleaseDevices();
  throw SessionEnd{1};
}

// Tells the sysop's log what carries the caller, so a line meant for the sysop never reaches the
// caller's screen through a standard error that is the caller's line too.
void NoteCallerLine(const PortChoice& choice) {
  switch (choice.kind) {
    case PortChoice::Kind::kStdio: SetCallerLineForSysopLog({STDIN_FILENO, STDOUT_FILENO}); break;
    case PortChoice::Kind::kDescriptor: SetCallerLineForSysopLog({choice.fd}); break;
    case PortChoice::Kind::kDevice: SetCallerLineForSysopLog({}, choice.device); break;
    case PortChoice::Kind::kNone:
    case PortChoice::Kind::kMemory: SetCallerLineForSysopLog({}); break;
  }
}

std::string MinutesText(int seconds) {
  // Whole minutes with the text form's leading blank, then the hundredths of a minute.
  return "Keyboard timeout after" + NumText(static_cast<double>(seconds / 60)) + "." +
         std::to_string(seconds % 60 * 100 / 60) + " minutes . . .";
}

}  // namespace

std::string DoorErrorText(int errorNumber) {
  for (const ErrorName& e : kErrorTexts)
    if (e.number == errorNumber) return e.text;
  return "Undefined error";
}

int32_t DoorSecondsNow() { return SecondsSinceMidnight(); }

void DoorTellCallerCannotStart() {
  DoorState& d = Door();
  if (!d.CallerOnStdio || d.SysopConsole || d.CallerToldCannotStart) return;
  if (d.port != nullptr && d.port->IsOpen()) return;  // the caller sees the door's own screens
  d.CallerToldCannotStart = true;
  static const char kLine[] = "Sorry, the game cannot start right now. The sysop has been told.\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kLine, sizeof kLine - 1);
  (void)ignored;
}

void DoorDrawErrorBanner() {
  static const char kWord[] = "ERROR!";
  const bool ansi = Door().AnsiMode == -1;
  for (int r = 0; r < 8; ++r) {
    std::string line(48, ' ');
    for (int i = 0; i < 6; ++i) {
      const uint8_t bits = BannerGlyph(kWord[i])[r];
      for (int b = 0; b < 8; ++b)
        if (bits & (0x80 >> b)) line[i * 8 + b] = '#';
    }
    if (!ansi) {
      // A plain caller has no cursor positioning: the rows go out as lines of text.
      DoorPrint(std::string(19, ' ') + line,
                {.bg = kRed, .blink = true, .row = 8 + r, .col = 1, .newline = true});
      continue;
    }
    // Only the set dots are written, run by run, in blinking bright white on red (207).
    for (size_t c = 0; c < line.size();) {
      if (line[c] != '#') {
        ++c;
        continue;
      }
      size_t end = line.find(' ', c);
      if (end == std::string::npos) end = line.size();
      DoorPrint(line.substr(c, end - c),
                {.bg = kRed, .blink = true, .row = 8 + r, .col = 20 + static_cast<int>(c)});
      c = end;
    }
  }
}

void DoorInit() {
  DoorState& d = Door();
  // What the host handed over is noted before the door opens anything of its own, so a file
  // opened later cannot pass for the socket a DOOR32.SYS names.
  NoteStartDescriptors();
  // Step 1, the DOS version check, has nothing to refuse here: every Linux passes it.
  d.TimeAdjust = 0;
  d.CrLf = "\r\n";
  d.Esc = "\x1b";
  d.Blank = " ";
  d.DoorStartMinute = MinuteOfDay();
  d.DoorStartMs = GetClock().MonotonicMs();
  d.LastActivity = DoorSecondsNow();
  d.LastActivityMs = d.DoorStartMs;
  d.CursorRow = d.CursorCol = 1;
  ApplySwitches(d);

  d.LocalSession = HasWord(Upper(d.CommandLine), "LOCAL");
  // A hang-up ends the session through the door's own exit, so the player is saved; in local
  // play that is the sysop's terminal going away. A host that stops the door (SIGTERM, SIGINT,
  // SIGQUIT) gets the same end. Both are in place before anything else is opened or read: until
  // the door takes the caller's line into raw mode, noise on it raises keyboard signals, which
  // in BBS play are the caller's line talking and end nothing.
  InstallHangupSignal();
  InstallStopSignals(/*callerLineNoise=*/!d.LocalSession);
  DoorInstallGuards();
  // In BBS play the caller's channel is chosen before anything is shown, since a terminal on
  // stdin/stdout that carries the caller must not also become the local screen.
  PortChoice choice;
  bool portFromEnvironment = false;
  if (!d.LocalSession && !d.port) {
    choice = PortChoiceFromEnvironment();
    portFromEnvironment = true;
    // A setting the door does not understand ends the session with a device error; the sysop
    // is told which setting it was.
    if (!choice.error.empty()) LogForSysop("Brindlox: " + choice.error);
    else NoteCallerLine(choice);
  }
  // In local play the terminal is the sysop's own.
  if (d.LocalSession) SetCallerLineForSysopLog({});
  const bool callerOnStdio = portFromEnvironment && choice.kind == PortChoice::Kind::kStdio;
  EnsureConsole(d, d.LocalSession || (portFromEnvironment && !callerOnStdio));
  if (callerOnStdio) d.SysopConsole = false;
  d.CallerOnStdio = callerOnStdio;
  // Before the drop file's channel is logged or anything else is written here.
  if (!d.GameDirectoryFile.empty() && !HoldsAGameFile(d)) RefuseOutsideAGame();

  if (d.LocalSession) {
    SetLocalDefaults(d);
  } else {
    DoorReadConfig();
    if (portFromEnvironment) {
      // The caller's character set is the sysop's setting whichever channel the drop file means.
      const CallerCharset charset = choice.charset;
      choice = DoorDropFileChannel(choice, PortSetInEnvironment());
      choice.charset = charset;
      d.CallerOnStdio = choice.kind == PortChoice::Kind::kStdio;
      NoteCallerLine(choice);
    }
    if (portFromEnvironment && choice.kind != PortChoice::Kind::kNone) {
      owned_port = MakePort(choice);
      d.port = owned_port.get();
    }
  }
  // BRINDLOX_PORT=none: nobody on a line, the session is played on the local screen alone.
  const bool noCaller =
      portFromEnvironment && choice.kind == PortChoice::Kind::kNone && choice.error.empty();

  SetLockHolderName("node " + std::to_string(d.NodeNumber));
  // Completion of the caller fields.
  if (d.UserFirstName.empty()) {
    const size_t blank = d.UserName.find(' ');
    if (blank != std::string::npos) d.UserFirstName = d.UserName.substr(0, blank);
  }
  d.LocalOnly = d.BaudRate == "LOCAL" ? 1 : 0;
  // The channel, not the drop file, decides that a caller is there: hosts write a local port
  // (COM0) for telnet callers, who still get every byte. The drop file's values stay as read.
  if (!d.LocalSession && d.port) d.LocalOnly = 0;
  if (noCaller) d.LocalOnly = 1;

  // The local work area is rows 1-23: the status bar's rows never scroll.
  if (d.SysopConsole) DoorWorkArea(false);
  DoorStatusLine();
  if (d.console) {
    d.CursorRow = std::clamp(d.console->Model().CursorRow(), 1, 23);
    d.CursorCol = std::clamp(d.console->Model().CursorCol(), 1, 80);
  }
  if (d.LocalSession || noCaller) return;
  OpenCallerPort(d);
}

void DoorUpdateTime() {
  DoorState& d = Door();
  int now = MinuteOfDay();
  if (d.DoorStartMinute > now) now += 1440;  // midnight has passed
  d.DoorMinutes = now - d.DoorStartMinute;
  d.MinutesUsed = now - d.LogonMinute;
  if (d.MinutesUsed < 0) d.MinutesUsed += 1440;
  d.TimeLeft = d.TimeAllowed - d.TimeAdjust - d.DoorMinutes;
  if (d.TimeLeft < 1) d.TimeLeft = 0;
}

void DoorSignalCheck() {
  if (!HangupSignalled()) return;
  if (Door().LocalSession) DoorExit("N");
  DoorCarrierLost();
}

void DoorTimeCheck(int32_t& lastActivity) {
  DoorState& d = Door();
  // A hang-up or stop signal ends the session at the next poll, whatever the channel says.
  DoorSignalCheck();
  if (lastActivity < 1) lastActivity = DoorSecondsNow();
  // Inactivity runs on the monotonic clock, so midnight neither hides nor fakes it.
  const int64_t nowMs = GetClock().MonotonicMs();
  if (d.LastActivityMs <= 0) d.LastActivityMs = nowMs;
  const int64_t idle = (nowMs - d.LastActivityMs) / 1000;
  if (d.KeyboardTimeout < 60) d.KeyboardTimeout = 300;

  if (idle > d.KeyboardTimeout) {
    DoorNewLine(2);
    DoorPrint(MinutesText(d.KeyboardTimeout),
              {.fg = kLightRed, .beep = true, .newline = true, .centre = true});
    DoorDelay(3);
    DoorExit("Y");
  }
  if (d.TimeLeft < 2) {
    DoorNewLine(1);
    DoorPrint("Sorry, but your time has expired!",
              {.fg = kLightRed, .beep = true, .newline = true, .centre = true});
    DoorExit("Y");
  }
  if (d.console && d.SysopConsole && d.LocalDisplay == -1)
    d.console->SetCursor(d.CursorRow, d.CursorCol);

  // The port refresh only re-checks the carrier: closing a serial device, a socket or the
  // caller's stdio would hang up the very caller it is meant to keep.
  const bool inWindow = (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
  if (inWindow && (d.BaudRate != "LOCAL" || d.LocalOnly == 0) && d.port && d.port->IsOpen()) {
    if (d.port->CarrierLost()) DoorCarrierLost();
    d.LocalOnly = 0;
  }
}

void DoorCarrierLost() {
  DoorState& d = Door();
  if (d.LocalDisplay == -1) {
    // The message is the sysop's: nothing more goes to a caller who is gone. LocalOnly comes
    // back before the exit, since the write-back tells the BBS whether the session was local.
    const int localOnly = d.LocalOnly;
    d.LocalOnly = 1;
    DoorCls(0);
    DoorPrint("Carrier lost ...", {.fg = kLightRed, .row = 10, .col = 20});
    DoorPrint(" Loading " + d.BbsName, {.fg = kLightCyan});
    d.LocalOnly = localOnly;
  }
  DoorExit("N");
}

void DoorExit(std::string_view mode) {
  DoorRunSessionEndHook();
  DoorState& d = Door();
  const Running running(exit_running);
  const bool nested = running.nested();
  if (!nested) written_back = false;
  if (d.LocalSession) {
    if (!nested) {
      DoorNewLine(1);
      DoorPrint("Returning you to DOS", {.fg = kWhite, .newline = true});
    }
  } else {
    if (!nested && Upper(mode) == "Y") Farewell();
    WriteBack();
  }
  DoorSyncPoint();
  ReleaseDevices();
  throw SessionEnd{0};
}

void DoorErrorTrap(int errorNumber, int location) {
  DoorRunSessionEndHook();
  const Running running(trap_running);
  if (!running.nested()) {
    try {
      ShowError(errorNumber, location);
    } catch (...) {
      // A screen or channel that fails while the error is shown must not hide the error.
    }
  }
  const bool logged = AppendErrorLog(errorNumber, location);
  try {
    DoorSyncPoint();
  } catch (...) {
    // The error being logged is the one to report; a failed sync cannot be helped here.
  }
  // With the caller on standard input/output and the error raised before the channel was open,
  // the banner went to a local screen nobody sees: whoever started the door gets one plain line.
  DoorState& d = Door();
  const bool seen = d.SysopConsole || (d.LocalOnly == 0 && d.port && d.port->IsOpen());
  try {
    ReleaseDevices();
  } catch (...) {
  }
  const std::string name = d.ProgramName.empty() ? "Brindlox" : d.ProgramName;
  const std::string what = name + ": ERROR # " + std::to_string(errorNumber) + " in Line " +
                           std::to_string(location) + ": " + DoorErrorText(errorNumber);
  // Whoever started the door learns of an error it could not see; the sysop's log gets the
  // line KELVANE.ERR could not take.
  if (!logged) LogForSysop(what + " (KELVANE.ERR could not be written)");
  else if (!seen) LogForSysop(what + " (logged in KELVANE.ERR)");
  throw SessionEnd{1};
}
