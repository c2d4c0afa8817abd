// A world's level files: every input is read as a level object part file (regions, markers and mesh and
// model entities, characters, a player with its companion), as a map mesh whose faces become collision
// segments, as a level description and as a hint table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/world_fuzz_stubs.h"
#include "game/character/level_object_calls.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/render/mesh/texture_set.h"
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
// code. Their records are read, through the level build, by level_objects_fuzz.cpp.
EntityFactory LevelObjectFactory(int32_t) { return nullptr; }
// What the characters ask of the level objects they hold or stand on.
void ReleaseHeldObject(Entity*, Character*) {}
void MoveHeldLight(Entity*) {}
uint8_t IsInModeThree(const Entity*) { return 0; }
int32_t FallingBlockDrop(const Entity*) { return 0; }
// The world's queries for the characters, the achievements and the camera: none here.
void Camera::StartShake(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void World::AwardAchievement(int32_t) {}
Character* World::FindCharacterOfKind(int32_t) const { return nullptr; }
Character* World::FindOpposingType3Character(Character*) const { return nullptr; }
Character* World::GetOpponentCandidate(Character*) const { return nullptr; }
void World::QueryType18Objects(int32_t, int32_t, Entity*) {}
Entity* World::QueryType21And16Objects(Character*, int32_t* distance) {
  if (distance != nullptr) *distance = 0;
  return nullptr;
}
// What a character's command list reaches: no step runs here.
void World::ShowHudScreen(int32_t, int32_t) { std::abort(); }
uint8_t World::IsHudEmpty() { std::abort(); }

namespace {

void ReadPartFile(const uint8_t* data, size_t size) {
  World world(nullptr, nullptr, nullptr, nullptr);
  world.level = new Level(&world);
  Level& level = *world.level;
  level.objectStream = std::make_unique<MemoryStream>(kStreamRead, static_cast<int>(size), data);
  for (int32_t i = 0; LoadLevelObject(&level, i); ++i) {
    if (level.objectStream == nullptr) break;
  }
  // Every entity here was read from a record, which names it.
  for (int32_t i = 0; i < level.entityCount; ++i)
    if (level.entities[i]->name == nullptr) std::abort();
  world_fuzz::RunLevelPasses(level);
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
