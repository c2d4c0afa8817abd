/*
 * Acquires a group of textures by id and gives them back; each Load is paired with one Release,
 * which comes before the next Load because Load overwrites the slots without releasing them.
 */
#include "game/render/mesh/texture_set.h"

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "game/render/texture_record.h"

void TextureSet::Load(const int32_t (&ids)[kTextureSetSlots], Renderer* renderer) {
  for (TextureRecord*& slot : slots) slot = nullptr;
  for (int k = 0; k < kTextureSetSlots; ++k) {
    if (ids[k] == -1) continue;
    slots[k] = AcquireTexture(GetArchiveManager(), ids[k], guest_data::kTextureSetSourceFile,
                              guest_data::kTextureSetSourceLines[k], renderer);
  }
}

void TextureSet::Release() {
  for (TextureRecord* slot : slots)
    if (slot != nullptr) ReleaseTexture(slot, 0);
}
