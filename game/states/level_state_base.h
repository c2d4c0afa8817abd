#pragma once
// The base of the top-level states that own a game world (the front end and play). It loads a level in
// steps while the title's background loader preloads its files, hands a finished world over between
// states, keeps an older world aside while a new one loads, and draws the active world, or without one
// draws the state's own contents on the main thread.

#include <cstdint>

#include "game/data/loading_screen_tick.h"
#include "game/framework/state_machine.h"

class BackgroundLoader;
class Engine;
class LevelInfo;
class MemoryStream;
class ProgressData;
class ScreenManager;
struct WorldHolder;

// What the title state gives a load: the game's one background loader.
class BackgroundLoaderOwner {
 public:
  virtual ~BackgroundLoaderOwner() = default;
  virtual BackgroundLoader* GetBackgroundLoader() = 0;
};

// What the front end gives a load: the level's position in its level list (the preload list's number).
class LevelListSource {
 public:
  virtual ~LevelListSource() = default;
  virtual int32_t GetLevelListIndex(const LevelInfo* level) = 0;
};

// How a level state makes its screen manager, sets a held one up again and draws the manager's
// background before and after the state's contents. The game's screen manager installs its own; until it
// does, a state makes a plain ScreenManager and draws no background.
struct LevelScreenHooks {
  ScreenManager* (*make)(Renderer* renderer) = nullptr;
  void (*setUp)(ScreenManager* manager, Renderer* renderer) = nullptr;
  void (*drawBackground)(ScreenManager* manager, Renderer* renderer) = nullptr;
  void (*drawOverlay)(ScreenManager* manager, Renderer* renderer) = nullptr;
};
// Null puts the plain manager back.
void SetLevelScreenHooks(const LevelScreenHooks* hooks);
// A new screen manager through the installed hooks; a null renderer asks for one without a background (the
// in-game display's).
ScreenManager* MakeLevelScreenManager(Renderer* renderer);

class LevelStateBase : public State, public LoadingScreenSource {
 public:
  LevelStateBase(StateMachine* owner, Engine* engine);
  // Stops the active world's render thread and destroys every holder it still has.
  ~LevelStateBase() override;

  void Update() override;
  void Render(Renderer* renderer) override;

  // The state's own drawing between the world and the screens.
  virtual void DrawContents(Renderer* renderer);
  // Begins a load: the frame clock is resynchronised and the level's preload list starts loading.
  virtual void StartLoading(LevelInfo* level, ProgressData* progress);
  // One step of the load; true once the pending world is built (and on every later call).
  virtual bool LoadStep();
  // Runs the rest of the load, then the new world becomes active and the previous one is destroyed (or
  // stays kept aside).
  virtual void FinishLoading();
  virtual bool IsLoading() const;
  virtual bool IsWorldReady() const;
  virtual void DestroyWorld();
  // A load that keeps the active world aside, stepped and drawn until the new one is finished.
  virtual void StartLoadingKeepWorld(LevelInfo* level, ProgressData* progress);
  // The kept world becomes active again; the newer world, or a load still running, goes.
  virtual void RestoreKeptWorld();
  // The receiver's world is destroyed and this state's active world becomes the receiver's.
  virtual void HandOverWorld(LevelStateBase* receiver);
  // Drops a load before it finished: the preload stopped, the pending world destroyed (the caller has
  // stopped the render thread that owns the device).
  void CancelLoad();

  // First part of a derived state's Enter: the screen manager made (or set up again), the active world's
  // render thread started and the end-scene effect looked up.
  void PrepareEnter();
  // One whole frame on the calling thread without the world: the state's contents and its screens' background.
  void DrawLoadingScreenFrame(Renderer* renderer) override;
  // The screen manager's background hooks, before and after the state's contents; nothing without a manager.
  void DrawScreenBackground(Renderer* renderer);
  void DrawScreenOverlay(Renderer* renderer);
  void StopAllSounds();
  // Keeps a copy of size bytes (a world state that a load starts from before the progress record's);
  // null data or a size of 0 only clears the held one.
  void SetWorldSnapshot(const void* data, int32_t size, int32_t id);
  bool HasWorldSnapshot() const { return snapshotData != nullptr; }

  // Fields in order.
  Engine* engine;
  WorldHolder* activeHolder = nullptr;   // owned
  WorldHolder* pendingHolder = nullptr;  // owned
  uint8_t loading = 0;
  uint8_t waitingForPreload = 0;
  MemoryStream* worldStream = nullptr;  // owned
  uint8_t* snapshotData = nullptr;      // owned
  int32_t snapshotSize = 0;
  int32_t snapshotId = -1;
  WorldHolder* keptHolder = nullptr;  // owned
  ScreenManager* screenManager = nullptr;  // owned
  int32_t endSceneEffect = -1;
  LevelInfo* levelInfo = nullptr;
  ProgressData* progress = nullptr;
  int32_t levelListIndex = -1;

 private:
  BackgroundLoader* Loader() const;
  MemoryStream* MakeWorldStream();
  // Deletes a holder (its render thread stopped first).
  static void DeleteHolder(WorldHolder* holder);
};
