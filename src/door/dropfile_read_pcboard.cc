// Readers of the PCBoard kinds: PCBOARD.SYS (128-byte record), USERS.SYS (258- or 285-byte
// record), the BBS's PCBOARD.DAT and the caller's 400-byte record in the user file.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "data/values.h"
#include "door/door.h"
#include "door/dropfile_parse.h"
#include "door/session_internal.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

// Fills DoorState from fixed-offset binary records and one text file, each step finding the next.
// PCBOARD.SYS gives the caller's record number, PCBOARD.DAT gives the path of the user file, and
// the two together select the caller's record there. For the USERS.SYS kind that file is read last
// and supplies the fields the earlier parsers leave out for it. The parsers also keep raw copies
// of what they read, and the actual paths stay in DoorState, because the write-back at the end of
// the session goes to the same files.
int MinusOne(std::string_view rec, size_t off) { return rec.substr(off, 2) == "-1" ? -1 : 0; }

// An offset past the end reads as 0, so a short record is accepted; the cast keeps bytes 128-255
// positive.
unsigned ByteAt(std::string_view rec, size_t off) {
  return off < rec.size() ? static_cast<uint8_t>(rec[off]) : 0;
}

// The raw bytes of a field, NULs read as blanks, not trimmed.
std::string RawText(std::string_view rec, size_t off, size_t width) {
  // The offset is tested first because substr throws when it lies beyond the end. The resize then
  // pads a cut-off field to its full width, which lets callers slice it by position.
  std::string s(off < rec.size() ? rec.substr(off, width) : std::string_view());
  s.resize(width, ' ');
  std::replace(s.begin(), s.end(), '\0', ' ');
  return s;
}

[[noreturn]] void PcboardSysUnreadable(const std::string& what) {
  DropTellSysop(what);
  DropBell();
  DoorPrint("Error reading PCBOARD.SYS", {.fg = kWhite, .newline = true});
  DoorTellCallerCannotStart();
  DoorDelay(4);
  DropEnd();
}

// PCBOARD.SYS of `path`: its first 128 bytes (hosts may write a longer file).
std::string ReadPcboardSysRecord(const std::string& actual) {
  const std::string what =
      "the PCBOARD.SYS beside " + DropFileNamedText() + " is missing or shorter than 128 bytes";
  const int64_t length = FileLength(actual);
  if (length < kPcbSysSize) PcboardSysUnreadable(what);
  std::optional<std::string> bytes = ReadWholeFile(actual);
  // The size is tested again on the bytes really read, since the file can change after its length
  // was taken.
  if (!bytes || bytes->size() < static_cast<size_t>(kPcbSysSize)) PcboardSysUnreadable(what);
  return bytes->substr(0, kPcbSysSize);
}

// The trailing separator stays, so a file name can be appended directly; a bare name gives an
// empty text, meaning the current directory.
std::string Directory(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A non-empty PCBDAT in the environment wins. Otherwise the PCBOARD.SYS kind swaps the last three
// characters, so /bbs/PCBOARD.SYS gives /bbs/PCBOARD.DAT, and the other kind looks beside its drop
// file.
std::string PcbDatPath(const DoorState& d, int kind) {
  if (const char* env = std::getenv("PCBDAT"); env && *env) return env;
  if (kind == dropkind::kPcboardSys)
    return d.DropFilePath.substr(0, d.DropFilePath.size() - 3) + "DAT";
  return Directory(d.DropFilePath) + "PCBOARD.DAT";
}

void ReadPcboardDat(DoorState& d, int kind, int loc) {
  d.PcbDatPath = ResolveDropPath(PcbDatPath(d, kind));
  std::optional<std::string> text;
  // A file above the size limit is left unread and ends in the same error 53 as a missing one.
  if (FileLength(d.PcbDatPath) <= kMaxDropFile) text = ReadWholeFile(d.PcbDatPath);
  if (!text) throw RuntimeError(53, loc, "PCBOARD.DAT " + d.PcbDatPath + " not found");
  ParsePcboardDat(*text, loc, d);
}

// The caller's record of the user file; a record the file does not hold is refused.
void ReadUserFileRecord(DoorState& d, int kind, int loc) {
  d.UserFileActual = ResolveDropPath(d.UsersFilePath);
  if (!FileExists(d.UserFileActual))
    throw RuntimeError(53, loc, "user file " + d.UserFileActual + " not found");
  RecordFile users;
  users.Open(d.UserFileActual, kUserRecordSize, false);
  // Records count from 1, so the number may equal Count(). UserRecord comes from PCBOARD.SYS and
  // must be parsed before this.
  if (d.UserRecord < 1 || d.UserRecord > users.Count())
    throw RuntimeError(63, loc, "user record beyond the user file " + d.UserFileActual);
  std::string rec;
  users.Read(d.UserRecord, rec);
  ParseUserRecord(rec, kind, d);
}

void ReadUsersSys(DoorState& d, const std::string& text) {
  const int version = GetI16(text, 0);
  const size_t size = version >= 1500 ? kUsersSysLong : kUsersSysShort;
  // A file shorter than its version's record is read as far as it goes.
  const std::string rec = text.substr(0, std::min(size, text.size()));
  if (rec.size() < static_cast<size_t>(kUsersSysMinimum))
    throw RuntimeError(62, droploc::kUsersSys, "USERS.SYS too short");
  ParseUsersSys(rec, d);
}

}  // namespace

// Needs the full 128 bytes, which both callers cut beforehand. The fields tested on kind are
// filled for the PCBOARD.SYS kind alone; for the other kind ParseUsersSys sets the name.
void ParsePcboardSys(std::string_view rec, int kind, DoorState& d) {
  d.LocalDisplay = MinusOne(rec, 0);
  d.PrinterOn = MinusOne(rec, 2);
  d.PageBell = MinusOne(rec, 4);
  d.CallerAlarm = MinusOne(rec, 6);
  d.SysopNextFlag = FieldTextNul(rec, 8, 1);
  d.ErrorCorrected = MinusOne(rec, 9) ? 1 : 0;
  const bool colour = ByteAt(rec, 11) == 'Y';
  d.ColourMode = colour ? -1 : 0;
  d.GraphicsText = colour ? "Y" : "N";
  d.DteRate = FieldTextNul(rec, 13, 5);
  d.BaudRate = Upper(FieldTextNul(rec, 18, 5));
  d.UserRecord = GetI16(rec, 23);
  d.UserFirstName = FieldTextNul(rec, 25, 15);
  d.LogonMinute = GetI16(rec, 52);
  if (kind == dropkind::kPcboardSys) d.MinutesUsed = GetI16(rec, 54);
  d.LogonTime = FieldTextNul(rec, 56, 5);
  d.KBytesAllowed = static_cast<int32_t>(GetI16(rec, 63)) * 1024;
  if (kind == dropkind::kPcboardSys) d.UserName = FieldTextNul(rec, 84, 25);
  d.TimeAllowed = GetI16(rec, 109);
  d.NodeNumber = static_cast<int>(ByteAt(rec, 111));
  const unsigned port = ByteAt(rec, 125);
  // The port is an ASCII digit: '2' gives 2, and any other byte gives 0.
  d.ComPort = port >= '0' && port <= '9' ? static_cast<int>(port - '0') : 0;
  d.KeptRecord = std::string(rec.substr(0, kPcbSysSize));
}

void ParsePcboardDat(std::string_view text, int location, DoorState& d) {
  std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 119) throw RuntimeError(62, location, "PCBOARD.DAT too short");
  lines.resize(119);
  d.UsersFilePath = Trim(lines[28]);
  // Relies on ParsePcboardSys having run: the flag read there is replaced only when it is blank.
  if (Trim(d.SysopNextFlag).empty() && Val(lines[77]) == -1) d.SysopNextFlag = "X";
  d.KeptPcbDat = std::move(lines);
}

void ParseUserRecord(std::string_view rec, int kind, DoorState& d) {
  const std::string date = RawText(rec, 87, 6);
  // The field is stored as YYMMDD: "940731" becomes "07-31-94". RawText always returns six
  // characters, so these slices cannot throw.
  d.LastCallDate = date.substr(2, 2) + "-" + date.substr(4, 2) + "-" + date.substr(0, 2);
  if (kind == dropkind::kPcboardSys) {
    d.SecurityLevel = static_cast<int32_t>(ByteAt(rec, 107));
    d.TimesOn = GetI16(rec, 108);
    d.PageLength = static_cast<int>(ByteAt(rec, 110));
    d.Uploads = GetI16(rec, 111);
    d.Downloads = GetI16(rec, 113);
  }
  d.ExpirationDate = RawText(rec, 185, 6);
  d.KeptUserRecord = std::string(rec);
  // A short record is filled up with NULs, so the kept copy has the full record size.
  d.KeptUserRecord.resize(kUserRecordSize, '\0');
}

void ParseUsersSys(std::string_view rec, DoorState& d) {
  d.UsersSysVersion = GetI16(rec, 0);
  d.UserName = FieldTextNul(rec, 40, 26);
  d.SecurityLevel = GetI16(rec, 145);
  d.TimesOn = GetI16(rec, 147);
  d.PageLength = static_cast<int>(ByteAt(rec, 149));
  d.Uploads = GetI16(rec, 150);
  d.Downloads = GetI16(rec, 152);
  d.UserTimeField = GetI16(rec, 220);
  // Kept at the length read, without padding, so a short file is not given bytes it did not hold.
  d.KeptUsersSys = std::string(rec);
}

void ReadPcboardFiles(int kind) {
  DoorState& d = Door();
  const int loc = kind == dropkind::kPcboardSys ? droploc::kPcboardSys : droploc::kUsersSys;
  if (kind == dropkind::kPcboardSys) {
    const std::string text = ReadDropText(loc);  // the missing-file path
    if (text.size() < static_cast<size_t>(kPcbSysSize))
      PcboardSysUnreadable(DropFileNamedText() + " is shorter than 128 bytes");
    d.PcbSysActual = d.DropFileActual;
    ParsePcboardSys(text.substr(0, kPcbSysSize), kind, d);
  } else {
    // PCBOARD.SYS beside it comes first (a missing one counts as too short), USERS.SYS last.
    const std::string& p = d.DropFilePath;
    // The nine characters cut off are the length of "USERS.SYS": /n1/USERS.SYS leads to
    // /n1/PCBOARD.SYS.
    d.PcbSysActual = ResolveDropPath(p.substr(0, p.size() - 9) + "PCBOARD.SYS");
    ParsePcboardSys(ReadPcboardSysRecord(d.PcbSysActual), kind, d);
  }
  if (d.BaudRate.empty()) {  // no connection speed: the BBS wrote no caller
    DropTellSysop(DropFileNamedText() + " holds no connection speed");
    DoorTellCallerCannotStart();
    DropEnd();
  }
  ReadPcboardDat(d, kind, loc);
  // Must follow ReadPcboardDat, which sets UsersFilePath, and ParsePcboardSys, which sets
  // UserRecord.
  ReadUserFileRecord(d, kind, loc);
  if (kind == dropkind::kUsersSys) ReadUsersSys(d, ReadDropText(loc));
}
