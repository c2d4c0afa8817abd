#pragma once
// What the world asks of the game's states and front end: the level order's time limit and recorded
// times, the next level, which levels are scored, the progress record's merge and checkpoint, the gameplay
// state's overlay screens and the top-level machine's stop-stepping flag. The level states install their
// own when they are built; until then (and in tests that install none) the answers are those of a game
// without a front end: the fixed time limit, no time recorded before, no next level, no scored level, and
// the progress record is left as it is.

#include <cstdint>

class LevelInfo;
class ProgressData;
class StorageManager;
class World;
struct LevelResultRecord;

class LevelStateServices {
 public:
  virtual ~LevelStateServices() = default;

  // Steps a whole game may take (216,000: one hour).
  virtual int32_t GetTimeLimit();
  // The recorded times of the levels played before the level of that index.
  virtual int32_t GetElapsedTimeBefore(int32_t level_index);
  // The index of the level the game goes on with after that one, or -1 when there is none.
  virtual int32_t GetNextLevelIndex(const LevelInfo* level);
  // The level's description has a positive score scale.
  virtual uint8_t IsScoredLevel(int32_t level_index);
  // The better value of each column into the progress record's row of the level; the results' column 13
  // comes back holding the row's best score.
  virtual void MergeBestRecords(ProgressData* progress, int32_t level_index, LevelResultRecord& results,
                                uint8_t flag);
  // Keeps the player's state in the progress record.
  virtual void SaveProgressCheckpoint(ProgressData* progress, World* world);
  // The front end's storage manager (the engine's).
  virtual StorageManager* GetStorageManager();
  // Shows the screen file on the gameplay state's overlay; main thread only.
  virtual void PushOverlayScreen(int32_t screen_file_id, int32_t argument);
  // The frame runs no further fixed steps.
  virtual void StopStepping();
};

// The installed services (the defaults above when none is); null puts the defaults back.
LevelStateServices& GetLevelStateServices();
void SetLevelStateServices(LevelStateServices* services);
