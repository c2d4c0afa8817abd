#include "game/world/objects/level_object_26.h"

#include <new>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/render/effects/record_reader.h"
#include "game/render/mesh/texture_set.h"
#include "game/world/objects/object_support.h"

namespace {

// A frame's texture set: slot 1 the first texture, slot 2 the frame's own, the others none. Null when it
// cannot be allocated: that frame then draws the mesh's own textures.
TextureSet* NewFrame(int32_t first, int32_t own) {
  auto* set = new (std::nothrow) TextureSet;
  if (set == nullptr) return nullptr;
  Engine* engine = GetEngineOrNull();
  set->Load({first, own, -1, -1, -1, -1}, engine != nullptr ? engine->renderer() : nullptr);
  return set;
}

}  // namespace

LevelObject26::LevelObject26(int32_t type_code, World* world) : MeshEntity(type_code, world) {
  flags |= kEntityNearCameraOnly;
}

LevelObject26::~LevelObject26() {
  if (frames == nullptr) return;
  for (int32_t i = 0; i < frameCount; ++i) DropTextureSet(frames[i]);
  delete[] frames;
}

bool LevelObject26::Read(MemoryStream& stream) {
  if (!MeshEntity::Read(stream)) return false;
  uint32_t rate = 0, count = 0, first = 0;
  if (!record_reader::ReadWord(stream, &rate) || !record_reader::ReadWord(stream, &count)) return false;
  const int32_t n = static_cast<int32_t>(count);
  // The update takes the frame modulo the count, and the first id is there even for a count of 0.
  if (n < 1) {
    QuitOnDataFault(stream.source_name(), "object \"%s\" has %d texture frames (at least 1)",
                    name != nullptr ? name : "", n);
    return false;
  }
  if (!record_reader::CheckCount(stream, n, 4, "texture frames")) return false;
  frameRate = static_cast<int32_t>(rate);
  frames = new TextureSet*[n]();
  frameCount = n;
  record_reader::ReadWord(stream, &first);
  const auto first_id = static_cast<int32_t>(first);
  frames[0] = NewFrame(first_id, first_id);
  for (int32_t i = 1; i < n; ++i) {
    uint32_t id = 0;
    record_reader::ReadWord(stream, &id);
    frames[i] = NewFrame(first_id, static_cast<int32_t>(id));
  }
  stepCount = 0;
  return true;
}

int32_t LevelObject26::FrameAt(int32_t steps) const {
  if (frameCount <= 0) return 0;
  // In 64 bits the product cannot overflow; a negative rate runs the frames backward, still in range.
  const int64_t frame = int64_t{frameRate} * steps / 60 % frameCount;
  return static_cast<int32_t>(frame < 0 ? frame + frameCount : frame);
}

void LevelObject26::Update() {
  if (frames != nullptr) UseTextureSet(firstRenderObject, frames[FrameAt(stepCount)]);
  // After 2^31 steps the clock wraps rather than overflowing.
  stepCount = static_cast<int32_t>(static_cast<uint32_t>(stepCount) + 1u);
  ApplyPendingFlags();
}
