#pragma once
// The front end (top-level state 1): the menus between the title and play, shown over a background
// world. It holds the game's level catalogue (one description per level file of the archives), the
// level order with each row's alternate, the working progress record of the run and its copy taken
// before each level, and the level the menus chose; its update drives the screens and loads the chosen
// level into the gameplay state before it asks for play.

#include <cstdint>

#include "game/states/level_order.h"
#include "game/states/level_state_base.h"
#include "game/world/level_state_services.h"

class LevelInfo;
class ProgressData;
class ScreenManager;
class StorageManager;
class World;

// What a focused element that stands for a level (a level button) tells the front end.
class FocusedLevelSource {
 public:
  virtual ~FocusedLevelSource() = default;
  virtual int32_t GetFocusedLevelId() const = 0;
};

class FrontEndState : public LevelStateBase, public LevelListSource {
 public:
  static constexpr int kMaxLevels = 32;
  static constexpr int kLevelQueueCapacity = 8;
  static constexpr int32_t kTimeLimit = 216000;
  // The screen type of a level button.
  static constexpr int32_t kLevelButtonType = 5;

  // Reads the level catalogue and the level order, and answers the world's questions from here on.
  FrontEndState(StateMachine* owner, Engine* engine);
  // Deletes both progress records and every level description.
  ~FrontEndState() override;

  int GetId() const override;
  void Enter() override;
  void Exit() override;
  void Update() override;
  void DrawContents(Renderer* renderer) override;

  // LevelListSource: the level's position in the catalogue.
  int32_t GetLevelListIndex(const LevelInfo* level) override;

  void ApplyOptions();
  // Shows that level behind the menus; -1 removes the background world.
  void SelectBackgroundLevel(int32_t level_id);

  // Lookups over the catalogue; the first match in catalogue order.
  LevelInfo* FindLevel(int32_t level_id) const;
  // 0 also for an id that names no level.
  int32_t GetLevelListIndex(int32_t level_id) const;
  bool HasLevelWithGeometryId(int32_t file_id) const;
  bool HasEntryWithId(int32_t file_id) const;
  // The level of the focused level button of the top screen, or null.
  LevelInfo* GetFocusedLevel() const;

  void SetLevelQueue(const int32_t* ids, int32_t count);
  void GetLevelQueue(int32_t* ids, int32_t* count) const;
  void ClearLevelQueue();
  int32_t GetReturnLevelId() const { return returnLevelId; }

  // Writes the working record to its slot; a record found corrupt queues storage message 1.
  void SaveProgress();
  void SaveProgressToSlot(int32_t slot);

  // The level order and the time limit.
  int32_t GetTimeLimit() const { return kTimeLimit; }
  // The timed rows' play time before the row (-1: all used rows); 0 without a working record.
  int32_t GetElapsedTimeBefore(int32_t row_count) const;
  // The row's alternate once the time before it is used up, else the row's level; null outside the rows.
  LevelInfo* GetLevelForRow(int32_t row) const;
  // The level the run goes on with after `current`, or null.
  LevelInfo* GetNextLevel(const LevelInfo* current) const;
  bool IsLevelAvailable(int32_t level_id) const;
  bool IsLevelWithinTimeLimit(int32_t level_id) const;
  LevelInfo* GetAlternateLevel(int32_t level_id) const;
  int32_t GetNormalLevelId(int32_t level_id) const;
  bool IsAlternateLevelId(int32_t level_id) const;
  // Any thread: the level order does not change after construction.
  bool IsRankedRow(int32_t row) const;
  bool HasSavedCheckpoint(int32_t level_id) const;

  // Progress handling; each replaces the working record.
  void LoadProgressSlot(int32_t slot);
  void SnapshotProgress();
  void StartNewRun(int32_t slot, uint8_t empty_record);
  void ContinueRun();
  void ContinueFromSlot(int32_t slot);
  void SelectLevel(int32_t level_id);

  // Statistic values of the front-end labels (0 to 63), and the value as text in one shared buffer.
  int32_t GetStatValue(int32_t index) const;
  const char* FormatStatText(int32_t index) const;

  // The screens of the front end (owned); made on the first Enter.
  ScreenManager* screens() const { return screenManager; }

  // Fields in order.
  uint8_t loadingFrameDrawn = 0;
  int32_t returnLevelId = -1;
  LevelInfo* rowLevels[kLevelOrderCapacity] = {};
  LevelInfo* rowAlternates[kLevelOrderCapacity] = {};
  int32_t levelCount = 0;
  LevelInfo* levels[kMaxLevels] = {};  // owned
  LevelInfo* pendingLevel = nullptr;
  StorageManager* storage = nullptr;
  ProgressData* progress = nullptr;        // owned
  ProgressData* progressBefore = nullptr;  // owned
  int32_t levelQueueCount = 0;
  int32_t levelQueue[kLevelQueueCapacity] = {-1, -1, -1, -1, -1, -1, -1, -1};
  ScreenManager* screenManager = nullptr;  // owned

 private:
  // The world's questions about the level order and the progress record.
  class Services : public LevelStateServices {
   public:
    explicit Services(FrontEndState& state) : state_(state) {}
    int32_t GetTimeLimit() override;
    int32_t GetElapsedTimeBefore(int32_t level_index) override;
    int32_t GetNextLevelIndex(const LevelInfo* level) override;
    uint8_t IsScoredLevel(int32_t level_index) override;
    void MergeBestRecords(ProgressData* record, int32_t level_index, LevelResultRecord& results,
                          uint8_t overwrite) override;
    void SaveProgressCheckpoint(ProgressData* record, World* world) override;
    StorageManager* GetStorageManager() override;

   private:
    FrontEndState& state_;
  };

  void ReadCatalogue();
  void ReadLevelOrderFile();
  // The level taken for a row by the time before it (without the row-range check of GetLevelForRow).
  LevelInfo* RowChoice(int32_t row) const;
  // Whether the gameplay world in play still has time left; without one, whether the time before the
  // row is still under the limit.
  bool HasTimeLeftAfter(int32_t row) const;
  void ReplaceProgress(ProgressData* record);

  Services services_{*this};
};
