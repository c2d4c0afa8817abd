/*
 * Reads a static mesh entity from its record: the common part first, then the mesh, then the
 * drawable words, in stream order. The last step is shared with the animated model entity.
 */
#include "game/world/mesh_entity.h"

#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/render/effects/record_reader.h"
#include "game/render/model/drawable.h"

// Both words are read even without a render object, so the stream stays in step. Bits outside the
// mask survive: flags 0x1 with a word of 0xFFFF give 0x2F1.
bool ReadRecordDrawableWords(Entity& entity, MemoryStream& stream) {
  uint32_t flag_word = 0, parameter = 0;
  if (!record_reader::ReadWord(stream, &flag_word) || !record_reader::ReadWord(stream, &parameter)) return false;
  if (Drawable* first = entity.firstRenderObject) {
    first->renderFlags = (first->renderFlags & ~kRecordDrawableFlagBits) | (flag_word & kRecordDrawableFlagBits);
    // The drawable's float parameter is its colour scale.
    first->colourScale = FixedToFloat(static_cast<int32_t>(parameter));
  }
  return true;
}

bool MeshEntity::Read(MemoryStream& stream) {
  if (!Entity::Read(stream)) return false;
  uint32_t id = 0;
  if (!record_reader::ReadWord(stream, &id)) return false;
  if (static_cast<int32_t>(id) != -1) mesh = AddRenderObject(static_cast<int32_t>(id));
  return ReadRecordDrawableWords(*this, stream);
}
