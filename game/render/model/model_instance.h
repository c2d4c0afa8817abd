#pragma once
// What the static and the animated model instances share: the frame matrix walk, the draw sequence, the
// centre and the light gathering around it.

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_math.h"

class Drawable;
class Light;
class ModelResource;
class Renderer;
struct Frame;

namespace model_instance {

// Every frame's draw matrix = its local matrix x its parent's (the root's parent is `parent`, or none).
// The motion frame, when given, contributes its local matrix with its translation at rest.
void CombineFrames(Frame* frame, const GfxMatrix* parent, const Frame* motion_frame);
// Begin, lights, the light count into the flags, the frames with the shared meshes, end.
void Draw(Drawable* drawable, ModelResource* model, Frame* root, Renderer* renderer);
// Position plus the model's bounding centre (the position alone without a model).
GfxVector3 Centre(const Drawable* drawable, const ModelResource* model);
// Gathers the drawable's lights around its centre when `zone` is its region; otherwise leaves them.
void GatherLights(Drawable* drawable, const ModelResource* model, int32_t count, Light* const* candidates,
                  int32_t zone);

}  // namespace model_instance
