// A level geometry descriptor (the mesh file's name and material entries) and the level mesh file it names,
// built through the level's hierarchy allocator; every input is read as both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/data/level_geometry_record.h"
#include "game/data/level_hierarchy_allocator.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/tagged_alloc.h"
#include "game/render/model_descriptor.h"
#include "game/render/renderer.h"
#include "game/render/renderer_kernel.h"
#include "platform/quor/log.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"

// The fuzz-only framework: plain allocation (no linear region) and a renderer with no devices; only the
// loading path runs here, so the renderer's drawing calls are never reached.
void* GameOperatorNew(size_t size) { return std::malloc(size); }
void GameOperatorDelete(void* block) { std::free(block); }
void SuspendLinearAllocRegion() {}
void ResumeLinearAllocRegion() {}
Renderer::Renderer() : mainDevice(nullptr), loaderDevice(nullptr), loaderCommandBuffer(nullptr), mainEffect(nullptr) {}
void RendererLog(const char*, ...) {}
GfxDevice* Renderer::GetLoaderDevice() { return nullptr; }
// No layout is asked for normals or tangents: the conversion's generators stay out of the fuzzed path.
void Renderer::QueryMeshNormalTangent(GfxMesh*, uint8_t* has_normal, uint8_t* has_tangent) {
  *has_normal = 0;
  *has_tangent = 0;
}

namespace {

void ReadDescriptor(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  ModelDescriptor descriptor;
  if (descriptor.Read(stream) && descriptor.GetFileName() == nullptr && descriptor.entryCount != 0) std::abort();
}

void CheckTree(const LevelFrame* frame) {
  for (const LevelFrame* f = frame; f != nullptr; f = f->Sibling()) {
    if (const LevelMeshContainer* c = f->Container(); c != nullptr) {
      if (c->Mesh() == nullptr || (c->num_materials != 0 && c->materialArray == nullptr)) std::abort();
      for (uint32_t i = 0; i < c->num_materials; ++i) (void)c->materialArray[i].HasTranslucentTexture0();
    }
    CheckTree(f->FirstChild());
  }
}

void ReadHierarchy(const uint8_t* data, size_t size) {
  static Renderer renderer;
  LevelHierarchyAllocator allocator(&renderer, nullptr);
  GfxFrame* root = nullptr;
  if (GfxUtil_LoadMeshHierarchyFromXInMemory(data, static_cast<uint32_t>(size), 544, nullptr, &allocator, nullptr,
                                             &root, nullptr) != 0) {
    if (root != nullptr) std::abort();
    return;
  }
  CheckTree(static_cast<LevelFrame*>(root));
  GfxUtil_FrameDestroy(root, &allocator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    for (const char* category : {"game", "gfxutil"}) quor::log::Category(category).SetMaxLevel(quor::log::kError);
    return true;
  }();
  (void)quiet;
  ReadDescriptor(data, size);
  ReadHierarchy(data, size);
  return 0;
}
