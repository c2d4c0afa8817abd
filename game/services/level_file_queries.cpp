/*
 * Holds one borrowed pointer to the installed queries; null until set, and never deleted here.
 */
#include "game/services/level_file_queries.h"

namespace {

const LevelFileQueries* g_level_file_queries = nullptr;

}  // namespace

void SetLevelFileQueries(const LevelFileQueries* queries) { g_level_file_queries = queries; }

const LevelFileQueries* GetLevelFileQueries() { return g_level_file_queries; }
