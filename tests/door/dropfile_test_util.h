// Small helpers for the drop-file tests: files made of lines, the end of a session caught.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "door/door_fixture.h"
#include "door/dropfile.h"
#include "door/dropfile_parse.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

// Lines joined, each ended by `eol`.
inline std::string JoinLines(const std::vector<std::string>& lines, const char* eol = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + eol;
  return out;
}

// `base` with some lines (numbered from 1) replaced; lines beyond the end are added.
inline std::vector<std::string> WithLines(std::vector<std::string> base,
                                          const std::map<int, std::string>& changes) {
  for (const auto& [n, text] : changes) {
    if (static_cast<size_t>(n) > base.size()) base.resize(n);
    base[n - 1] = text;
  }
  return base;
}

class DropFileTest : public DoorFixture {
 protected:
  std::string ErrorLog() { return ReadWholeFile("KELVANE.ERR").value_or(""); }
  // The local screen's 25 rows, one after another.
  std::string Screen() {
    std::string s;
    for (int row = 1; row <= 25; ++row) s += console.Model().RowText(row);
    return s;
  }
  std::string File(const std::string& name) { return ReadWholeFile(name).value_or("<missing>"); }
  // A door configuration file naming `drop` and the session started from it.
  void ReadConfigNaming(const std::string& drop) {
    WriteFile("door.cfg", drop + "\r\nOwl's Nest\r\nJo\r\nSysop\r\n");
    Door().CommandLine = "door.cfg";
    DoorReadConfig();
  }
};
