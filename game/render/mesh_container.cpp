/*
 * Builds, draws and frees the meshes of a frame tree, in a rigid or a skinned form told apart by
 * whether skin_info is null. The X loader calls HierarchyAllocator for frames and meshes: a rigid
 * mesh goes through ConvertMesh, while a skinned one is cloned, given normals and tangents, and
 * split by BuildSkinnedMesh into bone combinations that fit the palette. LinkBones has to run
 * before a skinned draw can use its bones, as it allocates the matrix pointers the palette is
 * computed from. A container that fails partway is freed by DestroyMeshContainer, which relies on
 * its having started out zeroed.
 */
#include "game/render/mesh_container.h"

#include <bit>
#include <cstring>
#include <new>

#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/tagged_alloc.h"
#include "game/render/effect.h"
#include "game/render/frame_tree.h"
#include "game/render/mesh_conversion.h"
#include "game/render/model_resource.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr uint32_t kBlendedMeshOptions = 0x4000220;

template <typename T>
T* AllocateArray(size_t count) {
  // An empty request gives null without being a failure, so callers test the count along with the
  // pointer.
  if (count == 0) return nullptr;
  return static_cast<T*>(GameOperatorNew(sizeof(T) * count));
}

// For raw memory only: no destructor runs, so the material array goes through DeleteMaterialArray
// instead.
template <typename T>
void FreeArray(T*& p) {
  GameOperatorDelete(p);
  p = nullptr;
}

void SetUpSamplers(Renderer* renderer) {
  GfxDevice* device = renderer->mainDevice;
  for (uint32_t s = 0; s < 3; ++s) {
    Gfx_SetSamplerMinFilter(device, s, 1);
    Gfx_SetSamplerMagFilter(device, s, 1);
    Gfx_SetSamplerMipFilter(device, s, 1);
    Gfx_SetSamplerLodBias(device, s, std::bit_cast<uint32_t>(guest_data::kMeshSamplerLodBias));
  }
}

}  // namespace

const Material& MeshContainer::MaterialFor(uint32_t attrib_id) const {
  // Built on first use and shared by all containers; being static, it outlives the reference
  // returned here.
  static const Material kDefault;
  if (materialArray == nullptr || attrib_id >= num_materials) return kDefault;
  return materialArray[attrib_id];
}

const GfxBoneCombination* MeshContainer::Combinations() const {
  if (boneCombinations == nullptr) return nullptr;
  // With 5 combinations counted and room for 4 in the buffer, the result is null and Draw leaves
  // the container out.
  if (boneCombinations->GetBufferSize() / sizeof(GfxBoneCombination) < boneCombinationCount) return nullptr;
  return static_cast<const GfxBoneCombination*>(boneCombinations->GetBufferPointer());
}

void MeshContainer::Draw(ModelResource* resource, Renderer* renderer, MeshContainer* c, Frame* frame,
                         uint32_t flags, const TextureSubstitutionList* substitutions) {
  GfxMesh* mesh = c->Mesh();
  if (mesh == nullptr) return;  // a container whose mesh did not reach the main device
  renderer->SetWorldMatrix(&frame->drawMatrix);
  uint32_t passes = 0;

  if (c->skin_info == nullptr) {
    const bool depth_capture = renderer->IsPassKind1or3();
    Effect* effect = renderer->mainEffect;
    renderer->ApplyMaterial(flags);
    // An effect that did not begin is not ended: ending it would end someone else's begin.
    if (effect->Begin(&passes, 7) < 0) return;
    for (uint32_t p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      // The pass's own pixel shader, which an opaque subset unbinds and a translucent one needs back.
      GfxPixelShader* pass_shader = depth_capture ? Gfx_GetPixelShader(renderer->mainDevice) : nullptr;
      if (depth_capture) SetUpSamplers(renderer);
      for (uint32_t r = 0; r < c->attributeRangeCount; ++r) {
        const uint32_t attrib = c->attributeTable[r].attrib_id;
        const Material& m = c->MaterialFor(attrib);
        if (renderer->GetPassVariant(m.flags | flags) == 0) continue;
        if (depth_capture) {
          // Only an alpha-tested texture needs its pixel shader to write depth.
          Gfx_SetPixelShader(renderer->mainDevice, m.HasTranslucentTexture0() ? pass_shader : nullptr);
        } else {
          m.Apply(renderer, substitutions, 0);
          renderer->SetMaterialParameters(m.flags | flags, 1);
          SetUpSamplers(renderer);
        }
        GfxUtil_MeshDrawSubset(mesh, attrib);
      }
      effect->EndPass();
    }
    effect->End();
    return;
  }

  const GfxBoneCombination* combinations = c->Combinations();
  if (combinations == nullptr) return;
  // BuildSkinnedMesh keeps paletteSize at 26 or less; the cap of 40 bounds the writes to the
  // resource's palette whatever the container says.
  const uint32_t palette = c->paletteSize < kModelPaletteCapacity ? c->paletteSize : kModelPaletteCapacity;
  // Each combination is a draw of its own with its own Begin and End, because the palette is
  // refilled between them.
  for (uint32_t i = 0; i < c->boneCombinationCount; ++i) {
    const GfxBoneCombination& combination = combinations[i];
    const Material& m = c->MaterialFor(combination.attrib_id);
    const uint32_t f = m.flags | flags;
    if (renderer->GetPassVariant(f) == 0) continue;
    for (uint32_t j = 0; j < palette; ++j) {
      // Maps palette slot j to skeleton bone b: bone ids 4 and 9 put bone 4 in slot 0 and bone 9
      // in slot 1.
      const uint32_t b = combination.bone_id[j];
      // An unused slot, or a bone whose frame was not found, keeps the previous draw's matrix.
      if (b == kGfxNoBone || b >= c->boneCount || c->boneMatrixPointers == nullptr ||
          c->boneMatrixPointers[b] == nullptr)
        continue;
      // The offset matrix comes first: it takes a vertex from mesh space into the bone's space,
      // and the bone's frame matrix carries it on from there.
      GfxUtil_MatrixMultiply(&resource->palette[j], &c->boneOffsetMatrices[b], c->boneMatrixPointers[b]);
    }
    // The declaration describes the layout the mesh was built in, which the skin's bone count chose; a mesh
    // of several bones whose vertices each follow one is in the multi-bone layout all the same.
    renderer->ApplyMaterial(f | kDrawFlagSkinned | (c->UsesMultiBoneLayout() ? kDrawFlagMultiInfluence : 0));
    // Fetched after ApplyMaterial for each combination; a null effect skips this combination, not
    // the rest. With flags 0x100 and three bones, the word just applied is 0x20108.
    Effect* effect = renderer->currentEffect;
    if (effect == nullptr) continue;
    effect->SetMatrixArray(effect->GetParameterByName(0, guest_data::kBonePaletteParameterName), resource->palette,
                           c->paletteSize);
    // The parameters are all set before Begin, so no commit is asked for.
    m.Apply(renderer, substitutions, 0);
    effect->SetInt(effect->GetParameterByName(0, guest_data::kBoneInfluenceParameterName),
                   static_cast<int32_t>(c->maxVertexInfluences));
    passes = 0;
    if (effect->Begin(&passes, 7) < 0) continue;
    for (uint32_t p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      SetUpSamplers(renderer);
      // Unlike the rigid path, nothing has to put the pixel shader back, since the next
      // combination begins its passes afresh.
      if (renderer->IsPassKind1or3() && !m.HasTranslucentTexture0())
        Gfx_SetPixelShader(renderer->mainDevice, nullptr);
      // The subset number is the combination's index, not its attrib_id: the conversion can split
      // one material over several combinations, each a subset of the blended mesh.
      GfxUtil_MeshDrawSubset(mesh, i);
      effect->EndPass();
    }
    effect->End();
  }
}

// Gives a skinned container a fresh array of matrix pointers and links entry i to the frame under
// root that has bone i's name. A bone without a name or a frame is no error: its entry stays null
// and Draw passes over it. A rigid container has nothing to link and succeeds.
int32_t MeshContainer::LinkBones(ModelResource*, MeshContainer* c, Frame* root) {
  if (c->skin_info == nullptr) return kOk;
  const uint32_t n = c->skin_info->GetNumBones();
  FreeArray(c->boneMatrixPointers);
  c->boneMatrixPointers = AllocateArray<GfxMatrix*>(n);
  if (n != 0 && c->boneMatrixPointers == nullptr) return kOutOfMemory;
  // Cleared before any link is made, because Draw recognises a missing bone by its null pointer.
  for (uint32_t i = 0; i < n; ++i) c->boneMatrixPointers[i] = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const char* bone_name = c->skin_info->GetBoneName(i);
    if (bone_name == nullptr) continue;
    auto* frame = static_cast<Frame*>(GfxUtil_FrameFind(root, bone_name));
    if (frame != nullptr) frame->AddBoneLink(c, i);
  }
  return kOk;
}

int32_t HierarchyAllocator::CreateFrame(const char* name, GfxFrame** out) {
  // What the tree keeps must not land in the linear region, which the next load rewinds, so the
  // region is suspended while the callback runs. The destroy callbacks suspend it as well, so that
  // freeing happens under the same conditions as allocating.
  RegionSuspended suspended;
  *out = nullptr;
  Frame* frame = NewFrame();
  if (frame == nullptr) return kOutOfMemory;
  CopyName(name, &frame->name);
  *out = frame;
  return kOk;
}

int32_t HierarchyAllocator::DestroyFrame(GfxFrame* frame) {
  RegionSuspended suspended;
  FreeFrame(static_cast<Frame*>(frame));
  return kOk;
}

// Works in stages that share one result: materials, adjacency, then the rigid or the skinned mesh,
// each entered only while the result is still kOk. The common exit releases the device and, on
// failure, destroys the half-built container, so a new stage should report through the result
// rather than return.
int32_t HierarchyAllocator::CreateMeshContainer(const char* name, const GfxMeshData* mesh_data,
                                                const GfxXMaterial* materials, const GfxEffectInstance*,
                                                uint32_t num_materials, const uint32_t* adjacency,
                                                GfxSkinInfo* skin_info, GfxMeshContainer** out) {
  RegionSuspended suspended;
  *out = nullptr;
  if (mesh_data == nullptr || mesh_data->type != kGfxMeshDataMesh || mesh_data->mesh == nullptr ||
      GfxUtil_MeshGetVertexFormat(mesh_data->mesh) == 0 || renderer_ == nullptr)
    return kFail;
  GfxMesh* source = mesh_data->mesh;

  void* block = GameOperatorNew(sizeof(MeshContainer));
  if (block == nullptr) return kOutOfMemory;
  // Null pointers tell DestroyMeshContainer what there is to release, so it can take a container
  // stopped at any stage.
  std::memset(block, 0, sizeof(MeshContainer));
  auto* c = static_cast<MeshContainer*>(block);
  CopyName(name, &c->name);
  GfxDevice* device = GfxUtil_MeshGetDevice(source);
  const uint32_t faces = GfxUtil_MeshGetFaceCount(source);

  int32_t result = kOk;
  c->num_materials = num_materials;
  if (num_materials != 0) {
    c->materialArray = NewMaterialArray(num_materials);
    if (c->materialArray == nullptr) {
      // Keeps the count in step with the null array before the container is destroyed.
      c->num_materials = 0;
      result = kOutOfMemory;
    } else {
      // Without source materials the array keeps its default materials.
      for (uint32_t i = 0; i < num_materials && materials != nullptr; ++i)
        c->materialArray[i].InitFromDescriptor(renderer_, &materials[i], descriptor_);
    }
  }
  if (result == kOk && faces != 0) {
    // Three neighbours per triangle: 100 faces need 300 entries, or 1200 bytes.
    c->adjacency = AllocateArray<uint32_t>(static_cast<size_t>(faces) * 3);
    if (c->adjacency == nullptr) {
      result = kOutOfMemory;
    } else if (adjacency != nullptr) {
      std::memcpy(c->adjacency, adjacency, sizeof(uint32_t) * 3 * faces);
    } else {
      // Each entry becomes 0xFFFFFFFF, the mark for an edge with no neighbouring face.
      std::memset(c->adjacency, 0xFF, sizeof(uint32_t) * 3 * faces);
    }
  }

  if (result == kOk && skin_info == nullptr) {
    c->mesh_data.type = kGfxMeshDataMesh;
    // The container's own adjacency is passed because cleaning the mesh writes the new adjacency
    // back into it.
    c->mesh_data.mesh =
        renderer_->ConvertMesh(source, c->adjacency, guest_data::kVertexElements[6], 1, 1, 1, device);
    if (c->mesh_data.mesh == nullptr) result = kFail;
  } else if (result == kOk) {
    c->mesh_data.type = kGfxMeshDataMesh;
    const uint32_t bones = skin_info->GetNumBones();
    // Set before UsesMultiBoneLayout, which reads it: one bone chooses layout 7, two or more
    // choose layout 8.
    c->boneCount = bones;
    const GfxVertexElement* layout = guest_data::kVertexElements[c->UsesMultiBoneLayout() ? 8 : 7];
    GfxMesh* clone = nullptr;
    result = GfxUtil_MeshClone(source, GfxUtil_MeshGetOptions(source), layout, device, &clone);
    // The loader's skin lives in the linear region, which the next load rewinds: the container keeps a copy.
    if (result >= 0 && clone != nullptr) result = skin_info->Clone(&c->skin_info);
    // The container does not own the clone yet, so a failed skin copy has to release it here.
    if (result < 0 && clone != nullptr) {
      GfxUtil_MeshRelease(clone);
      clone = nullptr;
    }
    if (result >= 0 && clone != nullptr) {
      GfxUtil_ComputeNormals(clone, nullptr);
      // Runs after the normals are computed, because each tangent is made perpendicular to its
      // vertex's normal.
      ComputeTangentFrames(renderer_, clone, 0, 0, 0);
      // From here the container owns the clone, and a later failure frees it with the rest.
      c->unblendedMesh = clone;
      c->boneOffsetMatrices = AllocateArray<GfxMatrix>(bones);
      if (bones != 0 && c->boneOffsetMatrices == nullptr) {
        result = kOutOfMemory;
      } else {
        for (uint32_t b = 0; b < bones; ++b) {
          const GfxMatrix* offset = c->skin_info->GetBoneOffsetMatrix(b);
          if (offset != nullptr) {
            c->boneOffsetMatrices[b] = *offset;
          } else {
            GfxUtil_MatrixIdentity(&c->boneOffsetMatrices[b]);
          }
        }
        result = BuildSkinnedMesh(resource_, c);
      }
    } else if (result >= 0) {
      result = kFail;
    }
  }

  if (device != nullptr) Gfx_Device_Release(device);
  if (result < 0) {
    DestroyMeshContainer(c);
    return result;
  }
  *out = c;
  return kOk;
}

// Converts unblendedMesh, which is kept, into a mesh whose vertices index a palette of at most 26
// matrices. A skin of 10 bones gets a palette of 10; one of 60 gets 26 and is divided into
// combinations that each stay within that size.
int32_t HierarchyAllocator::BuildSkinnedMesh(ModelResource* resource, MeshContainer* c) {
  const uint32_t bones = c->skin_info->GetNumBones();
  c->paletteSize = bones < kMaxPaletteSize ? bones : kMaxPaletteSize;
  GfxMesh* blended = nullptr;
  int32_t result = c->skin_info->ConvertToIndexedBlendedMesh(
      c->unblendedMesh, kBlendedMeshOptions, c->paletteSize, c->adjacency, nullptr, nullptr, nullptr,
      &c->maxVertexInfluences, &c->boneCombinationCount, &c->boneCombinations, &blended);
  if (result < 0) return result;
  if (blended == nullptr) return kFail;
  // Stored before the declaration is touched, so that if a step below fails the caller's
  // DestroyMeshContainer releases the mesh.
  c->mesh_data.mesh = blended;
  GfxVertexElement declaration[kGfxMaxDeclLength];
  result = GfxUtil_MeshGetDeclaration(blended, declaration);
  if (result < 0) return result;
  // The four index bytes reach the shader as a packed colour.
  for (uint32_t i = 0; i < GfxUtil_GetDeclLength(declaration); ++i)
    if (declaration[i].usage == kGfxUsageBlendIndices && declaration[i].usage_index == 0)
      declaration[i].type = kGfxDeclTypeColor;
  // Only the description of the vertices changes: both index types are four bytes wide, so the
  // data stays in place.
  result = GfxUtil_MeshUpdateSemantics(blended, declaration);
  if (result < 0) return result;
  // A running maximum over the resource's containers: skins of 12, 30 and 20 bones leave 30.
  if (resource != nullptr && resource->maxBoneCount < bones) resource->maxBoneCount = bones;
  return kOk;
}

// Frees this one container and does not follow its next pointer. In a skinned container
// mesh_data.mesh and unblendedMesh are separate meshes, so each gets its own release.
int32_t HierarchyAllocator::DestroyMeshContainer(GfxMeshContainer* head) {
  RegionSuspended suspended;
  auto* c = static_cast<MeshContainer*>(head);
  if (c == nullptr) return kOk;
  FreeArray(c->name);
  FreeArray(c->adjacency);
  FreeArray(c->materials);
  FreeArray(c->boneOffsetMatrices);
  FreeArray(c->attributeTable);
  // Needs the count still intact, since the textures of each material are released before the
  // array goes.
  DeleteMaterialArray(c->materialArray, c->num_materials);
  FreeArray(c->boneMatrixPointers);
  if (c->boneCombinations != nullptr) c->boneCombinations->Release();
  c->boneCombinations = nullptr;
  if (c->mesh_data.mesh != nullptr) GfxUtil_MeshRelease(c->mesh_data.mesh);
  c->mesh_data.mesh = nullptr;
  if (c->skin_info != nullptr) c->skin_info->Release();
  c->skin_info = nullptr;
  if (c->unblendedMesh != nullptr) GfxUtil_MeshRelease(c->unblendedMesh);
  c->unblendedMesh = nullptr;
  GameOperatorDelete(c);
  return kOk;
}
