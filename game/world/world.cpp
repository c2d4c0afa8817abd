/*
 * Builds and tears down the objects behind one level, and gives its entities models, hints, sounds
 * and vibration. The constructor makes only the result record, the scene, the collision map and
 * the region table; the level, the camera and the pools start null, so lookups through them test
 * first and answer null. Sound, input and renderer are fetched from the engine at each call
 * instead of being stored, and a missing one turns the request into nothing. Destroy releases the
 * owned objects in a fixed order, and the destructor runs it again without effect if the holder
 * already did.
 */
#include "game/world/world.h"

#include <algorithm>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/entity_root.h"
#include "game/data/fixed_point.h"
#include "game/data/input_binding.h"
#include "game/data/memory_stream.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/framework/input_manager.h"
#include "game/render/light.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/character_model.h"
#include "game/render/model/static_model.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "game/services/progress_data.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/world/camera.h"
#include "game/world/collision_map.h"
#include "game/world/hint_table.h"
#include "game/world/level.h"
#include "game/world/level_info.h"
#include "game/world/level_state_services.h"
#include "game/world/world_holder.h"

namespace {

// Hints that show every time they are asked for; hint 23 also ignores the player's hint switch.
constexpr int32_t kAlwaysHint = 23;
constexpr int32_t kRepeatingHint = 26;
// Levels without the hints 2 to 5.
bool SkipsEarlyHints(int32_t level_index) { return level_index == 4 || level_index >= 18; }

Engine* EngineOrNull() { return GetEngineOrNull(); }
Renderer* EngineRenderer() {
  Engine* engine = EngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}
SoundManager* EngineSound() {
  Engine* engine = EngineOrNull();
  return engine != nullptr ? engine->sound_manager() : nullptr;
}
InputManager* EngineInput() {
  Engine* engine = EngineOrNull();
  return engine != nullptr ? engine->input_manager() : nullptr;
}

// A pool's slots with what each owns, and its timers.
template <class Slot, class Owned>
void FreePool(Slot*** slots, int32_t** timers, int32_t* count, Owned* Slot::*owned) {
  // A slot can be null, so each is tested before its owned object is reached. That object goes
  // first, because the pointer to it is lost with the slot. Clearing the pointers and the count
  // afterwards leaves an empty pool that can be freed again.
  for (int32_t i = 0; i < *count && *slots != nullptr; ++i) {
    if ((*slots)[i] != nullptr) delete ((*slots)[i]->*owned);
    delete (*slots)[i];
  }
  delete[] *slots;
  delete[] *timers;
  *slots = nullptr;
  *timers = nullptr;
  *count = 0;
}

// Motor speeds are 16-bit.
uint16_t MotorSpeed(uint32_t speed) { return static_cast<uint16_t>(std::min<uint32_t>(speed, 0xFFFF)); }

}  // namespace

World::World(WorldHolder* owner, LevelInfo* level_info, ProgressData* progress_record, MemoryStream* carry_stream)
    : holder(owner),
      levelInfo(level_info),
      progress(progress_record),
      carryStream(carry_stream),
      timeScale(guest_data::kOne),
      smoothedTimeScale(guest_data::kOne) {
  // The empty braces set all the result words to 0.
  stats = new LevelResultRecord{};
  Renderer* renderer = EngineRenderer();
  scene = new SceneRenderer(renderer);
  // Without level info the file id is -1, here and for the region table's geometry.
  collisionMap = new CollisionMap(renderer, levelInfo != nullptr ? levelInfo->mapMeshFileId : -1);
  // The table is built over the level's geometry (its region file is read when the level is built).
  regionTable = new RegionTable(levelInfo != nullptr ? levelInfo->geometryFileId : -1);
  if (ArchiveManager* manager = GetArchiveManager())
    regionTable->LoadNames(manager->FindFile(guest_data::kRegionNamesFileName));
  scene->SetWorld(regionTable);
}

World::~World() { Destroy(); }

void World::Destroy() {
  // The flag is set before anything is released, so a later call returns at once.
  if (destroyed_) return;
  destroyed_ = true;
  // 1. The hint table.
  delete[] hints;
  hints = nullptr;
  hintCount = 0;
  // 2. No emitter of this world stays registered in the renderer's shared batch.
  Renderer* renderer = EngineRenderer();
  // This has to come before the pools are freed, since the batch may still refer to emitters of
  // their particle systems.
  if (renderer != nullptr && renderer->particleEngines[0] != nullptr) renderer->particleEngines[0]->Restart();
  // 3. and 4. The pools.
  FreePool(&effects, &effectTimers, &effectCount, &EffectSlot::system);
  FreePool(&flashes, &flashTimers, &flashCount, &FlashLightSlot::light);
  // 5. The owned objects, in this order.
  delete camera;
  camera = nullptr;
  // The scene goes before the region table it was given in the constructor. The backdrop pointer
  // is only cleared here, not deleted.
  delete scene;
  scene = nullptr;
  backdrop = nullptr;
  delete collisionMap;
  collisionMap = nullptr;
  delete regionTable;
  regionTable = nullptr;
  delete inputBinding;
  inputBinding = nullptr;
  delete aiController;
  aiController = nullptr;
  delete specialAiController;
  specialAiController = nullptr;
  // 6. The entities, then their container.
  if (level != nullptr) level->DestroyEntities();
  delete level;
  level = nullptr;
  // Player and checkpoint are borrowed pointers to entities, so they are cleared without a delete.
  player = nullptr;
  checkpoint = nullptr;
  // 7. The result record.
  delete stats;
  stats = nullptr;
  // 8. The achievement thread still writes its running word when it ends: it is waited for.
  if (achievementThread != kSysNullHandle) {
    // The wait can come this late because the thread uses only members of the World object itself,
    // the write mask and its two atomics, and none of the objects released above.
    Sys_WaitForSingleObject(achievementThread, kSysInfinite);
    Sys_CloseHandle(achievementThread);
    achievementThread = kSysNullHandle;
  }
}

void World::Halt() {
  if (InputManager* input = EngineInput()) input->StopVibration();
  if (level != nullptr) level->StopEntities();
}

uint8_t World::IsLevelBuilt() const {
  // buildPart counts from 0, so with a partCount of 3 the level is built once buildPart reaches 3.
  return levelInfo != nullptr && buildPart == levelInfo->partCount ? 1 : 0;
}

ViewCamera* World::GetSceneCamera() const { return scene != nullptr ? scene->viewCamera : nullptr; }

Drawable* World::CreateRenderObject(int32_t file_id) {
  auto* object = new StaticModel();
  object->SetModel(file_id, EngineRenderer());
  // Without a scene the model is still made and returned, and then the caller alone holds it.
  if (scene != nullptr) {
    scene->AddDrawable(object);
  }
  return object;
}

AnimatedModel* World::CreateModelObject(int32_t file_id) {
  auto* object = new AnimatedModel();
  object->SetModel(file_id, EngineRenderer());
  if (scene != nullptr) {
    scene->AddDrawable(object);
  }
  return object;
}

CharacterModel* World::CreateCharacterModel() {
  // Tested before the model is made, so none is created without a scene to own it. A missing
  // renderer only skips Init.
  if (scene == nullptr) return nullptr;
  auto* model = new CharacterModel();
  if (Renderer* renderer = EngineRenderer()) model->Init(renderer);
  scene->AddDrawable(model);
  return model;
}

bool World::LoadHints() {
  // The old table is dropped before the read, so the method can be called again.
  delete[] hints;
  hints = nullptr;
  hintCount = 0;
  ArchiveManager* manager = GetArchiveManager();
  MemoryStream stream = MemoryStream::OpenArchiveFile(manager->FindFile(guest_data::kHintFileName));
  if (!ReadHintTable(stream, &hints, &hintCount)) return false;
  if (levelInfo != nullptr && SkipsEarlyHints(levelInfo->index)) {
    // -1 is the same mark ShowHint leaves on a used hint, so these entries count as already shown.
    // The second bound covers short tables: with 4 hints only entries 2 and 3 are marked.
    for (int32_t i = 2; i <= 5 && i < hintCount; ++i) hints[i] = -1;
  }
  return true;
}

void World::ShowHint(int32_t index) {
  if (index < 0 || index >= hintCount) {
    DataLog("World: hint %d is not in the %d hints of \"%s\"", index, hintCount, guest_data::kHintFileName);
    return;
  }
  StorageManager* storage = GetLevelStateServices().GetStorageManager();
  // Without a storage manager there are no options to ask, and hints count as allowed.
  uint8_t allowed = storage != nullptr ? storage->GetOptions()->hints : 1;
  if (index == kAlwaysHint) {
    // The progress record's mode word (its slot: 0, 1 or 2).
    if (progress != nullptr && progress->saved_slot != 0) return;
    // Reached only in mode 0 or without a progress record; it overrides the player's switch read
    // above.
    allowed = 1;
  }
  WorldDisplay* display = holder != nullptr ? holder->display : nullptr;
  // Leaving here does not use the hint up: one refused because the option is off or the display is
  // missing can still show later. An entry of -1 stops even the repeating hints.
  if (allowed == 0 || hints[index] == -1 || display == nullptr) return;
  display->ShowHint(hints[index]);
  // Marked only after it was handed to the display. Hint 7 is shown by the first call, and the
  // second finds -1 and returns.
  if (index != kAlwaysHint && index != kRepeatingHint) hints[index] = -1;
}

Entity* World::FindEntityByName(const char* text) const {
  return level != nullptr ? level->FindEntityByName(text) : nullptr;
}

Entity* World::GetEntityByIndex(int32_t index) const { return level != nullptr ? level->GetEntity(index) : nullptr; }

Entity* World::GetCurrentRegion() const { return camera != nullptr ? camera->region : nullptr; }

SoundSlot* World::PlaySound(int32_t sound) {
  SoundManager* manager = EngineSound();
  // Callers must expect null; StopSound accepts it, so a returned slot can be passed on untested.
  return feedbackEnabled != 0 && manager != nullptr ? manager->PlaySound(sound) : nullptr;
}

SoundSlot* World::PlaySoundAt(int32_t sound, int32_t px, int32_t py, int32_t distance_scale, int32_t start_offset) {
  SoundManager* manager = EngineSound();
  if (feedbackEnabled == 0 || manager == nullptr) return nullptr;
  // Sounds lie in the plane z = 0; the 16.16 coordinates become floats here, so 0x18000 gives 1.5.
  const float position[3] = {FixedToFloat(px), FixedToFloat(py), guest_data::kZero};
  return manager->PlaySoundAt(sound, position, static_cast<uint32_t>(start_offset), FixedToFloat(distance_scale));
}

void World::StopSound(SoundSlot* slot) {
  SoundManager* manager = EngineSound();
  // The feedback switch covers stopping too: while it is off, a sound started earlier is left as
  // it is.
  if (feedbackEnabled != 0 && manager != nullptr && slot != nullptr) manager->StopSound(slot);
}

void World::Vibrate(uint32_t left, uint32_t right, int32_t milliseconds) {
  InputManager* input = EngineInput();
  // Speeds above 65535 are capped before they are narrowed to 16 bits. A plain cast would turn
  // 70000 into 4464, a weak vibration instead of the strongest.
  if (feedbackEnabled != 0 && input != nullptr)
    input->StartVibration(MotorSpeed(left), MotorSpeed(right), milliseconds);
}
