// The random draws of the scrapyard and the stores: RND, or numbers a test queued to come first.
#pragma once
#include <initializer_list>

// The next draw in [0, 1): a queued number while any is left, otherwise RND.
float DrawRnd();
// INT(RND x scale + offset), worked out in SINGLE as the game's expressions are.
int DrawInt(float scale, float offset);
// INT(rnd x scale + offset) in SINGLE, kept in the range of the exact expression: as rnd < 1, a
// positive scale never reaches scale + offset, though the rounded float sum can (RND's largest
// value gives 9 for INT(RND x 8 + 1)); such a result becomes the top of the range.
int IntDraw(float rnd, float scale, float offset);

// Tests: the next draws are these numbers, in order (replacing any still queued).
void QueueDraws(std::initializer_list<float> values);
void ClearDraws();
