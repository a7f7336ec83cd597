// Write-back of the text drop files: each rebuilt whole from the kept lines and the session's
// values, CR LF after every line.
#include "door/dropfile_parse.h"

namespace {

// The lines of a write-back, filled from the kept lines; the session's values are put over them.
class Lines {
 public:
  Lines(const DoorState& d, int count) : l_(d.KeptLines) { l_.resize(count); }
  std::string& operator[](int n) { return l_[n - 1]; }
  // The text of lines 1..count.
  std::string Text(int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) out += l_[i] + "\r\n";
    return out;
  }
 private:
  std::vector<std::string> l_;
};

// A speed for the files that write a local session's speed as 0.
std::string ZeroIfLocal(const std::string& speed) { return speed == "LOCAL" ? "0" : speed; }

}  // namespace

std::string BuildCallInfo(const DoorState& d) {
  Lines l(d, 36);
  l[1] = d.UserName;
  l[2] = BuildCallInfoSpeed(d);
  l[4] = Plain(d.SecurityLevel);
  l[5] = Plain(d.TimeLeft);
  l[6] = d.GraphicsText;
  l[8] = Plain(d.UserRecord);
  l[9] = Plain(d.MinutesUsed);
  l[22] = Plain(d.TimesOn);
  l[23] = Plain(d.PageLength);
  l[25] = Plain(d.Uploads);
  l[26] = Plain(d.Downloads);
  l[31] = d.DteRate;
  l[35] = Plain(d.NodeNumber);
  return l.Text(36);
}

std::string BuildDoorSys(const DoorState& d) {
  Lines l(d, 52);
  l[4] = Plain(d.NodeNumber);
  l[5] = d.DteRate;
  l[6] = YesNo(d.LocalDisplay, -1);
  l[7] = YesNo(d.PrinterOn, -1);
  l[8] = YesNo(d.PageBell, -1);
  l[9] = YesNo(d.CallerAlarm, -1);
  l[10] = d.UserName;
  l[15] = Plain(d.SecurityLevel);
  l[16] = Plain(d.TimesOn);
  l[17] = d.LastCallDate;
  l[19] = Plain(d.TimeLeft);
  l[20] = d.GraphicsText;
  l[21] = Plain(d.PageLength);
  l[26] = Plain(d.UserRecord);
  l[28] = Plain(d.Uploads);
  l[29] = Plain(d.Downloads);
  l[38] = YesNo(d.ErrorCorrected, 1);
  l[44] = d.LogonTime;
  // The short forms: the file ends before an empty line 33 or 34 when nothing follows it. A
  // host's 52-line file with an empty line 33 or 34 and data after it is written whole.
  if (d.KeptLastText <= 32) return l.Text(32);
  if (d.KeptLastText == 33) return l.Text(33);
  return l.Text(52);
}

std::string BuildDorInfo(const DoorState& d) {
  Lines l(d, 13);
  if (d.LocalOnly == 1) l[4] = "COM0";
  l[7] = d.UserFirstName;
  l[8] = d.UserLastName;
  l[10] = d.GraphicsText;
  l[11] = Blanked(d.SecurityLevel);
  l[12] = Blanked(d.TimeLeft);
  return l.Text(l[13].empty() ? 12 : 13);
}

std::string BuildSfDoors(const DoorState& d) {
  Lines l(d, 33);
  l[1] = Plain(d.UserRecord);
  l[2] = d.UserName;
  l[4] = d.UserFirstName;
  l[5] = ZeroIfLocal(d.BaudRate);
  l[6] = Plain(d.ComPort);
  l[7] = Plain(d.TimeLeft);
  l[11] = Plain(d.SecurityLevel);
  l[12] = Plain(d.Uploads);
  l[13] = Plain(d.Downloads);
  l[21] = d.ErrorCorrected == 1 ? "TRUE" : "FALSE";
  l[24] = Plain(d.NodeNumber);
  return l.Text(l[33].empty() ? 32 : 33);
}

std::string BuildTriBbs(const DoorState& d) {
  Lines l(d, 18);
  l[1] = Plain(d.UserRecord);
  l[2] = d.UserName;
  l[4] = Plain(d.SecurityLevel);
  l[6] = YesNo(d.AnsiMode, -1);
  l[7] = Plain(d.TimeLeft);
  l[11] = Plain(d.NodeNumber);
  l[12] = Plain(d.ComPort);
  l[13] = ZeroIfLocal(d.BaudRate);
  l[14] = ZeroIfLocal(d.DteRate);
  l[16] = YesNo(d.ErrorCorrected, -1);
  l[18] = d.SysopName;
  return l.Text(18);
}

std::string BuildUserInfo(const DoorState& d) {
  Lines l(d, 19);
  l[1] = d.UserName;
  l[2] = d.BaudRate;
  l[5] = YesNo(d.ErrorCorrected, 1);
  l[8] = Plain(d.TimeLeft);
  return l.Text(19);
}
