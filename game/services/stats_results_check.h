#pragma once
// A statistics result that the online service wrote into the game's buffer is outside input: its
// counts and pointers are checked against the buffer before anything reads through them.

#include <cstdint>

#include "platform/sdk/online/online_user.h"

// True when every view, row and column the result names lies inside the buffer and every gamer
// name is terminated within its field.
bool CheckStatsResults(const uint8_t* buffer, uint32_t size);
