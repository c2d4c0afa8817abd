#pragma once
// Top-level state 2: the play of one level. Each step it runs the play flow (intro, pause, end of level,
// the exit countdown and its results), steps the world while no screen is open, and carries out what the
// pause menu, the end screens and the level's objects ask for: back to the front end, the next level, a
// restart of the level, from the checkpoint or of the whole run, and saving the checkpoint. Every change
// of world ends with a request for state 2 again (entered anew with the new world) or for state 1.

#include <cstdint>

#include "game/character/level_end_request.h"
#include "game/states/frontend/front_end_commands.h"
#include "game/states/level_state_base.h"
#include "game/states/loading_page.h"

class LevelInfo;
class MemoryStream;
class ProgressData;
class Screen;
class StorageManager;
class World;

// What the play flow asks of the front end; the front-end state implements it. Without a front end a
// level has no next level, restarts keep the world's own progress record and nothing is saved.
class PlayFrontEnd {
 public:
  virtual ~PlayFrontEnd() = default;
  virtual LevelInfo* GetNextLevel(const LevelInfo* level) = 0;
  // The progress copy a new load of the current run plays into.
  virtual void PrepareFreshProgress() = 0;
  virtual ProgressData* GetProgress() = 0;
  // A new run: its progress record reset (slot 2, no new record).
  virtual void ResetRunProgress() = 0;
  virtual LevelInfo* GetLevelOrderEntry(int32_t position) = 0;
  // The level whose description is that archive file, or null.
  virtual LevelInfo* FindLevel(int32_t file_id) = 0;
  // The id of the level after which play returns to the front end.
  virtual int32_t GetReturnLevelId() = 0;
  virtual void SaveProgress() = 0;
  virtual StorageManager* GetStorageManager() = 0;
};

// The screens' commands reach the state as their GameplayCommandTarget.
class GameplayState : public LevelStateBase, public LevelEndListener, public GameplayCommandTarget {
 public:
  GameplayState(StateMachine* owner, Engine* engine);
  ~GameplayState() override;

  void Enter() override;
  void Exit() override;
  void Update() override;
  int GetId() const override;
  // The state's screens over the world.
  void DrawContents(Renderer* renderer) override;
  virtual void UpdatePlayFlow();

  // The exit after delay_ms (60 steps a second), with the results committed when it ends and the level's
  // end screen shown when asked; nothing while an exit is already counting down.
  void ScheduleExit(uint8_t with_results, int32_t delay_ms, uint8_t use_level_end_screen);
  bool HasNewAchievements() const { return newAchievements != 0; }
  // The lowest achievement earned and not shown yet (0 to 31), cleared; -1 when none.
  int32_t PopNewAchievement();
  void RefreshAchievementBaseline();
  // A character completed the level.
  void SelectArchiveFileBySetting(uint8_t mark, int32_t delay_ms, uint8_t select_next) override;

  // What the pause menu and the end screens ask: the requests are carried out by the next Update.
  void RequestExitToFrontEnd() override { exitToFrontEnd = 1; }
  void RequestRestartLevel() override { restartLevel = 1; }
  void RequestRestartFromCheckpoint() override { restartFromCheckpoint = 1; }
  void RequestRestartRun() override { restartRun = 1; }
  uint32_t GetNewAchievementBits() override { return newAchievements; }
  void SetNewAchievementBits(uint32_t bits) override { newAchievements = bits; }
  void SetAchievementBaseline(uint32_t mask) override { achievementsAtStart = mask; }
  bool HoldsCheckpoint() override { return checkpoint != nullptr; }
  bool HoldsWorldSnapshot() override { return HasWorldSnapshot(); }
  bool IsPlayerInMode4() override;
  void StartWorldAchievementThread() override;
  uint32_t GetLevelDescriptionWord() override;
  int32_t GetWorldLevelId() override;
  void WaitForScreenDraw() override;

  // Fields in order.
  LevelInfo* nextLevel = nullptr;
  uint8_t resultsPending = 0;
  int32_t exitCountdown = -1;
  uint8_t exitToFrontEnd = 0;
  uint8_t goNextLevel = 0;
  uint8_t restartLevel = 0;
  uint8_t restartFromCheckpoint = 0;
  uint8_t restartRun = 0;
  int32_t timeUpState = 0;
  uint8_t saveCheckpointRequested = 0;
  int32_t endScreenFile = -1;
  uint32_t newAchievements = 0;
  uint32_t achievementsAtStart = 0;
  MemoryStream* checkpoint = nullptr;  // owned: the level id, then the world's saved state

 private:
  World* ActiveWorld() const;
  PlayFrontEnd* FrontEnd() const;
  ProgressData* FrontEndProgress() const;
  LoadingProgressElement* FindLoadingElement() const;
  bool Pressed(int code) const;
  void StopVibration();
  void DeleteCheckpoint();
  void SaveCheckpoint();
  // The level after a transition screen, loaded behind it; `time_up` loads the time-up level with the
  // played world kept aside.
  void UpdateLevelTransition(bool time_up);
  void RestartSameLevel(bool from_checkpoint);
  void RestartWholeRun();
  // Rate of the picture's fade this step, to the display.
  void UpdateRate();
  void EndLevel();
  void UpdateExitCountdown();
};
