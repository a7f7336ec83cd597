// The drop-file readers and write-backs as pure functions on text and bytes, shared by the
// file-level operations in dropfile.h and by the tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_state.h"

// Drop-file kinds (DropKind); kNone is no kind at all.
namespace dropkind {
constexpr int kPcboardSys = 1, kUsersSys = 2, kDoorSys = 3, kCallInfo = 4, kDoor32 = 5,
              kDorInfo = 6, kSfDoors = 7, kUserInfo = 8, kGtUser = 9, kTriBbs = 10, kNone = 0;
}  // namespace dropkind

// Location numbers reported by the error trap for each reader and for the write-back.
namespace droploc {
constexpr int kConfig = 10, kCallInfo = 20, kDoorSys = 30, kDoor32 = 32, kDorInfo = 40,
              kGtUser = 45, kPcboardSys = 50, kUsersSys = 60, kTriBbs = 73, kUserInfo = 75,
              kSfDoors = 120, kWriteBack = 90;
}  // namespace droploc

// ---- Door configuration file ----
using EnvLookup = std::function<std::string(const std::string&)>;
// Replaces the first occurrence of %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID%, in that order,
// by the variable's value (empty when unset).
std::string ReplacePlaceholders(std::string line, const EnvLookup& env);
// The kind chosen from the tail of an upper-cased drop-file path; dropkind::kNone when none.
int ChooseDropKind(std::string_view upper_path);
// The kind whose file name the last component of an upper-cased path is exactly (DORINFOx.DEF
// with any one character for x); dropkind::kNone otherwise. A word of the command line is taken
// for a drop file only by this stricter rule, so "dorinfo1.cfg" stays a configuration file.
int DropKindOfName(std::string_view upper_path);
// Fills DropFilePath, BbsName, the sysop names and (for GTUSER.BBS) ComPort and NodeNumber from
// the configuration file's text; returns the kind. Throws RuntimeError 62 for fewer than 4 lines.
int ParseDoorConfig(std::string_view text, const EnvLookup& env, DoorState& d);

// ---- Text drop files ----
// Splits a text drop file into exactly `count` lines (missing ones empty, extra ones dropped),
// each trimmed of blanks when `trim`. Lines end in CR LF or LF; a ^Z ends the file. A line longer
// than kMaxDropLine characters or holding control characters throws RuntimeError 57 at
// `location`.
constexpr size_t kMaxDropLine = 1024;
constexpr int64_t kMaxDropFile = 64 * 1024;
std::vector<std::string> DropLines(std::string_view text, int count, bool trim, int location);
// The same without trimming or padding: the lines the file has, at most `count`.
std::vector<std::string> DropLinesAsRead(std::string_view text, int count, int location);

// The readers of the text kinds: they fill the caller fields and KeptLines.
void ParseCallInfo(std::string_view text, DoorState& d);
void ParseDoorSys(std::string_view text, DoorState& d);
void ParseUserInfo(std::string_view text, DoorState& d);   // after ParseDoorSys
void ParseDorInfo(std::string_view text, std::string_view upper_path, DoorState& d);
void ParseSfDoors(std::string_view text, DoorState& d);
void ParseTriBbs(std::string_view text, DoorState& d);
void ParseGtUser(std::string_view text, DoorState& d);
// DOOR32.SYS: 11 trimmed lines; nothing is written back.
void ParseDoor32(std::string_view text, DoorState& d);

// The write-backs of the text kinds: the whole new file, CR LF after each line.
std::string BuildCallInfo(const DoorState& d);
std::string BuildDoorSys(const DoorState& d);
std::string BuildDorInfo(const DoorState& d);
std::string BuildSfDoors(const DoorState& d);
std::string BuildTriBbs(const DoorState& d);
std::string BuildUserInfo(const DoorState& d);

// ---- PCBoard files ----
constexpr int kPcbSysSize = 128, kUserRecordSize = 400, kUsersSysShort = 258,
              kUsersSysLong = 285, kUsersSysMinimum = 224;
// PCBOARD.SYS record (at least 128 bytes); `kind` 2 skips the minutes used and the name.
void ParsePcboardSys(std::string_view rec, int kind, DoorState& d);
// PCBOARD.DAT lines 1-119 (throws RuntimeError 62 for fewer lines).
void ParsePcboardDat(std::string_view text, int location, DoorState& d);
// The 400-byte user record; kind 2 takes only the dates.
void ParseUserRecord(std::string_view rec, int kind, DoorState& d);
// USERS.SYS record as far as the file goes (at least kUsersSysMinimum bytes).
void ParseUsersSys(std::string_view rec, DoorState& d);

// The kept records with the written fields put in.
std::string PatchUserRecord(const DoorState& d);
std::string PatchPcboardSys(const DoorState& d);
std::string PatchUsersSys(const DoorState& d);
// Day number of a YYMMDD text, years taken as 19yy, 1 January 1900 being day 1.
int ExpirationDayNumber(std::string_view yymmdd);

// ---- Shared helpers ----
// Number of a text by the usual decimal conversion, rounded to a whole number. The kept numbers of
// a text drop file and its 32-bit caller fields are taken in the 32-bit range, so a count a host
// wrote above 32767 goes back as it was; a value beyond that range throws RuntimeError 6
// (overflow) at `location`.
int32_t DropInt32(std::string_view text, int location);
// The same for the caller fields that are 16-bit (node, port, minutes, times on, page length,
// user record): a value beyond -32768..32767 is error 6 at `location`.
int16_t DropInt16(std::string_view text, int location);
// "HH:MM" of the current clock, and today as "MM-DD-YY".
std::string DropClockHHMM();
std::string DropTodayMMDDYY();
// Hours * 60 + minutes, taking the first two and the last two characters as numbers.
int MinuteFromLogonTime(std::string_view hhmm);
// "Y" when `flag` equals `yes`, else "N".
std::string YesNo(int flag, int yes);
// Plain decimal, and the same with a leading blank for 0 or more.
std::string Plain(int64_t v);
std::string Blanked(int64_t v);
// Bytes of a fixed-width field with NULs as blanks, trimmed.
std::string FieldTextNul(std::string_view rec, size_t off, size_t width);
int16_t GetI16(std::string_view rec, size_t off);
void PutI16(std::string& rec, size_t off, int64_t v);  // held to -32768..65535, low 16 bits
void PutText(std::string& rec, size_t off, size_t width, std::string_view text);  // blank-padded
// The last `n` characters of `s` (all of it when shorter).
std::string Tail(std::string_view s, size_t n);

// ---- Opening the files and the failure paths (dropfile_open.cc) ----
// Reads the text drop file named by DropFilePath (found without regard to case) and sets
// DropFileActual. A missing file shows "Error reading System File!!" and goes to the error trap
// with error 53 at `location`; an oversized one is error 57 there.
std::string ReadDropText(int location);
// Resolves a path named by the BBS (upper-cased, '\' or '/' separators) to the file on disk.
std::string ResolveDropPath(std::string_view path);
// Ends the program before the caller's port is opened, without a write-back (status 1).
[[noreturn]] void DropEnd();
// Bell on both sides.
void DropBell();
// With no sysop screen, one line for the sysop's log naming what the start-up could not use and
// the directory the door runs in (sysop_log.h); the KELVANE.ERR line, where there is one, stays.
void DropTellSysop(std::string_view why);
// The drop file being read as the sysop named it: "the drop file /sbbs/node1/door32.sys (named in
// node1.cfg)"; a file read beside it (USERINFO.DAT's DOOR.SYS) is named by the path looked for.
std::string DropFileNamedText();

// ---- The file-level readers, one per kind (each reads DropFilePath) ----
void ReadCallInfoFile();
void ReadDoorSysFile();
void ReadUserInfoFile();
void ReadDorInfoFile();
void ReadSfDoorsFile();
void ReadTriBbsFile();
void ReadGtUserFile();
void ReadDoor32File();
void ReadPcboardFiles(int kind);   // kinds 1 and 2

// CALLINFO.BBS line 2 as written back.
std::string BuildCallInfoSpeed(const DoorState& d);
