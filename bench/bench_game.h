// The game directory of the file benchmarks: settings, state files, screens of one line, an item
// database and a player file, made with plain writes (not through the file layer it measures).
#pragma once
#include <string>

#include "bench_door.h"
#include "data/item_db.h"
#include "data/player_file.h"
#include "data/values.h"

inline const char* kToday = "03-05-2024";

// A game directory: settings, state files, screens of one line, an item database, and
// `players` players; every `with_messages`-th one has a message file (0: none has).
inline void MakeGame(int players, int with_messages, const char* last_maint) {
  BenchPut("sysop.cfg", "color.bul\r\nmono.bul\r\nN\r\n99\r\n5\r\n15\r\n5\r\n10\r\n5\r\n5000\r\n");
  BenchPut("brindlox.dat", std::string("\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"") +
                          last_maint + "\"\r\n3\r\n");
  BenchPut("makeup.dat", "1000000000\r\n");
  BenchPut("tplay.dat", "41\r\n");
  BenchPut("today.dat", "\"NOBODY\"\r\n");
  BenchPut("vorntot.dat", "0\r\n");
  BenchPut("vorntot.old", "21\r\n");
  BenchPut("vorntot.hst", std::string("Stock prices on ") + kToday + " were $21\r\n");
  BenchPut("stock.set", "\"01-01-94\"\r\n");
  BenchPut("brindlox.bul", "\"NOBODY\",0\r\n");
  std::string stores;
  for (int i = 1; i <= 20; ++i) stores += std::to_string(i % 10 + 1) + "\r\n";
  BenchPut("stores.dat", stores);
  for (const char* s : {"001", "004", "007", "008", "009", "011", "012", "016", "017", "019",
                        "020", "022", "024", "025"}) {
    BenchPut(std::string("vorn.") + s, std::string("SCREEN vorn.") + s + "\r\n");
    BenchPut(std::string("vorna.") + s, std::string("SCREEN vorna.") + s + "\r\n");
  }
  BenchPut("brindlox.hlp", "HELP\r\n");
  std::string items;
  for (int i = 1; i <= 200; ++i)
    items += EncodeItem({"ITEM " + std::to_string(i), Currency::Whole(i * 7 % 500 + 1)});
  BenchPut(kItemFileName, items);
  std::string file;
  for (int n = 1; n <= players; ++n) {
    PlayerRecord p = NewPlayer(n == 1 ? "BOB SMITH" : "PLAYER " + std::to_string(n),
                               n == 2 ? "TARGET" : "P" + std::to_string(n), "999", 5);
    p.LastPlayed = kToday;
    p.Tally[5] = " 500";
    p.ScroungesToday = Currency::Whole(10);
    p.Bargain = p.Kismet = p.Scrounge = p.Charisma = p.Pilfer = 15;
    if (n == 1) {
      p.ItemName[1] = "PIANO";
      p.ItemValue[1] = Currency::Whole(600);
      p.ItemCondition[1] = 80;
    }
    file += EncodePlayer(p);
    if (with_messages > 0 && n % with_messages == 0)
      BenchPut(std::to_string(n) + ".msg", std::string("Message file killed on ") + kToday + "\r\n");
  }
  BenchPut(kPlayerFileName, file);
}
