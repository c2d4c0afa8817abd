/*
 * Converts, reads and places what level objects have in common, so that their own Read and Update
 * code stays short. The readers take the stream where the object's own record left off and report
 * a short record as a data fault with a false result, which the caller passes on. Lights and
 * texture sets made here belong to the object that asked for them and go back through the matching
 * Drop function.
 */
#include "game/world/objects/object_support.h"

#include "game/character/character.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/render/effects/record_reader.h"
#include "game/render/light.h"
#include "game/render/material.h"
#include "game/render/mesh/texture_set.h"
#include "game/render/model/drawable.h"
#include "game/world/collision_map.h"
#include "game/world/entity.h"

namespace {

// A light record: the type, position, colour, sizes and the two ranges; types 2 to 5 add three words of
// direction or target.
constexpr int kLightRecordBytes = 12 * 4;
constexpr int kLightDirectionBytes = 3 * 4;

// A texture set is the three pairs of a drawable's texture substitutions.
static_assert(sizeof(TextureSet) == sizeof(TextureSubstitutionList));

const char* NameOf(const Entity& entity) { return entity.name != nullptr ? entity.name : ""; }

}  // namespace

// The product is taken in 64 bits because milliseconds * 60 leaves the 32-bit range above
// 35,791,394 ms. 50 ms gives 3 steps, and 16 ms gives 0.
int32_t MillisecondsToSteps(int32_t milliseconds) {
  return static_cast<int32_t>(int64_t{milliseconds} * 60 / 1000);
}

int32_t RecordTimeToSteps(int32_t milliseconds) {
  return milliseconds == -1 ? -1 : MillisecondsToSteps(milliseconds);
}

bool ReadObjectLight(MemoryStream& stream, const Entity& owner, Light** light) {
  *light = nullptr;
  // The type is peeked from the buffer without moving the stream, since Light::Read must still
  // find the record from its first word.
  const int at = stream.Tell();
  const int left = stream.size() - at;
  uint32_t type = 0;
  if (left >= 4) {
    const uint8_t* bytes = stream.buffer() + at;
    type = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  }
  // That is 60 bytes for types 2 to 5 and 48 otherwise. Checking before the allocation means a
  // short record leaves nothing to free.
  const int needed = kLightRecordBytes + (type >= 2 && type <= 5 ? kLightDirectionBytes : 0);
  if (left < needed) {
    QuitOnDataFault(stream.source_name(), "object \"%s\" ends inside its light record (%d of %d bytes)",
                    NameOf(owner), left > 0 ? left : 0, needed);
    return false;
  }
  Light* made = GameNew<Light>();
  if (made == nullptr) {
    DataLog("Object \"%s\": no memory for its light; it works without one", NameOf(owner));
    // The skip keeps the fields that follow the light, such as a trap's texture ids, at the right
    // offset.
    stream.Seek(needed, kSeekCurrent);
    return true;
  }
  made->Read(stream);
  *light = made;
  return true;
}

void DropObjectLight(Light* light) { GameDelete(light); }

void PlaceLightAtEntity(Light* light, const Entity& entity) {
  float p[3];
  IntsToVector3ScaleA(p, entity.x, entity.y, entity.z);
  light->SetPosition({p[0], p[1], p[2]});
}

void PlaceRenderObject(Drawable* object, int32_t x, int32_t y) {
  float position[3];
  IntsToVector4ScaleA(position, x, y);
  object->position = {position[0], position[1], position[2]};
  object->matrixValid = 0;
}

bool CheckObjectSegment(MemoryStream& stream, const Entity& owner, int32_t handle) {
  if (handle >= 0) return true;
  QuitOnDataFault(stream.source_name(), "object \"%s\" finds no room among the collision map's %d segments",
                  NameOf(owner), kCollisionSegmentCapacity);
  return false;
}

// Only the first of the three pairs is filled. The set comes from plain new, unlike the light, so
// the two Drop functions are not interchangeable.
TextureSet* NewTextureSet(int32_t first, int32_t second) {
  auto* set = new TextureSet;
  Engine* engine = GetEngineOrNull();
  set->Load({first, second, -1, -1, -1, -1}, engine != nullptr ? engine->renderer() : nullptr);
  return set;
}

bool ReadObjectTextureSet(MemoryStream& stream, TextureSet** set) {
  uint32_t first = 0, second = 0;
  if (!record_reader::ReadWord(stream, &first) || !record_reader::ReadWord(stream, &second)) return false;
  *set = NewTextureSet(static_cast<int32_t>(first), static_cast<int32_t>(second));
  return true;
}

void DropTextureSet(TextureSet* set) {
  if (set == nullptr) return;
  set->Release();
  delete set;
}

void UseTextureSet(Drawable* object, const TextureSet* set) {
  // The cast relies on the set being laid out as the substitution list, of which the assertion
  // above checks the size. A null set passes null on, which StrikeTrap::LoadState uses to take the
  // textures off.
  if (object != nullptr) object->SetDrawParam(reinterpret_cast<const TextureSubstitutionList*>(set));
}

Character* AsCharacter(Entity* entity) {
  return entity != nullptr && entity->typeCode == kCharacterTypeCode ? dynamic_cast<Character*>(entity) : nullptr;
}

int32_t UnitsFromRegionLeft(const Entity& entity) {
  if (entity.region == nullptr) return 0;
  // An entity at 0x48000 in a region starting at 0x10000 is 0x38000 away, which gives 3.
  return WrappingSub(entity.x, entity.region->x) / 0x10000;
}
