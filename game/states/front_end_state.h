#pragma once
// The front end (top-level state 1): the menus between the title and play, shown over a background
// world. It holds the game's level catalogue (one description per level file of the archives), the
// level order with each row's alternate, the working progress record of the run and its copy taken
// before each level, and the level the menus chose; its update drives the screens and loads the chosen
// level into the gameplay state before it asks for play.

#include <cstdint>
#include <utility>

#include "game/services/level_file_queries.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/front_end_commands.h"
#include "game/states/gameplay_state.h"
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

// What the screens' commands, the elements and the play flow ask of it come through the interfaces of
// those areas; each is answered by the operation of the same name.
class FrontEndState : public LevelStateBase,
                      public LevelListSource,
                      public FrontEndCommandTarget,
                      public PlayFrontEnd,
                      public ElementHost,
                      public LevelFileQueries {
 public:
  static constexpr int kMaxLevels = 32;
  static constexpr int kLevelQueueCapacity = 8;
  static constexpr int32_t kTimeLimit = 216000;
  // The screen type of a level button.
  static constexpr int32_t kLevelButtonType = 5;

  // Reads the level catalogue and the level order, and answers the world's and the elements' questions
  // from here on.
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

  // Waits for the background world's frame, then the language, texts and vibration of the options.
  void ApplyOptions() override;
  // Shows that level behind the menus, drawn on its own thread; -1 removes the background world.
  void SelectBackgroundLevel(int32_t level_id) override;
  // Returns once the background world's render thread has finished the frame it draws.
  void WaitForScreenDraw() override;

  // Lookups over the catalogue; the first match in catalogue order.
  LevelInfo* FindLevel(int32_t level_id) const;
  LevelInfo* FindLevel(int32_t level_id) override { return std::as_const(*this).FindLevel(level_id); }
  // 0 also for an id that names no level.
  int32_t GetLevelListIndex(int32_t level_id) const;
  // The background loader sorts the archive's files by these two (a level's geometry and map are not models).
  bool HasLevelWithGeometryId(int32_t file_id) const override;
  bool HasEntryWithId(int32_t file_id) const override;
  // The level of the focused level button of the top screen, or null.
  LevelInfo* GetFocusedLevel() const;

  // The ids come as a command's words.
  void SetLevelQueue(const uint32_t* ids, int32_t count) override;
  void GetLevelQueue(int32_t* ids, int32_t* count) const;
  void ClearLevelQueue();
  int32_t GetReturnLevelId() override { return returnLevelId; }

  // Writes the working record to its slot; a record found corrupt queues storage message 1.
  void SaveProgress() override;
  void SaveProgressToSlot(int32_t slot) override;
  ProgressData* GetWorkingProgress() override { return progress; }
  ProgressData* GetProgress() override { return progress; }
  StorageManager* GetStorageManager() override { return storage; }

  // The level order and the time limit.
  int32_t GetTimeLimit() const { return kTimeLimit; }
  // The timed rows' play time before the row (-1: all used rows); 0 without a working record.
  int32_t GetElapsedTimeBefore(int32_t row_count) const;
  // The row's alternate once the time before it is used up, else the row's level; null outside the rows.
  LevelInfo* GetLevelForRow(int32_t row) const;
  // The level the run goes on with after `current`, or null.
  LevelInfo* GetNextLevel(const LevelInfo* current) override;
  // The level of row `position` of the level order, or null.
  LevelInfo* GetLevelOrderEntry(int32_t position) override;
  bool IsLevelAvailable(int32_t level_id) override;
  bool IsLevelWithinTimeLimit(int32_t level_id) const;
  LevelInfo* GetAlternateLevel(int32_t level_id) const;
  int32_t GetNormalLevelId(int32_t level_id) const;
  bool IsAlternateLevelId(int32_t level_id) const;
  // Any thread: the level order does not change after construction.
  bool IsRankedRow(int32_t row) const;
  bool HasSavedCheckpoint(int32_t level_id) override;

  // Whether a world of the gameplay state (played, kept aside or being loaded) holds the working record.
  bool IsProgressInPlay() const;
  // Progress handling; each replaces the working record, and does nothing while a world of play holds it.
  void LoadProgressSlot(int32_t slot) override;
  void SnapshotProgress();
  void StartNewRun(int32_t slot, bool empty_record) override;
  void ContinueRun() override;
  void ContinueFromSlot(int32_t slot) override;
  void SelectLevel(int32_t level_id) override;
  // The play flow's names: the copy taken before a following level, and a new run's record (slot 2).
  void PrepareFreshProgress() override { SnapshotProgress(); }
  void ResetRunProgress() override { StartNewRun(2, false); }

  // Statistic values of the front-end labels (0 to 63), and the value as text in one shared buffer.
  int32_t GetStatValue(int32_t index) const;
  const char* FormatStatText(int32_t index) override;

  // The screens of the front end (the base's manager); made on the first Enter.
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
  void DeleteLevels();
  void ReadLevelOrderFile();
  // The level taken for a row by the time before it (without the row-range check of GetLevelForRow).
  LevelInfo* RowChoice(int32_t row) const;
  // Whether the gameplay world in play still has time left; without one, whether the time before the
  // row is still under the limit.
  bool HasTimeLeftAfter(int32_t row) const;
  // Takes `record` as the working record; false (and `record` freed) while a world of play holds the
  // working record, which stays.
  bool ReplaceProgress(ProgressData* record);
  // The slot's saved record (a new one without), -1 the working record's slot, as the working record;
  // false when the guard refused it.
  bool ReloadProgress(int32_t slot);
  // Cancels the gameplay state's load and drops the world it loaded for this visit.
  void DropPlayLoad();
  // Drives the chosen level's load into the gameplay state, one build step per call; true once built.
  bool DriveLoad(LevelStateBase* gameplay);
  // Ends the title's preload run, over as many steps as its thread takes to stop: true once a level's own
  // run can start. The loading page's tips do this where the page is shown; a saved game continued from
  // its page goes to play without one.
  bool EndPreloadRun();

  Services services_{*this};
};
