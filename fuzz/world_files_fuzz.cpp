// A world's level files: every input is read as a level object part file (regions, markers and mesh and
// model entities, characters, a player with its companion), as a map mesh whose faces become collision
// segments, as a level description and as a hint table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "game/character/action_registry.h"
#include "game/character/level_object_calls.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/render/mesh/texture_set.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/character_model.h"
#include "game/services/progress_data.h"
#include "game/world/camera.h"
#include "game/world/collision_map.h"
#include "game/world/entity_types.h"
#include "game/world/hint_table.h"
#include "game/world/level.h"
#include "game/world/level_info.h"
#include "game/world/mesh_entity.h"
#include "game/world/model_entity.h"
#include "game/world/objects/level_object_factory.h"
#include "game/world/world.h"
#include "platform/quor/log.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"

// The level objects draw, light and sound through the renderer and the world's services, which this
// target does not link: their codes are unknown types here, refused as the loader refuses any unknown
// code. Their records are read, cut at every length, by the objects' own tests.
EntityFactory LevelObjectFactory(int32_t) { return nullptr; }

// Never reached by the readers: the characters' actions, model bindings and trail, what they ask of the
// level objects they hold or stand on, the world's character queries and hints, and the drawing of the
// level's frame effects.
ActionClassTable BuiltInActionClasses() { return {}; }
void AnimatedModel::UnbindLastFrame() {}
void AnimatedModel::UpdateFrameBindings() {}
void CharacterModel::RecordTrailPoints(const GfxVector3&, const GfxVector3&, float) {}
void ProgressData::SetRowBlob(int, uint8_t*, int32_t, bool) {}
void Level::DrawModelTypes(SceneRenderer*) {}
void ReleaseHeldObject(Entity*, Character*) {}
void MoveHeldLight(Entity*) {}
uint8_t IsInModeThree(const Entity*) { return 0; }
int32_t FallingBlockDrop(const Entity*) { return 0; }
void World::ShowHint(int32_t) {}
void World::AwardAchievement(int32_t) {}
Character* World::FindCharacterOfKind(int32_t) const { return nullptr; }
Character* World::FindOpposingType3Character(Character*) const { return nullptr; }
Character* World::GetOpponentCandidate(Character*) const { return nullptr; }
void World::QueryType18Objects(int32_t, int32_t, Entity*) {}
Entity* World::QueryType21And16Objects(Character*, int32_t* distance) {
  if (distance != nullptr) *distance = 0;
  return nullptr;
}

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
void Camera::StartShake(int32_t, int32_t, int32_t, int32_t, int32_t) {}
Entity* World::GetCurrentRegion() const { return nullptr; }
SoundSlot* World::PlaySound(int32_t) { return nullptr; }
// The pools have no free slot here (as when a level's pools are used up); a character read from a part
// file reaches them when it stops its body effects.
EffectSlot* World::StartEffectAt(int32_t, int32_t, int32_t, int32_t, int32_t) { return nullptr; }
FlashLightSlot* World::StartFlashLightAt(int32_t, int32_t, int32_t, int32_t) { return nullptr; }
// What a character's command list reaches: no step runs here.
void World::ShowHudScreen(int32_t, int32_t) { std::abort(); }
uint8_t World::IsHudEmpty() { std::abort(); }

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
bool AnimatedModel::BindFrame(Drawable*, const char*) { std::abort(); }
int32_t AnimatedModel::FindAnimation(const char*) { std::abort(); }
Frame* AnimatedModel::FindFrame(const char*) const { std::abort(); }
float AnimatedModel::GetAnimationLength(int32_t) { std::abort(); }
float AnimatedModel::GetAnimationTime() { std::abort(); }
bool AnimatedModel::IsAnimationFinished(float) { std::abort(); }
void AnimatedModel::PlayAnimation(int32_t, float, bool) { std::abort(); }
void AnimatedModel::ResetMotion(float) { std::abort(); }
bool AnimatedModel::SetFrameFlags(const char*, uint8_t) { std::abort(); }
void AnimatedModel::UpdateFrameBounds(const GfxMatrix*, const Frame*) { std::abort(); }

namespace {

void ReadPartFile(const uint8_t* data, size_t size) {
  World world(nullptr, nullptr, nullptr, nullptr);
  world.level = new Level(&world);
  Level& level = *world.level;
  level.objectStream = std::make_unique<MemoryStream>(kStreamRead, static_cast<int>(size), data);
  for (int32_t i = 0; LoadLevelObject(&level, i); ++i) {
    if (level.objectStream == nullptr) break;
  }
  if (level.entityCount > kLevelEntityCapacity) std::abort();
  level.FinishLoading();
  for (int32_t i = 0; i < level.entityCount; ++i) {
    Entity* e = level.entities[i];
    if (e->levelIndex != i || e->name == nullptr) std::abort();
    if (e->region != nullptr && e->region->typeCode != 1) std::abort();
  }
  level.UpdateEntities();
  level.InteractEntities();
  level.DestroyEntities();
}

void ReadMapMesh(const uint8_t* data, size_t size) {
  GfxMesh* mesh = nullptr;
  if (GfxUtil_LoadMeshFromXInMemory(data, static_cast<uint32_t>(size), 0x110, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, &mesh) < 0 ||
      mesh == nullptr) {
    return;
  }
  auto map = std::make_unique<CollisionMap>();
  map->BuildFromMesh(mesh, "map.m");
  mesh->Release();
  if (map->floorCount > kCollisionSegmentCapacity || map->blockCount > kCollisionSegmentCapacity) std::abort();
  map->BuildIndices();
  int32_t x = 0, y = 0;
  for (int32_t cell = -4; cell <= 4; ++cell) {
    map->TestCell(cell, cell, 3);
    map->ScanRow(cell << 16, 0, 1, &x, &y, 3, 16 << 16);
    map->ScanRowForEdge(cell << 16, 0, -1, &x, &y, 0, 16 << 16);
    map->ScanRowForFloorEdge(cell << 16, 0, 1, &x, &y, 1, 16 << 16);
    map->MeasureFloorSpan(cell << 16, cell << 16, &x, &y, 3);
  }
}

void ReadDescription(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  LevelInfo info;
  LevelInfoLookups lookups;
  lookups.effectIndex = [](const char* name) { return name[0] != '\0' ? 1 : -1; };
  lookups.fileId = [](const char*) { return 2; };
  info.Read(stream, lookups);
  if (info.bandCount < 0 || info.bandCount > kLevelBandSlots || info.lightCount > kLevelLightSlots) std::abort();
  if (info.partCount > 0 && info.partFileIds == nullptr) std::abort();
  for (int32_t i = 0; i < info.partCount; ++i) (void)info.partFileIds[i];
  for (int32_t i = 0; i < info.overlayCount; ++i) (void)info.overlayPositions[i][2];
}

void ReadHints(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  int32_t* hints = nullptr;
  int32_t count = 0;
  if (ReadHintTable(stream, &hints, &count) && static_cast<size_t>(count) * 4 + 4 > size) std::abort();
  for (int32_t i = 0; i < count; ++i) (void)hints[i];
  delete[] hints;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool set_up = [] {
    quor::log::Category("game").SetMaxLevel(quor::log::kError);
    RegisterEntityType(15, &MakeEntity<MeshEntity>);
    return true;
  }();
  (void)set_up;
  ReadPartFile(data, size);
  ReadMapMesh(data, size);
  ReadDescription(data, size);
  ReadHints(data, size);
  return 0;
}
