/*
 * Turns an X-format file held in memory into a drawable mesh with a bounding sphere and one
 * material per subset, then draws and frees it. Load parses the file, measures the sphere from the
 * locked vertices and builds the material array from the buffer the parser returns. Draw walks
 * that array by materialCount, using the same index for material and subset. Unload comes before a
 * second Load, because Load overwrites the mesh and the array without releasing them.
 */
#include "game/render/mesh/mesh_resource.h"

#include <bit>
#include <new>

#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/tagged_alloc.h"
#include "game/render/device_helpers.h"
#include "game/render/effect.h"
#include "game/render/material.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"

namespace {

constexpr uint32_t kSystemMemoryMesh = 0x110;
constexpr uint32_t kLockReadOnly = 16;
constexpr uint32_t kAlphaPassBit = 0x100;

const char* SourceName(Stream* stream) {
  auto* memory = dynamic_cast<MemoryStream*>(stream);
  return memory != nullptr && memory->source_name() != nullptr ? memory->source_name() : "mesh file";
}

// One sampler for each of a material's three textures. The LOD bias is a float passed as its raw
// bits, hence the bit_cast.
void SetUpSamplers(GfxDevice* device) {
  for (uint32_t s = 0; s < 3; ++s)
    SetSamplerStates(device, s, 1, 1, 0, std::bit_cast<uint32_t>(guest_data::kMeshSamplerLodBias));
}

void ReleaseBuffer(GfxBuffer*& buffer) {
  if (buffer != nullptr) buffer->Release();
  buffer = nullptr;
}

}  // namespace

bool MeshResource::Load(Stream* stream, Renderer* renderer) {
  auto* memory = dynamic_cast<MemoryStream*>(stream);
  if (memory == nullptr || renderer == nullptr) return false;
  GfxDevice* device = renderer->GetLoaderDevice();
  loaderBuffer = renderer->GetLoaderBuffer();

  // Parsing starts at the stream's current position, so the size is what remains: 1000 bytes read
  // from position 200 leave 800.
  const int at = memory->Tell();
  const uint8_t* data = memory->ReadInPlace(0);
  const int size = memory->size() - at;
  GfxBuffer* material_buffer = nullptr;
  uint32_t count = 0;
  BeginLinearAllocRegion();
  const int32_t result =
      data != nullptr && size > 0
          ? GfxUtil_LoadMeshFromXInMemory(data, static_cast<uint32_t>(size), kSystemMemoryMesh, device, nullptr,
                                          &material_buffer, nullptr, &count, &mesh)
          : kGfxFail;
  // Closed before the result is tested, so the failure return does not leave the region open.
  EndLinearAllocRegion();
  if (result < 0) {
    ReleaseBuffer(material_buffer);
    DbgPrint("MeshResource: \"%s\" is not a mesh that can be loaded (0x%08X)", SourceName(stream),
             static_cast<uint32_t>(result));
    return false;
  }

  if (mesh != nullptr) {
    void* vertices = nullptr;
    const uint32_t vertex_count = mesh->GetNumVertices();
    const uint32_t stride = mesh->GetNumBytesPerVertex();
    // A vertex buffer that does not lock leaves the sphere as it was, and loading goes on.
    if (mesh->LockVertexBuffer(kLockReadOnly, &vertices) >= 0) {
      // The position is every vertex's first element.
      if (vertices != nullptr && vertex_count > 0 && stride >= sizeof(GfxVector3))
        GfxUtil_ComputeBoundingSphere(static_cast<const GfxVector3*>(vertices), vertex_count, stride,
                                      &boundingCentre, &boundingRadius);
      mesh->UnlockVertexBuffer();
    }
  }

  const auto* list =
      material_buffer != nullptr ? static_cast<const XMaterialRecord*>(material_buffer->GetBufferPointer()) : nullptr;
  // The parser's count is checked against the buffer's real size before the list is indexed: 5
  // materials in a buffer with room for 4 fail the load.
  if (count > 0 && (list == nullptr || material_buffer->GetBufferSize() / sizeof(XMaterialRecord) < count)) {
    ReleaseBuffer(material_buffer);
    DbgPrint("MeshResource: \"%s\" declares %u materials it does not hold", SourceName(stream), count);
    return false;
  }
  if (count > 0) {
    void* block = GameOperatorNew(sizeof(Material) * count);
    if (block == nullptr) {
      materials = nullptr;
      ReleaseBuffer(material_buffer);
      DbgPrint("MeshResource: no memory for the %u materials of \"%s\"", count, SourceName(stream));
      return false;
    }
    auto* array = static_cast<Material*>(block);
    // The block is raw memory, so each material is constructed in place; Unload mirrors this with
    // explicit destructor calls before it frees the block.
    for (uint32_t i = 0; i < count; ++i) new (&array[i]) Material();
    materials = array;
    materialCount = count;
    for (uint32_t i = 0; i < materialCount; ++i) materials[i].InitFromDescriptor(renderer, &list[i], nullptr);
  }
  ReleaseBuffer(material_buffer);
  return true;
}

bool MeshResource::Unload() {
  if (materials != nullptr) {
    for (uint32_t i = materialCount; i-- > 0;) {
      materials[i].textures.Release();
      materials[i].~Material();
    }
    GameOperatorDelete(materials);
    materials = nullptr;
  }
  // Draw walks the count: no materials, no count.
  materialCount = 0;
  if (mesh != nullptr) mesh->Release();
  mesh = nullptr;
  return true;
}

void MeshResource::Draw(Renderer* renderer, uint32_t material_flags, const TextureSubstitutionList* substitutions) {
  renderer->ApplyMaterial(material_flags);
  Effect* effect = renderer->mainEffect;
  uint32_t passes = 0;
  if (effect == nullptr || effect->Begin(&passes, 7) < 0) return;
  for (uint32_t p = 0; p < passes; ++p) {
    effect->BeginPass(p);
    SetUpSamplers(renderer->mainDevice);
    for (uint32_t i = 0; i < materialCount; ++i) {
      if (!renderer->IsPassKind1or3()) {
        const TextureRecord* first = materials[i].textures.texture[0];
        // A translucent first texture adds 0x100 to the caller's flags, so 0x8 becomes 0x108. A
        // variant of 0 for that word skips the subset in this pass.
        const uint32_t word =
            material_flags | (first != nullptr && first->IsTranslucent() ? kAlphaPassBit : 0u);
        if (renderer->GetPassVariant(word) == 0) continue;
        // The pass is already open here, so Apply is asked to commit the changed parameters before
        // the draw.
        materials[i].Apply(renderer, substitutions, 1);
      }
      if (mesh != nullptr) mesh->DrawSubset(i);
    }
    effect->EndPass();
  }
  effect->End();
}
