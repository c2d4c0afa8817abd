/*
 * Builds, copies, draws and frees trees of frames linked by first child and next sibling. Copies
 * share their mesh containers with the source, so drawing first points the containers' bone
 * matrices at the frames of the tree at hand and then draws the meshes. Sibling chains are mostly
 * walked in loops and children by recursion, so stack use grows with depth.
 */
#include "game/render/frame_tree.h"

#include <cstring>
#include <vector>

#include "game/framework/game_operator_new.h"
#include "game/render/mesh_container.h"
#include "platform/quor/kernel/dbg_print.h"

MeshContainer* Frame::FirstContainer() const { return static_cast<MeshContainer*>(mesh_container); }

bool Frame::AddBoneLink(MeshContainer* container, uint32_t bone) {
  if (boneLinkCount >= kFrameBoneLinkCapacity) {
    DbgPrint("Frame \"%s\": more than %u bone links; bone %u is not linked", name != nullptr ? name : "",
             kFrameBoneLinkCapacity, bone);
    return false;
  }
  boneLinkContainers[boneLinkCount] = container;
  boneLinkBones[boneLinkCount] = bone;
  ++boneLinkCount;
  return true;
}

Frame* NewFrame() {
  void* block = GameOperatorNew(sizeof(Frame));
  if (block == nullptr) return nullptr;
  // GameOperatorNew gives raw memory and no constructor runs, so this clears the links, name,
  // counts and flags; visible is 0 too until a caller sets it.
  std::memset(block, 0, sizeof(Frame));
  auto* frame = static_cast<Frame*>(block);
  GfxUtil_MatrixIdentity(&frame->transformation_matrix);
  GfxUtil_MatrixIdentity(&frame->drawMatrix);
  GfxUtil_MatrixIdentity(&frame->boundsMatrix);
  return frame;
}

void FreeFrame(Frame* frame) {
  if (frame == nullptr) return;
  GameOperatorDelete(frame->name);
  GameOperatorDelete(frame);
}

int32_t CopyName(const char* name, char** out) {
  *out = nullptr;
  if (name == nullptr) return 0;
  const size_t n = std::strlen(name) + 1;
  auto* copy = static_cast<char*>(GameOperatorNew(n));
  // When memory runs out, *out stays null and the result is still 0, so a caller learns of it from
  // the pointer.
  if (copy != nullptr) std::memcpy(copy, name, n);
  *out = copy;
  return 0;
}

void FrameTree::Draw(ModelResource* resource, Renderer* renderer, Frame* root, uint32_t instance_flags,
                     const TextureSubstitutionList* substitutions) {
  // Must come before the draw: a container shared by several copies holds one set of bone
  // pointers, which still name the frames of whichever tree was updated last.
  UpdateBoneMatrixPointers(nullptr, root);
  DrawMeshes(resource, renderer, root, instance_flags, substitutions);
}

void FrameTree::UpdateBoneMatrixPointers(void*, Frame* root) {
  ForEachFrame(root, [](Frame* f) {
    for (uint32_t k = 0; k < f->boneLinkCount; ++k) {
      MeshContainer* c = f->boneLinkContainers[k];
      const uint32_t bone = f->boneLinkBones[k];
      // Links whose container is gone, has no pointer table or has fewer bones are passed over.
      if (c != nullptr && c->boneMatrixPointers != nullptr && bone < c->boneCount)
        c->boneMatrixPointers[bone] = &f->drawMatrix;
    }
  });
}

void FrameTree::DrawMeshes(ModelResource* resource, Renderer* renderer, Frame* frame, uint32_t inherited,
                           const TextureSubstitutionList* substitutions) {
  // Each frame's sibling chain is drawn before its children, and inherits this frame's flags too; the
  // children of the chain's frames follow in reverse chain order.
  struct Pending {
    Frame* frame;
    uint32_t flags;
  };
  std::vector<Pending> chain;
  uint32_t flags = inherited;
  for (Frame* f = frame; f != nullptr; f = f->Sibling()) {
    // Flags pile up along the chain: with nothing inherited, siblings with flags 1, 2 and 4 draw
    // with 1, 3 and 7. A hidden frame draws neither its meshes nor its children but still hands
    // its flags on.
    const uint32_t own = f->flags | flags;
    if (f->visible != 0)
      for (MeshContainer* c = f->FirstContainer(); c != nullptr; c = c->Next())
        MeshContainer::Draw(resource, renderer, c, f, own, substitutions);
    chain.push_back({f, own});
    flags = own;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (it->frame->visible != 0 && it->frame->FirstChild() != nullptr)
      DrawMeshes(resource, renderer, it->frame->FirstChild(), it->flags, substitutions);
}

Frame* FrameTree::Copy(ModelResource* resource, const Frame* source) {
  GfxFrame* first = nullptr;
  // Points at the field that takes the next copy: first the head, then the sibling field of the
  // latest copy, which keeps the source's order without a special case for the first.
  GfxFrame** link = &first;
  for (const Frame* s = source; s != nullptr; s = s->Sibling()) {
    Frame* f = NewFrame();
    if (f == nullptr) {
      // The copies made so far hang from first, so this frees them with their children.
      Delete(static_cast<Frame*>(first));
      return nullptr;
    }
    f->drawMatrix = s->drawMatrix;
    f->visible = s->visible;
    f->boneLinkCount = s->boneLinkCount;
    f->flags = s->flags;
    for (uint32_t k = 0; k < s->boneLinkCount && k < kFrameBoneLinkCapacity; ++k) {
      f->boneLinkContainers[k] = s->boneLinkContainers[k];
      f->boneLinkBones[k] = s->boneLinkBones[k];
    }
    CopyName(s->name, &f->name);
    f->transformation_matrix = s->transformation_matrix;
    // Shared with the source, which is why Delete leaves containers alone.
    f->mesh_container = s->mesh_container;
    *link = f;
    link = &f->sibling;
    if (s->FirstChild() != nullptr) {
      f->first_child = Copy(resource, s->FirstChild());
      // The source has a child here, so null can only mean that the nested copy ran out of memory;
      // it has already freed its own part.
      if (f->first_child == nullptr) {
        Delete(static_cast<Frame*>(first));
        return nullptr;
      }
    }
  }
  return static_cast<Frame*>(first);
}

void FrameTree::Delete(Frame* frame) {
  while (frame != nullptr) {
    // Read before the frame is freed, since the link lives inside it.
    Frame* next = frame->Sibling();
    Delete(frame->FirstChild());
    FreeFrame(frame);
    frame = next;
  }
}

void FrameTree::ResetBoneLinks(ModelResource*, Frame* root, Renderer*) {
  ForEachFrame(root, [](Frame* f) {
    f->boneLinkCount = 0;
    f->visible = 1;
  });
}
