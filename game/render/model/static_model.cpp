/*
 * Joins a drawable to a shared model through a private copy of its frames, and leaves drawing,
 * centring and light gathering to model_instance. SetModel swaps the model and the frames together
 * and marks the matrix stale, so the next UpdateMatrix places the new frames under world.
 */
#include "game/render/model/static_model.h"

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/model_instance.h"
#include "game/render/model_resource.h"

using guest_data::kUnitValue;

StaticModel::~StaticModel() { ClearModel(); }

bool StaticModel::ClearModel() {
  // With 0, ReleaseModel returns at once and the shared record stays loaded; only this instance's
  // pointer and frame copy go.
  ReleaseModel(model, 0);
  model = nullptr;
  FrameTree::Delete(frameRoot);
  frameRoot = nullptr;
  return true;
}

bool StaticModel::SetModel(int32_t file_id, Renderer* renderer) {
  ClearModel();
  model = AcquireModel(GetArchiveManager(), file_id, guest_data::kModelSourceFile,
                       guest_data::kStaticModelSourceLine, renderer);
  // Passing no controller slot asks for the frame copy alone. When no model was acquired,
  // frameRoot stays null and drawing skips the frames.
  if (model != nullptr) model->CreateController(nullptr, &frameRoot);
  // The new frames follow the placement at the next matrix update.
  matrixValid = 0;
  return true;
}

void StaticModel::Draw(Renderer* renderer) { model_instance::Draw(this, model, frameRoot, renderer); }

// At full opacity a model with both kinds of material is in both lists; once it fades, it is in
// this one only.
bool StaticModel::IsInListB() {
  return (model != nullptr && model->hasTranslucent != 0) || opacity < kUnitValue ||
         (renderFlags & kDrawableTranslucent) != 0;
}

bool StaticModel::IsInListA() { return model != nullptr && model->hasOpaque != 0 && opacity == kUnitValue; }

void StaticModel::GetCentre(GfxVector3* out) { *out = model_instance::Centre(this, model); }

void StaticModel::ReceiveRegionList(int32_t count, Light* const* list, int32_t index) {
  model_instance::GatherLights(this, model, count, list, index);
}

// World acts as the root's parent, so every draw matrix already includes the placement.
void StaticModel::UpdateFrames() { model_instance::CombineFrames(frameRoot, &world, nullptr); }
