#pragma once
// What the game's screen commands and element conditions act on. The front-end and gameplay states
// implement the two targets; the services reach the storage manager, the engine and the game. A
// GameScreenManager finds the targets as the running engine's front-end and gameplay states (a state that
// does not implement its target is treated as absent), and tests hand it their own services.

#include <cstdint>

class OptionsData;
class ProgressData;

// Implemented by the front-end state.
class FrontEndCommandTarget {
 public:
  virtual ~FrontEndCommandTarget() = default;
  // The working progress record; null while there is none.
  virtual ProgressData* GetWorkingProgress() = 0;
  virtual void LoadProgressSlot(int32_t slot) = 0;
  virtual void SelectLevel(int32_t level_id) = 0;
  virtual void StartNewRun(int32_t slot, bool empty_record) = 0;
  virtual void SetLevelQueue(const uint32_t* words, int32_t count) = 0;
  virtual void SaveProgressToSlot(int32_t slot) = 0;
  virtual void ContinueFromSlot(int32_t slot) = 0;
  virtual void ContinueRun() = 0;
  virtual int32_t GetReturnLevelId() = 0;
  virtual bool IsLevelAvailable(int32_t level_id) = 0;
  virtual bool HasSavedCheckpoint(int32_t level_id) = 0;
  // Returns once no other thread draws this state's screens (at once when none does).
  virtual void WaitForScreenDraw() = 0;
};

// Implemented by the gameplay state; the world operations answer for its active world.
class GameplayCommandTarget {
 public:
  virtual ~GameplayCommandTarget() = default;
  virtual void RequestExitToFrontEnd() = 0;
  virtual void RequestRestartLevel() = 0;
  virtual void RequestRestartFromCheckpoint() = 0;
  virtual void RequestRestartRun() = 0;
  virtual uint32_t GetNewAchievementBits() = 0;
  virtual void SetNewAchievementBits(uint32_t bits) = 0;
  virtual void SetAchievementBaseline(uint32_t mask) = 0;
  // The checkpoint stream holds a checkpoint.
  virtual bool HoldsCheckpoint() = 0;
  virtual bool HoldsWorldSnapshot() = 0;
  // False without a world.
  virtual bool IsPlayerInMode4() = 0;
  virtual void StartWorldAchievementThread() = 0;
  // The first word of the world's level description and the id of the level it was built from; 0 and -1
  // without a world.
  virtual uint32_t GetLevelDescriptionWord() = 0;
  virtual int32_t GetWorldLevelId() = 0;
  // Returns once the render thread has finished the frame it draws (at once when the world is not ready).
  virtual void WaitForScreenDraw() = 0;
};

// The default forwards to the running engine (each call does nothing, or answers 0 / false / null,
// without one).
class CommandServices {
 public:
  virtual ~CommandServices() = default;
  virtual FrontEndCommandTarget* GetFrontEnd();
  virtual GameplayCommandTarget* GetGameplay();
  // The storage manager's options record; null without one.
  virtual OptionsData* GetOptions();
  virtual void QueueStorageMessage(uint32_t message);
  virtual void StartSaveWorker();
  virtual uint8_t GetSlotFlagA(int32_t slot);
  virtual uint8_t GetSlotFlagB(int32_t slot);
  virtual void SetSlotFlagB(uint8_t value, int32_t slot);
  virtual void ShowDeviceSelector();
  virtual uint32_t GetEarnedAchievementMask();
  virtual void ShowAchievementsUI();
  virtual void SetGameExitFlag();
  // The top-level state machine's current state id (-1 for none) and a request for another.
  virtual int32_t GetTopStateId();
  virtual void RequestTopState(int32_t id);
  // The archive file id of a name; -1 when it is not there.
  virtual int32_t FindFile(const char* name);
};

// The services a GameScreenManager uses unless it is handed others.
CommandServices& DefaultCommandServices();
