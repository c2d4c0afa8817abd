#pragma once
// The game's one `rand`: every chance roll of the game draws from it, so a level run repeats from its
// seed. Values 0 to 32767, as the C runtime's. Main thread only (like the game code that rolls).

#include <cstdint>

// The C runtime's default seed is 1.
void SeedGameRand(uint32_t seed);
int32_t GameRand();
uint32_t GameRandState();
