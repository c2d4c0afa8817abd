#pragma once
// A model's frames: the utility library's frame head extended with the draw matrix, visibility, bone links
// and draw flags; the walks that draw an instance's tree and copy or free it.

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_frame.h"

class ModelResource;
class Renderer;
struct MeshContainer;
struct TextureSubstitutionList;

inline constexpr uint32_t kFrameBoneLinkCapacity = 10;
inline constexpr uint32_t kFrameFlagNamedModel = 0x80000;

struct Frame : GfxFrame {
  GfxMatrix drawMatrix;
  uint8_t visible;
  // Relative to the parent matrix of the last frame-bounds pass.
  GfxMatrix boundsMatrix;
  // Bone i of boneLinkContainers[k] is this frame, for k below boneLinkCount.
  MeshContainer* boneLinkContainers[kFrameBoneLinkCapacity];
  uint32_t boneLinkBones[kFrameBoneLinkCapacity];
  uint32_t boneLinkCount;
  uint32_t flags;

  Frame* Sibling() const { return static_cast<Frame*>(sibling); }
  Frame* FirstChild() const { return static_cast<Frame*>(first_child); }
  MeshContainer* FirstContainer() const;
  // False (and nothing stored) once the ten links are taken.
  bool AddBoneLink(MeshContainer* container, uint32_t bone);
};

// A new frame on the game's heap with identity matrices and everything else clear; null when out of memory.
Frame* NewFrame();
// Frees the frame and its name; nothing it points at.
void FreeFrame(Frame* frame);
// A new copy of `name` on the game's heap in *out, or absent for an absent name. Always 0.
int32_t CopyName(const char* name, char** out);

// Calls fn(frame) for every frame of the tree; depth is bounded by the loader, sibling chains are walked
// in a loop.
template <typename Fn>
void ForEachFrame(Frame* root, Fn&& fn) {
  for (Frame* f = root; f != nullptr; f = f->Sibling()) {
    fn(f);
    ForEachFrame(f->FirstChild(), fn);
  }
}

class FrameTree {
 public:
  static void Draw(ModelResource* resource, Renderer* renderer, Frame* root, uint32_t instance_flags,
                   const TextureSubstitutionList* substitutions);
  static void UpdateBoneMatrixPointers(void* ignored, Frame* frame);
  static void DrawMeshes(ModelResource* resource, Renderer* renderer, Frame* frame, uint32_t inherited_flags,
                         const TextureSubstitutionList* substitutions);
  // Deep copy sharing the mesh containers; null when out of memory (nothing is left allocated).
  static Frame* Copy(ModelResource* resource, const Frame* source);
  static void Delete(Frame* frame);
  static void ResetBoneLinks(ModelResource* resource, Frame* root, Renderer* renderer);
};
