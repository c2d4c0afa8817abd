// The animated model's frames: lookups, bindings, flags, world matrices and the frame-bounds pass.

#include <cstring>
#include <vector>

#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/model_instance.h"
#include "platform/quor/kernel/dbg_print.h"

using guest_data::kRestValue;
using guest_data::kUnitValue;

namespace {

// Frames whose names begin with the first `n` characters of `pattern` get `value`. The order is a frame,
// its following siblings with their subtrees, then its own children; a non-zero value stops at the first
// match. Sibling chains are walked in a loop, children recurse (the loader bounds their depth).
uint8_t SetMatchingFrameFlags(Frame* frame, const char* pattern, size_t n, uint8_t value) {
  std::vector<Frame*> chain;
  for (Frame* f = frame; f != nullptr; f = f->Sibling()) {
    if (f->name != nullptr && std::strncmp(f->name, pattern, n) == 0) {
      f->visible = value;
      if (value != 0) return 1;
    }
    chain.push_back(f);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if ((*it)->FirstChild() != nullptr && SetMatchingFrameFlags((*it)->FirstChild(), pattern, n, value) != 0)
      return 1;
  return 0;
}

// Takes the point into a box (maximum x, y, z, then minimum x, y, z) where it widens it or the bit is clear.
void Widen(float (&box)[6], uint32_t& valid, float x, float y, float z) {
  const float v[6] = {x, y, z, x, y, z};
  for (int i = 0; i < 6; ++i) {
    const uint32_t bit = 1u << i;
    const bool take = (valid & bit) == 0 || (i < 3 ? v[i] > box[i] : v[i] < box[i]);
    if (take) {
      box[i] = v[i];
      valid |= bit;
    }
  }
}

}  // namespace

Frame* AnimatedModel::FindFrame(const char* name) const {
  if (frameRoot == nullptr || name == nullptr) return nullptr;
  return static_cast<Frame*>(GfxUtil_FrameFind(frameRoot, name));
}

bool AnimatedModel::BindFrame(Drawable* target, const char* frame_name) {
  if (bindingCount < 0 || bindingCount >= kFrameBindingCapacity) {
    DbgPrint("AnimatedModel: a binding to \"%s\" beyond the %d it has room for is refused",
             frame_name != nullptr ? frame_name : "", kFrameBindingCapacity);
    return false;
  }
  Frame* frame = FindFrame(frame_name);
  bindings[bindingCount] = {frame, target};
  ++bindingCount;
  return frame != nullptr;
}

void AnimatedModel::UnbindLastFrame() {
  if (bindingCount > 0) --bindingCount;
}

void AnimatedModel::UpdateFrameBindings() {
  UpdateMatrix();
  for (int32_t i = 0; i < bindingCount && i < kFrameBindingCapacity; ++i) {
    const FrameBinding& b = bindings[i];
    Drawable* target = b.target;
    if (target == nullptr || target->visible == 0 || target->enabled == 0 || !(target->opacity > kRestValue))
      continue;
    // A visible target of a missing frame has nothing to follow.
    if (b.frame == nullptr) continue;
    target->world = b.frame->drawMatrix;
    GfxMatrix unscale;
    GfxUtil_MatrixScaling(&unscale, kUnitValue / scale.x, kUnitValue / scale.y, kUnitValue / scale.z);
    GfxUtil_MatrixMultiply(&target->world, &unscale, &target->world);
    target->position = {target->world.m[3][0], target->world.m[3][1], target->world.m[3][2]};
    target->OnMatrixUpdated();
  }
}

bool AnimatedModel::SetFrameFlags(const char* pattern, uint8_t value) {
  if (pattern == nullptr) return false;
  if (std::strchr(pattern, '*') != nullptr) {
    // The star is taken to be the last character: the characters before it are compared.
    const size_t n = std::strlen(pattern) - 1;
    return frameRoot != nullptr && SetMatchingFrameFlags(frameRoot, pattern, n, value) != 0;
  }
  Frame* frame = FindFrame(pattern);
  if (frame == nullptr) return false;
  frame->visible = value;
  return true;
}

void AnimatedModel::UpdateFrameMatrices() { model_instance::CombineFrames(frameRoot, &world, rootMotionFrame); }

void AnimatedModel::UpdateFrameBounds(const GfxMatrix* parent, const Frame* excluded) {
  if (frameRoot == nullptr) {
    boundsValid = 0;
    bandBoundsValid = 0;
    return;
  }
  ComputeFrameBounds(frameRoot, parent != nullptr ? parent : &world, excluded, 0);
}

void AnimatedModel::ComputeFrameBounds(Frame* frame, const GfxMatrix* parent, const Frame* excluded,
                                       int32_t depth) {
  if (depth == 0) {
    boundsValid = 0;
    bandBoundsValid = 0;
  }
  for (Frame* f = frame; f != nullptr; f = f->Sibling(), ++depth) {
    GfxMatrix local = f->transformation_matrix;
    if (f == rootMotionFrame) {
      local.m[3][0] = kRestValue;
      local.m[3][1] = kRestValue;
      local.m[3][2] = kRestValue;
    }
    if (parent != nullptr) {
      GfxUtil_MatrixMultiply(&f->boundsMatrix, &local, parent);
    } else {
      f->boundsMatrix = local;
    }
    if (f != excluded && f->name != nullptr && f->name[0] != '\0') {
      const float* t = f->boundsMatrix.m[3];
      Widen(bounds, boundsValid, t[0], t[1], t[2]);
      const float top = bandLow + bandHeight;
      if (bandLow <= t[1] && t[1] < top) Widen(bandBounds, bandBoundsValid, t[0], t[1], t[2]);
    }
    if (f->FirstChild() != nullptr) ComputeFrameBounds(f->FirstChild(), &f->boundsMatrix, excluded, depth + 1);
  }
}
