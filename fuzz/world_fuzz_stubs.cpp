// The stand-ins of the world fuzz targets: a world that makes its collision map and level and whose
// services make and play nothing, and what the characters reach of the engine, the scene and their models.
#include "fuzz/world_fuzz_stubs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/character/action_registry.h"
#include "game/framework/engine.h"
#include "game/render/mesh/texture_set.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/character_model.h"
#include "game/services/progress_data.h"
#include "game/world/collision_map.h"
#include "game/world/entity.h"
#include "game/world/level.h"
#include "game/world/world.h"

// Never reached by the readers: the characters' actions and trail, the world's hints and the drawing of
// the level's frame effects.
ActionClassTable BuiltInActionClasses() { return {}; }
void CharacterModel::RecordTrailPoints(const GfxVector3&, const GfxVector3&, float) {}
void ProgressData::SetRowBlob(int, uint8_t*, int32_t, bool) {}
void Level::DrawModelTypes(SceneRenderer*) {}
void World::ShowHint(int32_t) {}

// The fuzz-only world: its collision map and level, and services that make and play nothing; only the
// readers run here.
World::World(WorldHolder* owner, LevelInfo* info, ProgressData* record, MemoryStream* carry)
    : holder(owner), levelInfo(info), progress(record), carryStream(carry), timeScale(1.0f), smoothedTimeScale(1.0f) {
  collisionMap = new CollisionMap();
}
World::~World() {
  delete level;
  delete collisionMap;
}
void World::Halt() {}
Entity* World::FindEntityByName(const char* text) const { return level->FindEntityByName(text); }
Entity* World::GetEntityByIndex(int32_t index) const { return level->GetEntity(index); }
SoundSlot* World::PlaySoundAt(int32_t, int32_t, int32_t, int32_t, int32_t) { return nullptr; }
void World::StopSound(SoundSlot*) {}
void World::Vibrate(uint32_t, uint32_t, int32_t) {}
Drawable* World::CreateRenderObject(int32_t) { return nullptr; }
AnimatedModel* World::CreateModelObject(int32_t) { return nullptr; }
Entity* World::GetCurrentRegion() const { return nullptr; }
SoundSlot* World::PlaySound(int32_t) { return nullptr; }
// The pools have no free slot here (as when a level's pools are used up); a character read from a part
// file reaches them when it stops its body effects.
EffectSlot* World::StartEffectAt(int32_t, int32_t, int32_t, int32_t, int32_t) { return nullptr; }
FlashLightSlot* World::StartFlashLightAt(int32_t, int32_t, int32_t, int32_t) { return nullptr; }

// What a character reaches of the engine, the scene and its models: no engine, no scene and no model are
// made here, so only the texture sets of a record are; the rest is never reached.
Engine* GetEngineOrNull() { return nullptr; }
void* GameOperatorNew(size_t size) { return std::malloc(size); }
void GameOperatorDelete(void* block) { std::free(block); }
void TextureSet::Load(const int32_t (&)[kTextureSetSlots], Renderer*) {
  for (TextureRecord*& slot : slots) slot = nullptr;
}
void TextureSet::Release() {}
CharacterModel* World::CreateCharacterModel() { return nullptr; }
bool CharacterModel::Load(int32_t) { std::abort(); }
void CharacterModel::Reset() { std::abort(); }
uint32_t ProgressData::SumColumn(int, int) const { std::abort(); }

namespace world_fuzz {

void RunLevelPasses(Level& level) {
  if (level.entityCount > kLevelEntityCapacity) std::abort();
  level.FinishLoading();
  for (int32_t i = 0; i < level.entityCount; ++i) {
    Entity* e = level.entities[i];
    if (e->levelIndex != i) std::abort();
    if (e->region != nullptr && e->region->typeCode != 1) std::abort();
  }
  level.UpdateEntities();
  level.InteractEntities();
  level.DestroyEntities();
}

}  // namespace world_fuzz
