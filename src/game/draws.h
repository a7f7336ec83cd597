// The random draws of the scrapyard and the stores: RND, or numbers a test queued to come first.
#pragma once
#include <initializer_list>

// The next draw in [0, 1): a queued number while any is left, otherwise RND.
float DrawRnd();
// INT(RND x scale + offset), worked out in SINGLE as the game's expressions are.
int DrawInt(float scale, float offset);

// Tests: the next draws are these numbers, in order (replacing any still queued).
void QueueDraws(std::initializer_list<float> values);
void ClearDraws();
