/*
 * Turns archive files into cached graphics textures and removes them from the cache again. A
 * request by name becomes a file id, the id is resolved to its variant, and the archive manager
 * returns the record, with Load run through a callback on the file's stream. A release does
 * nothing unless its destroy flag is set; then the record goes through the teardown that serves
 * every record type.
 */
#include "game/render/texture_record.h"

#include <cstring>

#include "game/data/archive_manager.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/gfxutil/gfxutil_texture.h"

// Clearing the pointer makes a second call harmless, which matters because the destructor calls
// this again after an explicit release.
void TextureRecord::ReleaseTexture() {
  if (texture != nullptr) Gfx_Resource_Release(texture);
  texture = nullptr;
}

int32_t TextureRecord::Load(Stream* source, Renderer* renderer) {
  auto* memory = dynamic_cast<MemoryStream*>(source);
  // The size is tested while still signed; the cast below would turn a negative one into a huge
  // length.
  if (memory == nullptr || renderer == nullptr || memory->size() <= 0) return kGfxFail;
  GfxTexture* created = nullptr;
  if (GfxUtil_CreateTextureFromFileInMemory(renderer->GetLoaderDevice(), memory->buffer(),
                                            static_cast<uint32_t>(memory->size()), &created) < 0 ||
      created == nullptr)
    return kGfxFail;
  texture = created;
  flags = 0;
  GfxSurfaceDesc desc{};
  // If the description fails, flags stay 0, so the texture counts as not translucent and the load
  // still succeeds.
  if (Gfx_GetLevelDesc(texture, 0, &desc) >= 0) {
    switch (desc.format) {
      case 0x1A200053: case 0x1A200153: case 0x1A200054: case 0x1A200154:
        flags |= kTextureTranslucent;
        break;
      default:
        break;
    }
  }
  return 0;
}

TextureRecord* AcquireTexture(ArchiveManager* manager, int32_t file_id, const char*, int, Renderer* renderer) {
  if (manager == nullptr || file_id < 0) return nullptr;
  const int32_t variant = ResolveVariantFileId(file_id);
  return manager->Acquire<TextureRecord>(file_id, variant, [&](TextureRecord& record, Stream* stream) {
    // The failure goes no further than the log, so a non-null record can have a null texture and
    // users must test for it.
    if (record.Load(stream, renderer) < 0)
      DbgPrint("AcquireTexture: \"%s\" (file %d) is not a texture that can be loaded",
               manager->GetFileName(record.file_id), record.file_id);
  });
}

void ReleaseRecordFrom(ArchiveManager* manager, ResourceRecord* record) {
  if (record == nullptr || manager == nullptr) return;
  Stream* stream = record->stream;
  // The stream is saved and detached first because the record is gone by the time it is closed.
  // Unregistering comes before the delete, both to read file_id from a live record and to leave no
  // dangling pointer in the cache.
  record->stream = nullptr;
  manager->StoreRecord(record->file_id, nullptr);
  delete record;
  manager->CloseFile(stream);
}

void ReleaseTextureFrom(ArchiveManager* manager, TextureRecord* record, uint8_t destroy_now) {
  if (destroy_now != 0) ReleaseRecordFrom(manager, record);
}

void ReleaseTexture(TextureRecord* record, uint8_t destroy_now) {
  if (record == nullptr || destroy_now == 0) return;
  ReleaseTextureFrom(GetArchiveManager(), record, destroy_now);
}

TextureRecord* AcquireTextureByName(void*, Renderer* renderer, const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strcmp(name, guest_data::kNoTextureName) == 0) return nullptr;
  ArchiveManager* manager = GetArchiveManager();
  if (manager == nullptr) return nullptr;
  const int id = manager->FindFile(name);
  if (id < 0) {
    DbgPrint("AcquireTextureByName: no texture file \"%s\"", name);
    return nullptr;
  }
  return AcquireTexture(manager, id, __FILE__, __LINE__, renderer);
}
