/*
 * Holds a world's entities in one array and fills it from the level object file, one object per
 * call. LoadLevelObject checks the record's type code, has the factory construct the entity, lets
 * it read itself from the stream and passes it to AddEntity, after which the level owns it.
 * FinishLoading must follow the last object, since it builds the type lists and resolves the
 * links. The passes then walk the array in load order, and DestroyEntities empties it.
 */
#include "game/world/level.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/render/effects/record_reader.h"
#include "game/world/collision_map.h"
#include "game/world/entity.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kPlayerTypeCode = 4;
constexpr int32_t kCompanionTypeCode = 14;
constexpr int32_t kSolidTypeCode = 1;
// A type code and the shortest record (an empty name, the box and no link).
constexpr int64_t kShortestObjectBytes = 4 + 1 + 24 + 1;

}  // namespace

Level::Level(World* owner) : world(owner) {}

Level::~Level() { DestroyEntities(); }

bool Level::AddEntity(Entity* entity) {
  if (entity == nullptr) return false;
  if (entityCount >= kLevelEntityCapacity) {
    DataLog("Level: entity \"%s\" is refused: the level holds %d entities", entity->name != nullptr ? entity->name : "",
            kLevelEntityCapacity);
    return false;
  }
  const int32_t code = entity->typeCode;
  if (code < 0 || code >= kEntityTypeCodeCount) {
    DataLog("Level: entity \"%s\" has type code %d, outside 0 to %d", entity->name != nullptr ? entity->name : "", code,
            kEntityTypeCodeCount - 1);
    return false;
  }
  // Registration comes after the other checks because nothing here takes it back: an entity
  // refused for a full level or a bad code must not leave a solid in the collision map. Without a
  // world or map the entity is added unregistered.
  if (code == kSolidTypeCode) {
    CollisionMap* map = world != nullptr ? world->collisionMap : nullptr;
    auto* solid = dynamic_cast<SolidBlock*>(entity);
    if (map != nullptr && (solid == nullptr || !map->RegisterSolid(solid))) return false;
  }
  entities[entityCount++] = entity;
  ++typeCounts[code];
  // This reallocates the lists of all codes, so a typeLists pointer fetched earlier is stale after
  // a late addition.
  if (typeListsBuilt) AllocateTypeLists();
  return true;
}

// typeCounts first gives the list sizes, is then zeroed and serves as the fill position, ending at
// its old value. For entities of codes 1, 4, 1 the list of code 1 gets room for two and holds
// entities 0 and 2. An entity's typeCode must not change after AddEntity, or the fill would run
// past a list.
void Level::AllocateTypeLists() {
  for (int32_t code = 0; code < kEntityTypeCodeCount; ++code) {
    delete[] typeLists[code];
    typeLists[code] = typeCounts[code] > 0 ? new Entity*[static_cast<size_t>(typeCounts[code])] : nullptr;
    typeCounts[code] = 0;
  }
  for (int32_t i = 0; i < entityCount; ++i) {
    const int32_t code = entities[i]->typeCode;
    typeLists[code][typeCounts[code]++] = entities[i];
  }
  typeListsBuilt = true;
}

// The type lists are complete before the first ResolveLinks, but while one entity resolves, those
// after it have not yet been given their level index by this loop.
void Level::FinishLoading() {
  AllocateTypeLists();
  for (int32_t i = 0; i < entityCount; ++i) {
    entities[i]->levelIndex = i;
    entities[i]->ResolveLinks();
  }
}

Entity* Level::FindEntityByName(const char* text) const {
  if (text == nullptr) return nullptr;
  for (int32_t i = 0; i < entityCount; ++i) {
    if (entities[i]->name != nullptr && std::strcmp(entities[i]->name, text) == 0) return entities[i];
  }
  return nullptr;
}

void Level::UpdateEntities() {
  for (int32_t i = 0; i < entityCount; ++i) {
    Entity* e = entities[i];
    if ((e->flags & kEntityNearCameraOnly) == 0 || e->IsInCameraRegion()) e->Update();
  }
}

void Level::MarkRenderChanged() {
  for (int32_t i = 0; i < entityCount; ++i)
    if (entities[i] != nullptr) entities[i]->flags |= kEntityRenderChanged;
}

void Level::DrawEntities(Renderer* renderer) {
  for (int32_t i = 0; i < entityCount; ++i) {
    Entity* e = entities[i];
    if ((e->flags & kEntityRenderChanged) != 0) e->OnVisibilityChanged(renderer);
    e->SyncRender(renderer);
    e->flags &= ~kEntityRenderChanged;
  }
}

void Level::InteractEntities() {
  constexpr uint32_t kInitiator = kEntityInteractionTarget | kEntityInteractionInitiator;
  for (int32_t a = 0; a < entityCount; ++a) {
    Entity* initiator = entities[a];
    // An initiator needs both flags, so two initiators each receive the other: with entities 0 and
    // 1, entity 1 gets Interact(0) first, then entity 0 gets Interact(1).
    if ((initiator->flags & kInitiator) != kInitiator) continue;
    for (int32_t b = 0; b < entityCount; ++b) {
      Entity* target = entities[b];
      if (target != initiator && (target->flags & kEntityInteractionTarget) != 0) target->Interact(initiator);
    }
  }
}

void Level::StopEntities() {
  for (int32_t i = 0; i < entityCount; ++i) entities[i]->Halt();
}

// Nothing is read here to mark where one entity's state begins, so loading must meet the same
// entities in the same order as saving did.
void Level::LoadEntityStates(Stream& stream) {
  for (int32_t i = 0; i < entityCount; ++i) entities[i]->LoadState(stream);
}

void Level::SaveEntityStates(Stream& stream) {
  for (int32_t i = 0; i < entityCount; ++i) entities[i]->SaveState(stream);
}

void Level::DestroyEntities() {
  for (int32_t code = 0; code < kEntityTypeCodeCount; ++code) {
    delete[] typeLists[code];
    typeLists[code] = nullptr;
    typeCounts[code] = 0;
  }
  typeListsBuilt = false;
  // Slots are nulled while entityCount still stands, so GetEntity gives null for an entity already
  // destroyed. A second call finds a count of zero and destroys nothing.
  for (int32_t i = 0; i < entityCount; ++i) {
    if (entities[i] != nullptr) entities[i]->Destroy(1);
    entities[i] = nullptr;
  }
  entityCount = 0;
}

namespace {

// Reports a fault against the object file being loaded.
bool LoadFault(Level* level, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool LoadFault(Level* level, const char* format, ...) {
  char fault[384];
  va_list args;
  va_start(args, format);
  std::vsnprintf(fault, sizeof fault, format, args);
  va_end(args);
  QuitOnDataFault(level->objectStream != nullptr ? level->objectStream->source_name() : "level object file", "%s",
                  fault);
  return false;
}

// Closes the object file when the load ends by a fault, whether it returns or the title's end unwinds it,
// and after its last object.
class ObjectFileCloser {
 public:
  explicit ObjectFileCloser(Level* level) : level_(level) {}
  ~ObjectFileCloser() {
    if (keep_) return;
    level_->objectStream.reset();
    level_->objectCount = 0;
  }
  void Keep() { keep_ = true; }

 private:
  Level* level_;
  bool keep_ = false;
};

// Constructs, reads and adds one entity of the code; false after a fault (the entity is then destroyed).
bool LoadEntity(Level* level, EntityFactory factory, int32_t code, int32_t index) {
  // Until AddEntity succeeds this pointer owns the entity, and an early return deletes it; after
  // the release the level destroys it.
  std::unique_ptr<Entity> entity(factory(code, level->world));
  if (entity == nullptr) return LoadFault(level, "object %d (type code %d) could not be made", index, code);
  if (!entity->Read(*level->objectStream)) return false;
  if (!level->AddEntity(entity.get())) {
    return LoadFault(level, "object %d (\"%s\", type code %d) finds no room: at most %d entities and %d regions", index,
                     entity->name != nullptr ? entity->name : "", code, kLevelEntityCapacity,
                     kCollisionSolidCapacity);
  }
  entity.release();
  return true;
}

}  // namespace

bool LoadLevelEntities(Level* level, int32_t file_id, int32_t index) {
  if (level == nullptr) return false;
  // Index 0 replaces whatever file was open; for later indices file_id is not looked at.
  if (index == 0) level->objectStream.reset(new MemoryStream(MemoryStream::OpenArchiveFile(file_id)));
  return LoadLevelObject(level, index);
}

bool LoadLevelObject(Level* level, int32_t index) {
  if (level == nullptr || level->objectStream == nullptr) return false;
  if (index == 0) level->objectCount = 0;
  // From here a return closes the file unless Keep was called. LoadFault can still name the
  // stream, since the closer runs only after the return value is computed.
  ObjectFileCloser closer(level);
  MemoryStream& stream = *level->objectStream;
  if (index == 0) {
    if (stream.size() < 4) return LoadFault(level, "the level object file has no object count");
    const uint32_t count = ReadU32(stream);
    const int64_t left = stream.size() - stream.Tell();
    // The product is formed in 64 bits, so a huge count cannot wrap to a small size; 10 objects
    // need 300 bytes left.
    if (count > static_cast<uint32_t>(kLevelEntityCapacity) || count * kShortestObjectBytes > left) {
      return LoadFault(level,
                       "%u objects do not fit: a level holds at most %d, each takes at least %d of the %lld bytes",
                       count, kLevelEntityCapacity, static_cast<int>(kShortestObjectBytes),
                       static_cast<long long>(left));
    }
    level->objectCount = static_cast<int32_t>(count);
    // An empty file is done with at once.
    if (count == 0) return true;
  }
  if (index < 0 || index >= level->objectCount) {
    closer.Keep();
    return true;
  }

  uint32_t code = 0;
  if (!record_reader::ReadWord(stream, &code)) return false;
  const char* class_name = EntityTypeClassName(static_cast<int32_t>(code));
  if (class_name == nullptr) return LoadFault(level, "object %d has type code %u, which names no class", index, code);
  const int32_t type_code = static_cast<int32_t>(code);
  EntityFactory factory = FindEntityType(type_code);
  EntityFactory companion = type_code == kPlayerTypeCode ? FindEntityType(kCompanionTypeCode) : nullptr;
  if (factory == nullptr || (type_code == kPlayerTypeCode && companion == nullptr)) {
    return LoadFault(level, "object %d has type code %d (%s), whose class is not built", index, type_code, class_name);
  }
  // A player record makes two entities, so with 511 in the level it is refused before either is
  // made: 511 + 2 is past 512.
  const int32_t needed = type_code == kPlayerTypeCode ? 2 : 1;
  if (level->entityCount + needed > kLevelEntityCapacity) {
    return LoadFault(level, "object %d (type code %d) would be past the %d entities a level holds", index, type_code,
                     kLevelEntityCapacity);
  }

  // Taken after the type code, so that seeking back gives the companion the same bytes the player
  // read.
  const int record = stream.Tell();
  if (!LoadEntity(level, factory, type_code, index)) return false;
  if (type_code == kPlayerTypeCode) {
    // The player's record yields its companion too.
    stream.Seek(record, kSeekSet);
    if (!LoadEntity(level, companion, kCompanionTypeCode, index)) return false;
  }
  // With 3 objects, indices 0 and 1 keep the file open and index 2 lets it close.
  if (index < level->objectCount - 1) closer.Keep();
  return true;
}

// Uses a stream of its own, so an object file being loaded keeps its place.
uint32_t ReadFirstU32OfFile(int32_t file_id) {
  MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
  return stream.size() >= 4 ? ReadU32(stream) : 0;
}
