/*
 * Reads an animated model entity: the common record, the model, then the drawable words, which
 * need the model added first to have something to act on.
 */
#include "game/world/model_entity.h"

#include "game/render/effects/record_reader.h"
#include "game/render/model/animated_model.h"
#include "game/world/mesh_entity.h"

bool ModelEntity::Read(MemoryStream& stream) {
  if (!Entity::Read(stream)) return false;
  uint32_t id = 0;
  if (!record_reader::ReadWord(stream, &id)) return false;
  modelFileId = static_cast<int32_t>(id);
  if (modelFileId != -1) model = static_cast<AnimatedModel*>(AddModelObject(modelFileId));
  return ReadRecordDrawableWords(*this, stream);
}
