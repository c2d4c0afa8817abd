#pragma once
// Everything that exists while one level is played: the level's entities, the camera, the collision map,
// the scene that draws it, the region table, the controllers of the characters, the pooled effects and
// flash lights, the hint table, the level's result record and the achievement bits. A level state creates
// one through its holder, the level construction fills it in over many calls, and the state steps, draws
// and destroys it; characters and objects reach it through their entity's world pointer.

#include <atomic>
#include <cstdint>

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
class SceneRenderer;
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

  // Feedback: nothing, and no slot, while feedback is off.
  SoundSlot* PlaySound(int32_t sound);
  // At (x, y, 0) in the 16.16 scale; a distance scale that is not positive takes the listener's default.
  SoundSlot* PlaySoundAt(int32_t sound, int32_t px, int32_t py, int32_t distance_scale, int32_t start_offset);
  void StopSound(SoundSlot* slot);
  void Vibrate(uint32_t left, uint32_t right, int32_t milliseconds);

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

 private:
  bool destroyed_ = false;
};
