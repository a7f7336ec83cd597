// Fixture of the game's session tests: a door session with a scripted remote caller (memory
// port, headless console, fake clock on 03-05-2024 10:00) in a fresh game directory holding small
// screens of its own, settings, a score file already maintained today, and helpers to read the
// player file's bytes.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "door/door_fixture.h"
#include "door/door_state.h"
#include "game/brindlox_game.h"
#include "game/draws.h"
#include "game/sent_at.h"
#include "game/session_state.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

class GameFixture : public DoorFixture {
 protected:
  static constexpr const char* kToday = "03-05-2024";
  static constexpr const char* kYesterday = "03-04-2024";

  void SetUp() override {
    DoorFixture::SetUp();
    unsetenv("BRINDLOX_SEED");
    ResetGameSession();
    ClearDraws();
    WriteSettings(3);
    WriteFile("brindlox.dat", std::string("\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"") +
                                  kToday + "\"\r\n3\r\n");
    WriteFile("makeup.dat", "999\r\n");
    // Every state file present, so no start-up step draws a random number.
    WriteFile("tplay.dat", "41\r\n");
    WriteFile("today.dat", "\"NOBODY\"\r\n");
    WriteFile("vorntot.dat", "0\r\n");
    WriteFile("vorntot.old", "21\r\n");
    WriteFile("vorntot.hst", std::string("Stock prices on ") + kToday + " were $21\r\n");
    WriteFile("stock.set", "\"01-01-94\"\r\n");
    WriteFile("brindlox.bul", "\"NOBODY\",0\r\n");
    std::string stores;
    for (int i = 1; i <= 20; ++i) stores += std::to_string(i % 10 + 1) + "\r\n";
    WriteFile("stores.dat", stores);
    WriteScreens({"vorn.001", "vorn.002", "vorn.011", "vorn.012", "vorna.012", "vorn.020",
                  "vorna.020", "vorn.022", "vorna.022", "vorn.024", "vorna.024", "vorn.025",
                  "vorna.025"});
    WriteFile("brindlox.hlp", "HELP LINE ONE\r\nHELP LINE TWO\r\n");
    NewCall();
  }

  // A fresh door state with the remote caller on the memory port, for the next session.
  void NewCall() {
    ResetGameSession();
    ConnectCaller(999);
    DoorState& d = Door();
    d.ProgramName = "Brindlox";
    d.ProgramVersion = " v1.10";
    d.ProgramShortName = "BRINDLOX";
    d.UserName = " bob smith ";
    d.NodeNumber = 2;
    d.BbsName = "Test BBS";
  }

  void TearDown() override {
    unsetenv("BRINDLOX_SEED");
    ResetGameSession();
    ClearDraws();
    DoorFixture::TearDown();
  }

  void WriteSettings(int playsPerDay) {
    WriteFile("sysop.cfg", "color.bul\r\nmono.bul\r\nN\r\n" + std::to_string(playsPerDay) +
                               "\r\n5\r\n15\r\n5\r\n0\r\n5\r\n5000\r\n");
  }

  // Small screens of the test's own, each one line naming itself ("SCREEN vorn.009").
  void WriteScreens(std::initializer_list<const char*> names) {
    for (const char* name : names) WriteFile(name, std::string("SCREEN ") + name + "\r\n");
  }

  // The caller's keys, arriving after the terminal detection is over.
  void Caller(std::string_view keys) { port.Type(keys, clock.MonotonicMs() + 20000); }

  // Runs start-up to the end of the session; returns the exit status.
  int RunSession() {
    try {
      RunGameSession(false);
    } catch (const SessionEnd& end) {
      return end.status;
    }
    return -1;
  }

  // A fresh session with the day's entries not used up: `bob` is record 1, the caller types
  // `keys` from the title on, then stays silent until the session ends with the player
  // saved; returns record 1 as saved.
  PlayerRecord PlaySession(const PlayerRecord& bob, const std::string& keys) {
    NewCall();
    WriteFile("today.dat", "\"NOBODY\"\r\n");
    PutPlayer(1, bob);
    Caller(keys);
    RunSession();
    return ReadBack(1);
  }

  // A record written into the player file as record `n`.
  void PutPlayer(int64_t n, const PlayerRecord& r) {
    PlayerFile f;
    f.Open();
    f.Write(n, r);
    f.Close();
  }
  PlayerRecord Player(std::string_view real, std::string_view alias, std::string_view lastPlayed) {
    PlayerRecord r = NewPlayer(real, alias, "999", 5);
    r.LastPlayed = std::string(lastPlayed);
    r.Bargain = r.Kismet = r.Scrounge = r.Charisma = r.Pilfer = 15;
    return r;
  }
  PlayerRecord ReadBack(int64_t n) {
    PlayerFile f;
    f.Open();
    PlayerRecord r = f.Read(n);
    f.Close();
    return r;
  }

  // Raw bytes of the player file.
  std::string PlayerBytes() { return ReadWholeFile("brindlox.ply").value_or(""); }
  static std::string Pad(std::string_view s, size_t n) {
    std::string t(s);
    t.resize(n, ' ');
    return t;
  }
  static int64_t Le(std::string_view bytes, size_t at, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    if (width == 4) return static_cast<int32_t>(v);
    return static_cast<int64_t>(v);
  }
  using DoorFixture::At;
  // The caller was sent `text` at the cell.
  bool At(int row, int col, std::string_view text) const {
    return SentAt(port.sent, row, col, text);
  }
  // What the caller's screen received, colour codes and escapes left in.
  bool Saw(std::string_view text) const { return port.sent.find(text) != std::string::npos; }
  // What the caller's screen received, with the escape sequences taken out.
  bool SawText(std::string_view text) const {
    return Plain(port.sent).find(text) != std::string::npos;
  }
};
