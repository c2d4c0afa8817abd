#pragma once
// Everything that exists while one level is played: the level's entities, the camera, the collision map,
// the scene that draws it, the region table, the controllers of the characters, the pooled effects and
// flash lights, the hint table, the level's result record and the achievement bits. A level state creates
// one through its holder, the level construction fills it in over many calls, and the state steps, draws
// and destroys it; characters and objects reach it through their entity's world pointer.

#include <atomic>
#include <cstdint>
#include <set>

#include "platform/sdk/sys/sys.h"

class AnimatedModel;
class Camera;
class Character;
class CharacterModel;
class CollisionMap;
class Controller;
class Drawable;
class Entity;
class InputBinding;
class Level;
class LevelInfo;
class Light;
class MemoryStream;
class ParticleSystem;
class ProgressData;
class RegionTable;
class Renderer;
class SceneRenderer;
class Stream;
struct SoundSlot;
struct ViewCamera;
struct WorldHolder;

inline constexpr int32_t kResultWordCount = 14;
inline constexpr int32_t kWorldPartCapacity = 16;

// The level's results, laid out as one row of the progress table: word 0 the level time in steps, word 1
// the score, words 3 to 9 the pickup counters, word 11 the lost health points.
struct LevelResultRecord {
  int32_t words[kResultWordCount];
};

// One pooled particle effect.
struct EffectSlot {
  ParticleSystem* system = nullptr;  // owned
  uint32_t defaultDuration = 0;      // ms, for a start with duration -1
  float radius = 0.0f;               // of the circling motion; 0 for a still effect
  uint32_t period = 0;               // ms of one turn
  float position[3] = {};
};

// One pooled flash light.
struct FlashLightSlot {
  Light* light = nullptr;  // owned; not one of the scene's lights
  float baseColour[4] = {};
  uint32_t attack = 0;   // ms
  uint32_t hold = 0;     // ms
  uint32_t release = 0;  // ms
};

class World {
 public:
  // Stores the four values, makes the result record, the scene, the collision map (from the description's
  // map mesh), the region table (over its geometry) with the region names, and hands the table to the scene.
  World(WorldHolder* holder, LevelInfo* level_info, ProgressData* progress, MemoryStream* carry_stream);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  // Destroy, when the holder has not called it.
  virtual ~World();
  // Stops the controller's vibration, then every entity's Halt.
  virtual void Halt();

  // The destructor body, in its fixed order; what is not made yet is skipped, and a second call does
  // nothing.
  void Destroy();

  uint8_t IsLevelBuilt() const;
  SceneRenderer* GetDrawList() const { return scene; }
  ViewCamera* GetSceneCamera() const;
  void SetFeedbackEnabled(uint8_t on) { feedbackEnabled = on; }
  // A new static mesh or animated model of the file, given to the scene (which owns it).
  Drawable* CreateRenderObject(int32_t file_id);
  AnimatedModel* CreateModelObject(int32_t file_id);
  // A character's trail model, initialised with the engine's renderer and given to the scene; null
  // without a scene.
  CharacterModel* CreateCharacterModel();

  // The level's set-up in its final construction step; these read the characters and come with them
  // (world_characters.cpp).
  Character* FindPlayerCharacter();
  void SetUpCompanion();
  void LinkCharactersToControllers();
  Controller* GetValueForCharacterMode(Character* character);
  // Every character loses its controller link (play stops).
  void DetachType3Characters();
  // Each character that takes part in the interactions notes every interaction target whose box touches
  // its own (Character::NoteObject); the step runs it with the interaction pass.
  void NoteObjectsAtCharacters();
  // The slow motion ends: the time scale is 1 again.
  void ResetTimeScale();

  // The hint table from the hint file; entries 2 to 5 never show in level 4 and levels 18 and up. False
  // after a data fault naming the file (the table is then empty).
  bool LoadHints();
  // Shows a hint once per world (hints 23 and 26 every time) when the player's options allow it; an index
  // outside the table does nothing.
  void ShowHint(int32_t index);

  Entity* FindEntityByName(const char* text) const;
  Entity* GetEntityByIndex(int32_t index) const;
  // The camera's current region, or null.
  Entity* GetCurrentRegion() const;

  // --- Services for characters and objects (world_services.cpp, world_characters.cpp) ----------------
  // The region entity whose box holds the light's position, or null; changes nothing (the level
  // description's queries and the tests use it).
  Entity* FindRegionAt(const Light* light) const;
  // Adds the light to every region whose box holds its position: what the objects that own a light
  // (falling blocks, pickups, traps, trap doors, switches) call to light their region.
  void AddLightToRegions(Light* light);

  // The first type-3 entity of that kind, in level order.
  Character* FindCharacterOfKind(int32_t kind) const;
  Character* FindKind6Character() const { return FindCharacterOfKind(6); }
  Character* FindKind14Character() const { return FindCharacterOfKind(14); }
  Character* FindType3CharacterInState14() const { return FindKind14Character(); }
  // The first character of the opposing side in the character's region, alive and visible.
  Character* FindOpposingType3Character(Character* character) const;
  // The character's contact when it opposes it, shares its region and cell row, is faced by it, and is
  // alive and visible; else null.
  Character* GetOpponentCandidate(Character* character) const;
  Character* GetEngageableContact(Character* character) const { return GetOpponentCandidate(character); }
  // 1 when the player is not of kind 4 (also without a player).
  uint8_t IsPlayerNotKind4() const;
  uint8_t IsPlayerNotInState4() const { return IsPlayerNotKind4(); }

  // Every type-18 object aligned with the point and over it in x hears Activate (x, y, 0); with a
  // character, the one nearest to it in x (the first of equals) then hears Activate (x, y, 1).
  void QueryType18Objects(int32_t px, int32_t py, Entity* character);
  // The nearest type-21 object, or closed and engaged type-16 plate, that the character faces in its
  // region and row (the type-21 one when equal), with its distance; null and -1 when none.
  Entity* QueryType21And16Objects(Character* character, int32_t* distance);
  // A new array (the caller's) of the type-38 objects named the prefix and a number 0 to 99, by number;
  // the count of set entries in count_out.
  Entity** CollectType38ObjectsByPrefix(const char* prefix, int32_t* count_out);
  Entity** CollectNumberedEntities(const char* prefix, int32_t* count_out) {
    return CollectType38ObjectsByPrefix(prefix, count_out);
  }

  // The camera on the target for the duration (then back to the player), blending in over that many
  // steps when above 0.
  void FocusCameraOn(Entity* target, int32_t mode, int32_t duration, int32_t blend_steps);
  void FocusCameraOnPlayer(int32_t blend_steps);

  // The holder's display.
  void ShowHudScreen(int32_t screen_file_id, int32_t argument);
  void ClearHudScreens();
  uint8_t IsHudEmpty();
  void ShowHud();

  // Steps of the game's time limit left (never below 0); this level's own time counts only when the
  // level says so.
  int32_t GetRemainingTime() const;
  uint8_t HasTimeLeft() const { return GetRemainingTime() > 0 ? 1 : 0; }
  // Slows the world to the 16.16 scale and plays the slow-motion sound, unless it is slowed already.
  SoundSlot* UpdateTimeScale(int32_t scale);
  // Sets the achievement's bit (0 to 31) once and writes the awarded achievements.
  void AwardAchievement(int32_t n);

  // --- Level results and online threads (world_results.cpp) -----------------------------------------
  // The level's score from its time, its pickups, its opponents and, when completed, its bonus.
  int32_t ComputeLevelScore(uint8_t completed);
  // Starts the thread that writes every awarded achievement, unless one runs.
  void StartAchievementThread();

  // Feedback: nothing, and no slot, while feedback is off.
  SoundSlot* PlaySound(int32_t sound);
  // At (x, y, 0) in the 16.16 scale; a distance scale that is not positive takes the listener's default.
  SoundSlot* PlaySoundAt(int32_t sound, int32_t px, int32_t py, int32_t distance_scale, int32_t start_offset);
  void StopSound(SoundSlot* slot);
  void Vibrate(uint32_t left, uint32_t right, int32_t milliseconds);

  // --- Step and frame (world_step.cpp) -----------------------------------------------------------------
  // One game step, in its fixed order: interactions, input codes, entities, camera, listener, the
  // player's controller link, pools and the slow-motion effect, scene, camera focus, clocks, presence and
  // the achievement thread.
  void Update();
  // One frame on the main thread: render objects, the camera's view, the lights and backdrop at the
  // camera's region, the region selection and the focus effect.
  void Render(Renderer* renderer);
  // Draws the frame on the render thread; 0 (nothing drawn, nothing to present) while frames are
  // skipped.
  uint8_t Draw(Renderer* renderer);
  // The next frame selects the camera's region anew.
  void RefreshRegionTable();
  void UpdateTimeScaleEffect();
  void UpdateFocusEffect(Renderer* renderer);

  // --- Snapshot (world_snapshot.cpp) --------------------------------------------------------------------
  // Appends the world's changing state: the camera focus countdown, the result record, the achievement
  // bits, every entity's state in level order, the camera's and the checkpoint. LoadState reads a state
  // SaveState wrote for the same level and construction; the pools, the step clock, the time scale, the
  // hints and the links stay as they are.
  void SaveState(Stream& stream);
  void LoadState(Stream& stream);

  // --- Effect and flash-light pools (world_pools.cpp) -------------------------------------------------
  // Both pools come from their files once, in the final construction step. False after a data fault
  // naming the file; the slots read until then stay.
  bool LoadEffects(Renderer* renderer);
  bool LoadFlashLights();
  // Starts (or restarts) the slot's effect at the 16.16 point for the duration (ms; -1 the slot's own),
  // or its flash; null when the point is not within 2.0 of the camera's region, or when the slot is not
  // one of the pool's (logged).
  EffectSlot* StartEffectAt(int32_t slot, int32_t duration, int32_t px, int32_t py, int32_t pz);
  FlashLightSlot* StartFlashLightAt(int32_t slot, int32_t px, int32_t py, int32_t pz);
  // The characters' name for StartFlashLightAt: it moves the slot's light to the point and clears its
  // timer to 0, which restarts the flash; it stops nothing.
  FlashLightSlot* StopEffectAt(int32_t slot, int32_t px, int32_t py, int32_t pz) {
    return StartFlashLightAt(slot, px, py, pz);
  }
  // Once per step.
  void UpdateEffects();
  void UpdateFlashLights();
  uint8_t IsEffectUsedInLevel(int32_t slot) const;
  // The used slots' systems to the renderer's shared batch (after every change of the selected region).
  void RegisterEffectEmitters();
  // The lights of the running flashes to the current region, for the frame being drawn.
  void AddActiveFlashLightsToRegion();

  // The characters' names for two fields: the action time scale is timeScale, and the animation-step
  // count of a frame is renderSteps.
  float actionTimeScale() const { return timeScale; }
  int32_t animationStepCount() const { return renderSteps; }

  // Fields in order.
  LevelResultRecord* stats = nullptr;
  WorldHolder* holder;
  LevelInfo* levelInfo;
  ProgressData* progress;
  MemoryStream* carryStream;
  InputBinding* inputBinding = nullptr;
  Controller* aiController = nullptr;         // the AiController of characters with a side index
  Controller* specialAiController = nullptr;  // the SpecialAiController of kind-6 characters
  SceneRenderer* scene = nullptr;
  CollisionMap* collisionMap = nullptr;
  RegionTable* regionTable = nullptr;
  Level* level = nullptr;
  Drawable* backdrop = nullptr;
  uint8_t feedbackEnabled = 1;
  // May stay null: a level need not hold a player.
  Character* player = nullptr;
  Camera* camera = nullptr;
  Entity* checkpoint = nullptr;
  int32_t cameraFocusSteps = 0;
  uint32_t stepCount = 0;
  int32_t skipDrawFrames = 0;
  int32_t stepsSinceRender = 0;
  int32_t renderSteps = 0;
  uint8_t levelFinished = 0;
  uint32_t achievementMask = 0;
  int32_t effectCount = 0;
  EffectSlot** effects = nullptr;
  int32_t* effectTimers = nullptr;
  int32_t flashCount = 0;
  FlashLightSlot** flashes = nullptr;
  int32_t* flashTimers = nullptr;
  // The slots outside the effect pool (false) and the flash-light pool (true) asked for so far: each is
  // said in the log once, not at every step that asks for it.
  std::set<std::pair<bool, int32_t>> refusedPoolSlots;
  int32_t hintCount = 0;
  int32_t* hints = nullptr;
  int32_t buildPhase = -1;
  int32_t buildPart = 0;
  int32_t partObjectCounts[kWorldPartCapacity] = {};
  float commandValue = 0.0f;
  float timeScale;
  float smoothedTimeScale;
  int32_t engageRamp = 0;
  uint8_t engaged = 0;
  float opponentFocusPoint[3] = {};
  uint8_t levelClockRunning = 0;
  std::atomic<uint32_t> achievementThreadRunning{0};
  SysHandle achievementThread{};
  // The mask as it was when the running achievement thread started: that thread reads only this.
  uint32_t achievementWriteMask = 0;
  // Set by an achievement thread whose write failed; the main thread's step shows the error screen.
  std::atomic<uint8_t> achievementWriteFailed{0};

 private:
  bool destroyed_ = false;
};
