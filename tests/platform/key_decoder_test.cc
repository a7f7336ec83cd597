// Terminal key sequences decoded into PC key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace {

// The decoder belongs to the caller, so an unfinished sequence left by one call carries over to
// the next. flush goes to each Next call and decides whether such a remainder is given up on.
std::vector<int> Decode(KeyDecoder& d, const std::string& bytes, bool flush) {
  d.Feed(bytes);
  std::vector<int> out;
  int code = 0;
  while (d.Next(code, flush)) out.push_back(code);
  return out;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

TEST(KeyDecoder, Table) {
  using namespace pckey;
  // Plain keys are expected as their byte value, the others here mostly as a number times 256, so
  // F11 is 133 * 256 = 34048. One Alt literal is split because a hex escape takes every hex digit
  // after it: \x1ba would not be Esc and then a.
  const KeyCase cases[] = {
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
      {"vt100 application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {kUp, kDown, kRight, kLeft}},
      {"Home forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {kHome, kHome, kHome, kHome}},
      {"F1-F4 vt100", "\x1bOP\x1bOQ\x1bOR\x1bOS", {kF1, kF2, kF3, kF4}},
      {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {kF5, kF6, kF7, kF8, kF9, kF10}},
      {"F1-F4 vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {kF1, kF2, kF3, kF4}},
      {"F11 F12", "\x1b[23~\x1b[24~", {133 * 256, 134 * 256}},
      {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {kF1, kF2, kF3, kF4, kF5}},
      {"modified arrow", "\x1b[1;5A", {kUp}},
      {"Alt-X Alt-N", "\x1bx\x1bN", {kAltX, kAltN}},
      {"Alt letters", "\x1b" "a\x1bq\x1bz\x1bM", {30 * 256, 16 * 256, 44 * 256, 50 * 256}},
      {"Enter forms", "\r\n\r", {kEnter, kEnter}},
      {"bare LF is Enter", "a\nb", {'a', kEnter, 'b'}},
      {"DEL is Backspace", "\x7f\x08", {kBackspace, kBackspace}},
      {"plain and PC bytes", "Az \xe9", {'A', 'z', ' ', 0xE9}},
      {"NUL dropped", std::string("a\0b", 3), {'a', 'b'}},
      {"unknown sequence dropped", "\x1b[99~x", {'x'}},
      {"Esc Esc", "\x1b\x1b[A", {kEsc, kUp}},
  };
  // A fresh decoder and no flush: the codes must come from the row's bytes alone. In the last row
  // the second Esc is what releases the first.
  for (const KeyCase& c : cases) {
    KeyDecoder d;
    EXPECT_EQ(Decode(d, c.bytes, false), c.codes) << c.name;
  }
}

TEST(KeyDecoder, SequencesSplitAcrossFeedsAtEveryPoint) {
  // Five keys in 5 + 3 + 3 + 2 + 1 = 14 bytes, so 15 cuts. Cuts 0 and 14 leave one feed empty; cut
  // 1 leaves a lone Esc that must be held.
  const std::string whole = "\x1b[21~\x1bOP\x1b[A\x1bxq";
  const std::vector<int> want = {pckey::kF10, pckey::kF1, pckey::kUp, pckey::kAltX, 'q'};
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    KeyDecoder d;
    std::vector<int> got = Decode(d, whole.substr(0, cut), false);
    const std::vector<int> rest = Decode(d, whole.substr(cut), false);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, want) << "cut at " << cut;
  }
}

TEST(KeyDecoder, LoneEscWaitsUntilFlushed) {
  KeyDecoder d;
  EXPECT_TRUE(Decode(d, "\x1b", false).empty());
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(Decode(d, "", true), std::vector<int>{pckey::kEsc});
  EXPECT_FALSE(d.Pending());
  // An unfinished sequence given up on is one Esc; what follows decodes afresh.
  EXPECT_TRUE(Decode(d, "\x1b[1", false).empty());
  EXPECT_EQ(Decode(d, "", true), std::vector<int>{pckey::kEsc});
  EXPECT_EQ(Decode(d, "k", false), std::vector<int>{'k'});
  // "Esc O" with nothing after it was Alt-O.
  EXPECT_EQ(Decode(d, "\x1bO", true), std::vector<int>{24 * 256});
}

TEST(KeyDecoder, CrThenLfInALaterFeedIsStillOneEnter) {
  KeyDecoder d;
  // Enter comes out at the CR without waiting, so the decoder must remember the CR across feeds.
  // That memory swallows one LF only; the second LF is an Enter of its own.
  EXPECT_EQ(Decode(d, "\r", false), std::vector<int>{pckey::kEnter});
  EXPECT_TRUE(Decode(d, "\n", false).empty());
  EXPECT_EQ(Decode(d, "\n", false), std::vector<int>{pckey::kEnter});
}

}  // namespace
