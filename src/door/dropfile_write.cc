// DoorWriteBack: puts the BBS's files back at the end of a session, chosen by the drop-file
// kind. Text files are replaced whole and atomically; PCBoard records are written in place.
#include <filesystem>
#include <system_error>

#include "door/door.h"
#include "door/dropfile.h"
#include "door/dropfile_parse.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

// The file a text drop file is replaced in: a host's symbolic link is followed, so the rename
// lands on the file the link names rather than replacing the link.
std::string TextTarget(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    const auto real = std::filesystem::canonical(path, ec);
    if (!ec) return real.string();
  }
  return path;
}

void WriteText(const DoorState& d, const std::string& text) {
  WriteWholeFile(TextTarget(d.DropFileActual), text);
}

// Writes one record over the start (or the given record) of a file that must already exist.
void WriteInPlace(const std::string& path, int64_t record, const std::string& bytes) {
  if (!FileExists(path)) throw RuntimeError(53, droploc::kWriteBack, "file to write back gone");
  RecordFile file;
  file.Open(path, static_cast<int>(bytes.size()), false);
  if (record > file.Count()) throw RuntimeError(63, droploc::kWriteBack, "record gone");
  file.Write(record, bytes);
}

void WritePcboard(const DoorState& d) {
  WriteInPlace(d.UserFileActual, d.UserRecord, PatchUserRecord(d));
  WriteInPlace(d.PcbSysActual, 1, PatchPcboardSys(d));
  if (d.DropKind == dropkind::kUsersSys && !d.KeptUsersSys.empty())
    WriteInPlace(d.DropFileActual, 1, PatchUsersSys(d));
}

// Returns false for a kind without a write-back table.
bool WriteKind(const DoorState& d) {
  switch (d.DropKind) {
    case dropkind::kPcboardSys:
    case dropkind::kUsersSys: WritePcboard(d); return true;
    case dropkind::kDoorSys: WriteText(d, BuildDoorSys(d)); return true;
    case dropkind::kCallInfo: WriteText(d, BuildCallInfo(d)); return true;
    case dropkind::kDorInfo: WriteText(d, BuildDorInfo(d)); return true;
    case dropkind::kSfDoors: WriteText(d, BuildSfDoors(d)); return true;
    case dropkind::kUserInfo: WriteText(d, BuildUserInfo(d)); return true;
    case dropkind::kTriBbs: WriteText(d, BuildTriBbs(d)); return true;
    case dropkind::kDoor32:  // no host reads DOOR32.SYS back
    case dropkind::kGtUser: return true;
    default: return false;
  }
}

}  // namespace

bool DoorWriteBack() {
  try {
    return WriteKind(Door());
  } catch (const RuntimeError& e) {
    DoorErrorTrap(e.number, droploc::kWriteBack);
  }
}
