// Writes the score file as the sysop utility's score reset does: score_reset [FILE].
#include <cstdio>
#include <string>

#include "data/settings.h"
#include "platform/runtime_error.h"

int main(int argc, char** argv) {
  std::string file = argc > 1 ? argv[1] : "brindlox.dat";
  try {
    WriteScoreFile(ScoreResetValues(), file);
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "score_reset: cannot write %s (error %d)\n", file.c_str(), e.number);
    return 1;
  }
  return 0;
}
