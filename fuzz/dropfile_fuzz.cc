// Fuzzes the drop-file readers (text kinds, door configuration, PCBoard records) and the
// write-backs built from whatever state they leave.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_state.h"
#include "door/dropfile_parse.h"
#include "platform/clock.h"
#include "platform/runtime_error.h"

namespace {

// Lives as long as the process, so the pointer handed to SetClock stays valid from one input to
// the next.
FakeClock fake{WallTime{2024, 3, 5, 10, 0, 0}};

void Builders(const DoorState& d) {
  (void)BuildCallInfo(d);
  (void)BuildCallInfoSpeed(d);
  (void)BuildDoorSys(d);
  (void)BuildDorInfo(d);
  (void)BuildSfDoors(d);
  (void)BuildTriBbs(d);
  (void)BuildUserInfo(d);
  (void)PatchUserRecord(d);
  (void)PatchPcboardSys(d);
  (void)PatchUsersSys(d);
}

// Pads a short input with NULs up to n bytes but never cuts a long one: for n = 5, 3 bytes become
// 5 and 10 stay 10. The readers called with it thus get at least the size named in the call.
std::string AtLeast(std::string_view s, size_t n) {
  std::string r(s);
  if (r.size() < n) r.resize(n, '\0');
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetClock(&fake);
  if (size < 3) return 0;
  const int selector = data[0] % 14;
  // The signed cast brings in negative times as well: byte 246 becomes -10.
  const int8_t adjust = static_cast<int8_t>(data[1]);
  const int8_t left = static_cast<int8_t>(data[2]);
  std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  DoorResetState();
  DoorState& d = Door();
  d.TimeAdjust = adjust;
  d.TimeLeft = left;
  try {
    switch (selector) {
      case 0: ParseCallInfo(text, d); break;
      case 1: ParseDoorSys(text, d); break;
      case 2: ParseDoorSys(text, d); ParseUserInfo(text, d); break;
      case 3: ParseDorInfo(text, "C:\\BBS\\DORINFO1.DEF", d); break;
      case 4: ParseSfDoors(text, d); break;
      case 5: ParseTriBbs(text, d); break;
      case 6: ParseGtUser(text, d); break;
      case 7: {
        // Whatever ParseDoorConfig asks the callback for, the answer is the same: the first 8
        // bytes of the input itself, or fewer when it is shorter.
        const std::string key(text.substr(0, std::min<size_t>(8, text.size())));
        ParseDoorConfig(text, [&](const std::string&) { return key; }, d);
        (void)ChooseDropKind(d.DropFilePath);
        break;
      }
      case 8: ParsePcboardSys(AtLeast(text, kPcbSysSize), dropkind::kPcboardSys, d); break;
      case 9: ParsePcboardSys(AtLeast(text, kPcbSysSize), dropkind::kUsersSys, d); break;
      case 10: ParsePcboardDat(text, droploc::kPcboardSys, d); break;
      case 11: ParseUserRecord(text, 1 + (data[1] & 1), d); break;
      case 12: ParseUsersSys(AtLeast(text, kUsersSysMinimum), d); break;
      case 13: ParseDoor32(text, d); (void)DropKindOfName(d.UserName); break;
    }
    // Overrides any kind set by the reader, so the builders also meet states that don't match
    // their kind: data[2] = 23 gives 1 + 3 = 4. A reader that throws skips both this and the
    // builders.
    d.DropKind = 1 + data[2] % 10;
    Builders(d);
    (void)ExpirationDayNumber(d.ExpirationDate);
    (void)MinuteFromLogonTime(d.LogonTime);
  } catch (const RuntimeError&) {
  } catch (const SessionEnd&) {
  }
  return 0;
}
