// DoorState: the door layer's one shared state record, visible to the door layer and the game.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Port;
class Console;

struct DoorState {
  // Identity set by the game before DoorInit.
  std::string ProgramName, ProgramVersion, ProgramShortName;
  int KeyboardTimeout = 240;
  std::string CommandLine;      // the command-line tail as given (not upper-cased)
  // The file that marks the current directory as the game's, named when DoorInit refuses to
  // start there (empty: not checked), and the game's other files. A directory that holds none of
  // them is refused before anything is written there; one that holds any is the game's, and a
  // file it lacks is the game's own error to report.
  std::string GameDirectoryFile;
  std::vector<std::string> OtherGameFiles;

  // Output and input.
  int CursorRow = 1, CursorCol = 1;
  int AnsiMode = -1, ColourMode = -1, RipMode = 0, RipDetect = 0;
  int LocalOnly = 1, LocalDisplay = -1;
  int NoCodeParse = 0, NoNewlineAfterInput = 0;
  std::string DoorKey;
  int FossilMode = 0;
  int32_t LastActivity = 0;     // clock second of the last key (shown to the game)
  int64_t LastActivityMs = 0;   // the same on the monotonic clock: what the checks measure
  int CallerEscape = 0;         // where the caller's bytes stand in an escape sequence
  std::string CrLf = "\r\n", Esc = "\x1b", Blank = " ";

  // Session control.
  int DoorStartMinute = 0, DoorMinutes = 0, TimeAdjust = 0, TimeLeft = 0;
  int64_t DoorStartMs = 0;      // monotonic start of the door
  int Irq = 0, FossilResult = 0, StatusLineOff = 0;
  int HelpShown = 0, ChatActive = 0;
  bool LocalSession = false;    // the command line asked for local play

  // The caller, from the drop file or the local defaults.
  std::string UserName, UserFirstName, UserLastName;
  std::string BaudRate, DteRate;
  int ComPort = 0, NodeNumber = 1;
  // DOOR32.SYS lines 1 and 2: the host's comm type (0 local, 1 serial, 2 telnet) and its handle
  // (-1 when the line is no descriptor number); they only choose the channel.
  int CommType = 0;
  int64_t CommHandle = -1;
  int32_t SecurityLevel = 0;
  int TimeAllowed = 0, MinutesUsed = 0;
  std::string LogonTime;
  int LogonMinute = 0;
  std::string LastCallDate;
  int TimesOn = 0;
  int32_t Uploads = 0, Downloads = 0;
  int PageLength = 24, UserRecord = 0;
  int PrinterOn = 0, PageBell = 0, CallerAlarm = 0;
  std::string SysopNextFlag = " ";
  int ErrorCorrected = 0;
  std::string GraphicsText, ExpirationDate, UsersFilePath;
  int UsersSysVersion = 0;
  int32_t KBytesAllowed = 0;

  // Door configuration file.
  std::string DropFilePath;     // as read (upper-cased, placeholders replaced)
  std::string DropFileActual;   // the file actually opened, under its own spelling
  std::string BbsName, SysopFirstName, SysopLastName, SysopName;
  int DropKind = 0;             // 1-10 as the drop-file readers number them; 0 = none read
  std::string DropFileNamed;    // the drop file as the sysop wrote it (placeholders replaced)
  std::string DropFileNamedIn;  // the configuration file that named it; empty: the command line

  // What the drop-file readers keep for the write-back (owned by the drop-file code).
  std::vector<std::string> KeptLines;   // text kinds: every line as read (trimmed)
  int KeptLastText = 0;                 // DOOR.SYS: the last line that held text as read (0: none)
  std::string KeptRecord;               // PCBOARD.SYS / USERS.SYS record bytes
  std::vector<std::string> KeptPcbDat;  // PCBOARD.DAT lines 1-119
  std::string KeptUserRecord;           // the 400-byte PCBoard user record
  std::string KeptUsersSys;             // USERS.SYS bytes
  std::string PcbDatPath, UserFileActual;
  std::string PcbSysActual;              // USERS.SYS kind: the PCBOARD.SYS beside it
  int UserTimeField = 0;                 // USERS.SYS offset 220, written back with TimeAdjust

  // Devices: the caller's channel and the local console (either may be absent).
  Port* port = nullptr;
  Console* console = nullptr;
  bool SysopConsole = false;    // a local screen exists that is not the caller's channel
  bool CallerOnStdio = false;   // BBS play with the caller on standard input/output
  bool CallerToldCannotStart = false;  // the plain "cannot start" line has gone to stdout
  // The caller's line as the sysop's log sees it (sysop_log.h): the descriptors and the device
  // that carry the caller. Standard input and output until start-up knows the channel.
  std::vector<int> CallerLineFds = {0, 1};
  std::string CallerLineDevice;
};

// The one door state of this process.
DoorState& Door();
// Puts the door state back to its defaults and clears the session-end hook (tests).
void DoorResetState();

// The game's session-end hook: DoorExit and DoorErrorTrap call it first, at most once per
// session; it saves the loaded player offline. An error inside it is logged, never recursed into.
void DoorSetSessionEndHook(std::function<void()> hook);
void DoorRunSessionEndHook();
// Lets the hook run once more (tests, and a new session in the same process).
void DoorRearmSessionEndHook();
// True once the hook has run in this session.
bool DoorSessionEndHookRan();
