// The real vornutil and vornadd on a pipe: what they leave in the game directory, their exit
// status, and how a run-time error ends each (vornutil silently, vornadd with the error's text).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e_util.h"

namespace {

const std::string kBin = BRINDLOX_BINARY_DIR;

class SysopPrograms : public e2e::InTempDir {
 protected:
  // Runs a program with `input` on its standard input; the exit status.
  int Run(const std::string& program, const std::string& input) {
    Write("in.txt", input);
    return e2e::RunCaptured(kBin + "/" + program + " <in.txt");
  }
  static std::string Read(const std::string& name) { return e2e::ReadFile(name); }
  static void Write(const std::string& name, const std::string& text) {
    e2e::WriteFile(name, text);
  }
};

TEST_F(SysopPrograms, VornaddAddsItemsAndEndsAt999) {
  ASSERT_EQ(Run("vornadd", "hub cap\n2.5\n\n999\n"), 0);
  std::string db = Read("vorn.dat");
  ASSERT_EQ(db.size(), 38u);
  EXPECT_EQ(db.substr(0, 30), "HUB CAP" + std::string(23, ' '));
  EXPECT_EQ(db.substr(30), std::string("\xA8\x61\0\0\0\0\0\0", 8));  // 25000 = 0x61A8
  EXPECT_NE(Read("out.txt").find("Item Added."), std::string::npos);
  EXPECT_EQ(Read("err.txt"), "");
}

TEST_F(SysopPrograms, VornaddEndsWithTheErrorTextWhenInputRunsOut) {
  ASSERT_EQ(Run("vornadd", "hub cap\n2.5\n\nlamp\n"), 1);
  EXPECT_EQ(Read("vorn.dat").size(), 38u);  // the item added before stays
  EXPECT_EQ(Read("err.txt"), "Input past end of file\n");
}

TEST_F(SysopPrograms, VornutilScoreResetAndQuit) {
  ASSERT_EQ(Run("vornutil", "10\n4\n"), 0);
  EXPECT_EQ(Read("makeup.dat"), "999\r\n");
  EXPECT_EQ(Read("brindlox.dat").substr(0, 13), "\"NOBODY\"\r\n0\r\n");
  EXPECT_NE(Read("out.txt").find("Brindlox Utility Program v1.0"), std::string::npos);
}

TEST_F(SysopPrograms, VornutilEndsSilentlyOnARunTimeErrorKeepingWhatItWrote) {
  ASSERT_EQ(mkdir("brindlox.dat", 0755), 0);  // the score file cannot be written
  ASSERT_EQ(Run("vornutil", "5\n300\nn\n10\n4\n"), 1);
  EXPECT_EQ(Read("makeup.dat"), "300\r\n");
  EXPECT_TRUE(std::filesystem::exists("nomakeup.dat"));
  EXPECT_EQ(Read("err.txt"), "");
  // Ended at the error: the menu was shown twice, not a third time after the reset.
  std::string out = Read("out.txt");
  size_t first = out.find("Selection --->");
  size_t second = out.find("Selection --->", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(out.find("Selection --->", second + 1), std::string::npos);
}

}  // namespace
