#include "game/framework/game_rand.h"

namespace {
uint32_t gState = 1;
}  // namespace

void SeedGameRand(uint32_t seed) { gState = seed; }

int32_t GameRand() {
  // The runtime's linear congruential step; the value is bits 16 to 30 of the new state.
  gState = gState * 214013u + 2531011u;
  return static_cast<int32_t>((gState >> 16) & 0x7FFFu);
}

uint32_t GameRandState() { return gState; }
