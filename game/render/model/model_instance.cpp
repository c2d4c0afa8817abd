/*
 * Turns a tree of local frame matrices into draw matrices, and runs one model's drawing between
 * the drawable's BeginDraw and EndDraw. Nothing is stored here: results go into the frames, the
 * drawable's flags and its light set. Frames must be combined before they are drawn, which for
 * StaticModel happens inside BeginDraw when the placement has changed.
 */
#include "game/render/model/model_instance.h"

#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/drawable.h"
#include "game/render/model_resource.h"

namespace model_instance {

// Sibling chains are walked in a loop; only children recurse, and the loader bounds their depth.
void CombineFrames(Frame* frame, const GfxMatrix* parent, const Frame* motion_frame) {
  for (Frame* f = frame; f != nullptr; f = f->Sibling()) {
    GfxMatrix local = f->transformation_matrix;
    // Only the local copy loses its translation; the frame's own matrix stays intact, and its
    // rotation and scale still reach the children.
    if (f == motion_frame) {
      local.m[3][0] = guest_data::kRestValue;
      local.m[3][1] = guest_data::kRestValue;
      local.m[3][2] = guest_data::kRestValue;
    }
    if (parent != nullptr) {
      GfxUtil_MatrixMultiply(&f->drawMatrix, &local, parent);
    } else {
      f->drawMatrix = local;
    }
    // Children need this frame's finished draw matrix as their parent, so the recursion follows
    // the multiplication.
    if (f->FirstChild() != nullptr) CombineFrames(f->FirstChild(), &f->drawMatrix, motion_frame);
  }
}

void Draw(Drawable* drawable, ModelResource* model, Frame* root, Renderer* renderer) {
  drawable->BeginDraw(renderer);
  drawable->lights.Apply(renderer);
  // The low three bits are replaced and the rest kept: flags 0x270 with 3 lights become 0x273.
  // This has to precede the frame drawing, which receives the flags.
  drawable->renderFlags = (drawable->renderFlags & ~kDrawableLightCountMask) |
                          (static_cast<uint32_t>(drawable->lights.GetCount()) & kDrawableLightCountMask);
  if (model != nullptr && root != nullptr)
    FrameTree::Draw(model, renderer, root, drawable->renderFlags, drawable->drawParam);
  drawable->EndDraw(renderer);
}

GfxVector3 Centre(const Drawable* drawable, const ModelResource* model) {
  GfxVector3 c = drawable->position;
  if (model != nullptr) {
    c.x = c.x + model->boundingCentre.x;
    c.y = c.y + model->boundingCentre.y;
    c.z = c.z + model->boundingCentre.z;
  }
  return c;
}

void GatherLights(Drawable* drawable, const ModelResource* model, int32_t count, Light* const* candidates,
                  int32_t zone) {
  if (zone != drawable->region) return;
  const GfxVector3 centre = Centre(drawable, model);
  drawable->lights.GatherA(centre, candidates, count, model != nullptr ? model->boundingRadius : 0.0f);
}

}  // namespace model_instance
