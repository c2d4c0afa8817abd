#pragma once
// The texture cache: one reference-counted record per archive file id, loaded on first request on the
// loader device and kept for the run; and the variant rule that model and texture requests share.

#include <cstdint>

#include "game/data/resource_cache.h"
#include "game/render/variant_file_id.h"
#include "platform/sdk/gfx/gfx.h"

class ArchiveManager;
class Renderer;
class Stream;

// Texture flag: the top level is a block-compressed format with alpha (drawn as translucent).
inline constexpr uint32_t kTextureTranslucent = 0x1;

struct TextureRecord : ResourceRecord {
  TextureRecord() = default;
  explicit TextureRecord(int32_t id) { file_id = id; }
  ~TextureRecord() override { ReleaseTexture(); }

  void Clear() {
    texture = nullptr;
    flags = 0;
  }
  void ReleaseTexture();
  // Creates the texture from the whole file in `stream` on the renderer's loader device. 0, or
  // kGfxFail for bytes that do not decode (the record then holds no texture).
  int32_t Load(Stream* stream, Renderer* renderer);
  bool IsTranslucent() const { return (flags & kTextureTranslucent) != 0; }

  GfxTexture* texture = nullptr;
  uint32_t flags = 0;
};


// The cached record with one more reference; null for the not-found id -1 (nothing is locked or looked up
// for it). A texture that does not decode is kept without a texture and logged. The call site only tags the
// request.
TextureRecord* AcquireTexture(ArchiveManager* manager, int32_t file_id, const char* source_file, int source_line,
                              Renderer* renderer);
// A forced release of any cached record: unregistered, destroyed, its pending stream closed.
void ReleaseRecordFrom(ArchiveManager* manager, ResourceRecord* record);

// Only a forced release removes the record (the cache keeps textures for the run).
void ReleaseTexture(TextureRecord* record, uint8_t destroy_now);
void ReleaseTextureFrom(ArchiveManager* manager, TextureRecord* record, uint8_t destroy_now);
// None for an absent or empty name, the no-texture name, or a name that is not in the archives (logged).
TextureRecord* AcquireTextureByName(void* ignored, Renderer* renderer, const char* name);
