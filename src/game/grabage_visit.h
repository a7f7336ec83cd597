// One visit to the scrounging screen, shared by the screen's files: the record buffer, the open
// item database, the share price and the visit's total.
#pragma once
#include <cstdint>
#include <string_view>

#include "data/player_file.h"
#include "data/values.h"
#include "game/value.h"
#include "platform/files.h"

struct ScroungeVisit {
  Single recordNumber = 0;
  int64_t record = 0;
  PlayerRecord player;
  RecordFile items;          // vorn.dat, open for the whole visit
  int64_t itemCount = 0;
  Currency sharePrice;
  Currency visitTotal;       // the estimated values found in this visit
  BookBonuses bonuses;
};

// The record written back to the player file.
void WriteVisitRecord(ScroungeVisit& v);
// The screen file, the bonuses and the whole panel.
void DrawScroungeScreen(ScroungeVisit& v);
// Panel rows 5 (cash), 15 (items held) and 16 (scrounges left), first overwritten with blanks.
void ReprintCash(const ScroungeVisit& v);
void ReprintCounts(const ScroungeVisit& v);
// A message in white on black, centred on its row, colour codes interpreted.
void ScroungeMessage(std::string_view text, int row);
void ClearMessageRows();
// The caller's time-out (or "-1" typed): Node "999", the record written, the session ended.
[[noreturn]] void LeaveOnTimeOut(ScroungeVisit& v);
// DoorPause; "-1" leaves on time-out.
void ScroungePause(ScroungeVisit& v);

// The hazard draw after every search, and what it brings.
void AfterSearchHazard(ScroungeVisit& v);
