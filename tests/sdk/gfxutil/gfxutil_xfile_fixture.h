#pragma once
// Fixtures for the X loaders: a small skinned, animated model in text form, its binary encoding, and an
// allocate-hierarchy object that records every callback and counts what is still alive.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/gfxutil/gfxutil_frame.h"

namespace gfxutil::testing {

// Root { Body { BodyMesh (5 vertices, a quad and a triangle, 2 materials, 2 bones), Arm }, Leg } and an
// animation set "Walk" that turns Arm from identity to 90 degrees about y and moves it to (2, 4, 6) over
// 100 ticks at 100 ticks per second.
extern const char kModelText[];

// The text file encoded as a binary X file (numbers with a '.' become floats, others integers).
std::string ToBinary(const std::string& text);

class RecordingAllocator : public GfxAllocateHierarchy {
 public:
  struct Call {
    std::string what;  // "frame", "container"
    std::string name;  // "<null>" for no name
    uint32_t materials = 0;
    std::vector<std::string> textures;
    bool effects_without_files = true;
    bool skinned = false;
    uint32_t faces = 0;
    std::vector<uint32_t> adjacency;
  };

  int32_t CreateFrame(const char* name, GfxFrame** frame) override;
  int32_t CreateMeshContainer(const char* name, const GfxMeshData* mesh_data, const GfxXMaterial* materials,
                              const GfxEffectInstance* effect_instances, uint32_t num_materials,
                              const uint32_t* adjacency, GfxSkinInfo* skin_info,
                              GfxMeshContainer** container) override;
  int32_t DestroyFrame(GfxFrame* frame) override;
  int32_t DestroyMeshContainer(GfxMeshContainer* container) override;

  std::vector<Call> calls;
  int live_frames = 0;
  int live_containers = 0;
  int fail_container_at = -1;  // the number of the container call that answers 0x80004005
  int containers_seen = 0;
};

// A hierarchy load through a RecordingAllocator, destroyed with the object.
struct Loaded {
  RecordingAllocator allocator;
  GfxFrame* root = nullptr;
  GfxAnimController* controller = nullptr;
  int32_t result = 0;

  explicit Loaded(const std::string& file, bool want_controller = true);
  ~Loaded();
};

inline const float* M(const GfxFrame* f) { return &f->transformation_matrix.m[0][0]; }

}  // namespace gfxutil::testing
