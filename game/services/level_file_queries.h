#pragma once
// What the background loader asks the front end's level list when it sorts the archive's files: whether a
// level uses a file as its geometry or as its map. The front end installs itself here; until it does (and
// in tests that install their own) no file is a level's.

#include <cstdint>

class LevelFileQueries {
 public:
  virtual ~LevelFileQueries() = default;
  virtual bool HasLevelWithGeometryId(int32_t file_id) const = 0;
  virtual bool HasEntryWithId(int32_t file_id) const = 0;
};

// Null removes the queries.
void SetLevelFileQueries(const LevelFileQueries* queries);
const LevelFileQueries* GetLevelFileQueries();
