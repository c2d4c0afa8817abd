// A model's files: the descriptor (model file name, material entries with texture names and shading
// values) and a static mesh read through MeshResource (an X-format file image, its materials and bounding
// sphere). Every input is read as both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/tagged_alloc.h"
#include "game/render/material.h"
#include "game/render/mesh/mesh_resource.h"
#include "game/render/model_descriptor.h"
#include "game/render/renderer.h"
#include "game/render/renderer_kernel.h"
#include "game/render/texture_record.h"
#include "platform/quor/log.h"

// The fuzz-only framework: plain allocation (no linear region) and a renderer with no devices; only the
// loading path runs here, so the renderer's drawing calls are never reached.
void* GameOperatorNew(size_t size) { return std::malloc(size); }
void GameOperatorDelete(void* block) { std::free(block); }
void BeginLinearAllocRegion() {}
void EndLinearAllocRegion() {}
Renderer::Renderer() : loaderDevice(nullptr), loaderCommandBuffer(nullptr), mainEffect(nullptr) {}
void RendererLog(const char*, ...) {}
GfxDevice* Renderer::GetLoaderDevice() { return loaderDevice; }
void Renderer::ApplyMaterial(uint32_t) { std::abort(); }
uint32_t Renderer::GetPassVariant(uint32_t) const { std::abort(); }

namespace {

void ReadDescriptor(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  ModelDescriptor descriptor;
  descriptor.Read(stream);
  // Every entry's strings are terminated inside their blocks.
  for (uint32_t i = 0; i < descriptor.entryCount; ++i)
    for (const char* name : descriptor.entries[i].textureNames)
      if (name != nullptr) (void)descriptor.FindEntry(static_cast<uint32_t>(name[0]));
}

void ReadMesh(const uint8_t* data, size_t size) {
  static Renderer renderer;
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  MeshResource mesh;
  if (!mesh.Load(&stream, &renderer)) {
    if (mesh.materials != nullptr || mesh.materialCount != 0) std::abort();
    return;
  }
  // What drawing reads: each material's first texture, one per subset.
  for (uint32_t i = 0; i < mesh.materialCount; ++i) (void)mesh.materials[i].HasTranslucentTexture0();
  mesh.Unload();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    for (const char* category : {"game", "gfxutil"}) quor::log::Category(category).SetMaxLevel(quor::log::kError);
    return true;
  }();
  (void)quiet;
  ReadDescriptor(data, size);
  ReadMesh(data, size);
  return 0;
}
