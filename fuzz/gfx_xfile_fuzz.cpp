// Fuzz target of the X-format loaders: any bytes, read as a text or a binary X file, through the hierarchy
// loader and the single-mesh loader; what loads is then converted, optimised and animated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/quor/log.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"

namespace {

// Reads what level materials read of effect instances: every name to its end and every value's bytes.
void ReadEffects(const GfxEffectInstance* effects, uint32_t count) {
  size_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (effects[i].effect_filename) sum += std::strlen(effects[i].effect_filename);
    for (uint32_t d = 0; d < effects[i].num_defaults; ++d) {
      const GfxEffectDefault& e = effects[i].defaults[d];
      // Unlike the effect file name, a parameter name has no null check: each default the loader
      // counts must carry a terminated name.
      sum += std::strlen(e.parameter_name) + e.type;
      const auto* bytes = static_cast<const uint8_t*>(e.value);
      for (uint32_t b = 0; b < e.bytes; ++b) sum += bytes[b];
    }
  }
  // The volatile store uses the sum, so the compiler cannot drop the reads that produced it.
  volatile size_t sink = sum;
  (void)sink;
}

// Owns what it stores: names are copied, and the mesh and skin each gain a reference. The two
// Destroy methods undo exactly that, so a field added to a Create method needs its release there
// too.
class Allocator : public GfxAllocateHierarchy {
 public:
  int32_t CreateFrame(const char* name, GfxFrame** frame) override {
    auto* f = new GfxFrame{};
    f->name = name ? strdup(name) : nullptr;
    *frame = f;
    return 0;
  }
  int32_t CreateMeshContainer(const char* name, const GfxMeshData* mesh_data, const GfxXMaterial* materials,
                              const GfxEffectInstance* effects, uint32_t num_materials, const uint32_t* adjacency,
                              GfxSkinInfo* skin, GfxMeshContainer** container) override {
    ReadEffects(effects, num_materials);
    auto* c = new GfxMeshContainer{};
    c->name = name ? strdup(name) : nullptr;
    c->mesh_data = *mesh_data;
    // The struct copy above duplicates only the mesh pointer. This reference keeps the mesh alive
    // until DestroyMeshContainer releases it.
    c->mesh_data.mesh->AddRef();
    // Read what the game reads of the materials: every texture name to its end.
    size_t names = 0;
    for (uint32_t i = 0; i < num_materials; ++i)
      if (materials[i].texture_filename) names += std::strlen(materials[i].texture_filename);
    volatile size_t sink = names;
    (void)sink;
    const uint32_t faces = mesh_data->mesh->GetNumFaces();
    // Three neighbours per face, computed in size_t so a large face count cannot wrap at 32 bits.
    // The extra element keeps the array non-empty: 2 faces allocate 7 entries and copy 6, and 0
    // faces allocate 1 and copy none.
    c->adjacency = new uint32_t[size_t{faces} * 3 + 1];
    std::memcpy(c->adjacency, adjacency, size_t{faces} * 3 * sizeof(uint32_t));
    // A mesh without skinning arrives with a null skin, and skin_info then keeps the null from its
    // initialisation, which Exercise and DestroyMeshContainer test.
    if (skin) {
      skin->AddRef();
      c->skin_info = skin;
    }
    *container = c;
    return 0;
  }
  int32_t DestroyFrame(GfxFrame* frame) override {
    free(frame->name);
    delete frame;
    return 0;
  }
  int32_t DestroyMeshContainer(GfxMeshContainer* c) override {
    free(c->name);
    delete[] c->adjacency;
    c->mesh_data.mesh->Release();
    if (c->skin_info) c->skin_info->Release();
    delete c;
    return 0;
  }
};

// Siblings are walked by the loop and children by recursion, so stack use grows with the depth of
// the tree and not with the number of siblings. A null frame ends either one.
void Exercise(GfxFrame* frame) {
  for (; frame; frame = frame->sibling) {
    for (GfxMeshContainer* c = frame->mesh_container; c; c = c->next) {
      GfxMesh* mesh = c->mesh_data.mesh;
      if (c->skin_info) {
        GfxMesh* blended = nullptr;
        GfxBuffer* combinations = nullptr;
        uint32_t count = 0, influences = 0;
        if (c->skin_info->ConvertToIndexedBlendedMesh(mesh, 0x220, 26, c->adjacency, nullptr, nullptr, nullptr,
                                                      &influences, &count, &combinations, &blended) == 0) {
          // The conversion reports how many combinations it made, and each is drawn as a subset of
          // the blended mesh. Both outputs belong to this block and are released only when the
          // conversion succeeded.
          for (uint32_t i = 0; i < count; ++i) blended->DrawSubset(i);
          combinations->Release();
          blended->Release();
        }
      }
      GfxMesh* clean = nullptr;
      if (GfxUtil_CleanMesh(mesh, c->adjacency, &clean, nullptr, nullptr) == 0) {
        // Cleaning may change the mesh, so the container's adjacency is not reused. A new array is
        // sized from the cleaned face count and filled before OptimizeInplace reads it.
        std::vector<uint32_t> adjacency(size_t{clean->GetNumFaces()} * 3);
        clean->GenerateAdjacency(0.001f, adjacency.data());
        clean->OptimizeInplace(0x7000000, adjacency.data(), nullptr, nullptr, nullptr);
        GfxUtil_ComputeNormals(clean, nullptr);
        clean->DrawSubset(0);
        clean->Release();
      }
    }
    Exercise(frame->first_child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    quor::log::Category("gfxutil").SetMaxLevel(-1);
    return true;
  }();
  (void)quiet;
  // Inputs that do not start like an X file get one of the two headers, so mutations reach the bodies.
  std::string file(reinterpret_cast<const char*>(data), size);
  // Input starting with 'x' is kept whole. Otherwise the first byte is replaced by a header its
  // low bit selects: 'A' (65) gives the binary one and 'B' (66) the text one. Empty input becomes
  // the bare text header.
  if (size == 0 || data[0] != 'x') file = std::string((size && (data[0] & 1)) ? "xof 0303bin 0032" : "xof 0303txt 0032") +
                                          file.substr(size ? 1 : 0);
  Allocator allocator;
  GfxFrame* root = nullptr;
  GfxAnimController* controller = nullptr;
  if (GfxUtil_LoadMeshHierarchyFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0x220, nullptr,
                                             &allocator, nullptr, &root, &controller) == 0) {
    Exercise(root);
    GfxVector3 centre;
    float radius;
    GfxUtil_FrameCalculateBoundingSphere(root, &centre, &radius);
    // A file can load without any animation, in which case the controller stays null.
    if (controller) {
      GfxAnimController* clone = nullptr;
      if (controller->CloneAnimationController(controller->GetMaxNumAnimationOutputs(),
                                               controller->GetMaxNumAnimationSets(), 2, 4, &clone) == 0) {
        // Links the clone's outputs to the frames' matrices by name, so advancing it writes into
        // the tree. The clone must therefore be finished before GfxUtil_FrameDestroy frees the
        // frames.
        GfxUtil_FrameRegisterNamedMatrices(root, clone);
        clone->SetTrackEnable(0, true);
        // The weight change starts at 0.0 and lasts 0.25, so the step of 0.1 lands inside it and
        // the step of 10.0 goes well past its end.
        clone->KeyTrackWeight(0, 0.5f, 0.0, 0.25, kGfxTransitionLinear);
        clone->AdvanceTime(0.1, nullptr);
        clone->AdvanceTime(10.0, nullptr);
        clone->Release();
      }
      controller->AdvanceTime(0.5, nullptr);
      controller->Release();
    }
    // Takes the same allocator that built the tree, so each new and strdup meets its matching
    // delete and free.
    GfxUtil_FrameDestroy(root, &allocator);
  }
  GfxMesh* mesh = nullptr;
  GfxBuffer* materials = nullptr;
  GfxBuffer* adjacency = nullptr;
  GfxBuffer* effects = nullptr;
  uint32_t count = 0;
  if (GfxUtil_LoadMeshFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0x110, nullptr, &adjacency,
                                    &materials, &effects, &count, &mesh) == 0) {
    for (uint32_t i = 0; i < count; ++i) mesh->DrawSubset(i);
    // The effect instances live in the buffer's memory, so they are read before effects is
    // released below.
    ReadEffects(static_cast<const GfxEffectInstance*>(effects->GetBufferPointer()), count);
    uint32_t ranges = 0;
    // The first call, with no table, only asks for the number of ranges; the second fills a table
    // of that size.
    mesh->GetAttributeTable(nullptr, &ranges);
    std::vector<GfxAttributeRange> table(ranges);
    mesh->GetAttributeTable(table.data(), &ranges);
    effects->Release();
    materials->Release();
    adjacency->Release();
    mesh->Release();
  }
  return 0;
}
