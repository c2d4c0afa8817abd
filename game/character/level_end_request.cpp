/*
 * Keeps one listener pointer without owning it; setting another replaces it, null removes it.
 */
#include "game/character/level_end_request.h"

namespace {
LevelEndListener* gListener = nullptr;
}  // namespace

void SetLevelEndListener(LevelEndListener* listener) { gListener = listener; }
LevelEndListener* GetLevelEndListener() { return gListener; }
