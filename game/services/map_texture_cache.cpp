/*
 * Serves map meshes from the archive manager's record cache: a request resolves the file's
 * variant, then acquires the record under both ids, with a callback that loads it from the stream.
 */
#include "game/services/map_texture_cache.h"

#include "game/data/archive_manager.h"
#include "game/render/texture_record.h"
#include "game/render/variant_file_id.h"
#include "platform/quor/kernel/dbg_print.h"

MeshRecord* AcquireMapTexture(ArchiveManager* manager, int32_t file_id, const char*, int, Renderer* renderer) {
  if (manager == nullptr || file_id < 0) return nullptr;
  const int32_t variant = ResolveVariantFileId(file_id);
  return manager->Acquire<MeshRecord>(file_id, variant, [&](MeshRecord& record, Stream* stream) {
    if (!record.Load(stream, renderer))
      DbgPrint("AcquireMapTexture: \"%s\" (file %d) is not a mesh that can be loaded; it draws nothing",
               manager->GetFileName(record.file_id), record.file_id);
  });
}

void ReleaseMapTexture(ArchiveManager* manager, MeshRecord* record, uint8_t destroy_now) {
  // With destroy_now at zero the call does nothing and the record stays cached.
  if (destroy_now != 0) ReleaseRecordFrom(manager, record);
}
