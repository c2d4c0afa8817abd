#pragma once
// The entity container of a world: up to 512 entities in load order (an entity's position is its level
// index) and, once loading has finished, one list per type code of its entities in level order. It is
// filled from the level object files one object per call, so that the world is built in steps behind the
// loading screen, and runs the level's passes over all entities.

#include <cstdint>
#include <memory>

#include "game/world/entity_types.h"

class Entity;
class MemoryStream;
class Renderer;
class SceneRenderer;
class Stream;
class World;

inline constexpr int32_t kLevelEntityCapacity = 512;

class Level {
 public:
  explicit Level(World* world);
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  // Closes an object file still being loaded; the entities are destroyed by DestroyEntities.
  ~Level();

  // Appends the entity and counts it under its type code; type code 1 also registers it as a static solid
  // of the world's collision map. False (logged, nothing changed) when the level is full, the type code is
  // outside 0..63 or the collision map has no room for another solid; the caller keeps the entity.
  bool AddEntity(Entity* entity);
  // After the last object: the type lists, then every entity's level index and its ResolveLinks.
  void AllocateTypeLists();
  void FinishLoading();
  Entity* GetEntity(int32_t index) const {
    return index >= 0 && index < entityCount ? entities[index] : nullptr;
  }
  // The first entity in level order with that name (byte for byte); unnamed entities are skipped.
  Entity* FindEntityByName(const char* text) const;

  // The passes, in level order.
  void UpdateEntities();
  void DrawEntities(Renderer* renderer);
  void SyncRenderObjects(Renderer* renderer) { DrawEntities(renderer); }
  // Flags every entity's render state as changed (the next drawn frame calls their OnVisibilityChanged).
  void MarkRenderChanged();
  void InteractEntities();
  void StopEntities();
  void ForEachEntitySlot14() { StopEntities(); }
  void LoadEntityStates(Stream& stream);
  void SaveEntityStates(Stream& stream);
  // Frees the type lists, then destroys every entity (flags 1) in level order.
  void DestroyEntities();
  // Hands the frame effects of the objects of type codes 30, 31 and 32 to the scene, which draws and owns
  // them from then on; once, after loading has finished.
  void DrawModelTypes(SceneRenderer* scene);
  void DrawModelList(SceneRenderer* scene, int32_t type_code);

  // Fields in order.
  World* world;
  int32_t entityCount = 0;
  Entity* entities[kLevelEntityCapacity] = {};
  int32_t typeCounts[kEntityTypeCodeCount] = {};
  Entity** typeLists[kEntityTypeCodeCount] = {};
  // The level object file being loaded, and its object count (0 when none is).
  std::unique_ptr<MemoryStream> objectStream;
  int32_t objectCount = 0;
  // Set once the type lists are made: an entity added later is listed at once, so no count runs past
  // its list.
  bool typeListsBuilt = false;
};

// Loads object number `index` of the level object file: index 0 opens the file and reads its count, the last
// index closes it. The record's type code selects the class (a code 4 record also yields the companion,
// code 14, read from the same record). False after a data fault naming the file (an unknown code, a code
// whose class is not built, a malformed record, a level or collision map with no room left); the file is then
// closed and its further objects load nothing.
bool LoadLevelEntities(Level* level, int32_t file_id, int32_t index);
// The same over the object file already open in the level's object stream.
bool LoadLevelObject(Level* level, int32_t index);
// The first u32 of the file (a level object file's object count); 0 for a file shorter than that.
uint32_t ReadFirstU32OfFile(int32_t file_id);
