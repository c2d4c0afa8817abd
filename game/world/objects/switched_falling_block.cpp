/*
 * Switches a falling block and its floor together and fades the model in. Once the block is shown,
 * each Update adds a fade step, and SyncRender turns that step into opacity.
 */
#include "game/world/objects/switched_falling_block.h"

#include "game/render/model/animated_model.h"

void SwitchedFallingBlock::SetOn(uint8_t on) {
  SetVisible(on);
  SetFloorEnabled(on);
}

void SwitchedFallingBlock::ShowWhenOn() {
  if (visible != 0) SetShown(1);
}

void SwitchedFallingBlock::OnVisibilityChanged(Renderer* renderer) {
  ShowWhenOn();
  FallingBlock::OnVisibilityChanged(renderer);
}

void SwitchedFallingBlock::Update() {
  FallingBlock::Update();
  if (shown != 0 && fadeStep < fadeLength) {
    ++fadeStep;
    flags |= kEntityRenderChanged;
  }
}

void SwitchedFallingBlock::SyncRender(Renderer* renderer) {
  FallingBlock::SyncRender(renderer);
  if (model == nullptr) return;
  // The translucent flag comes off only at the last step. At step 3 of 15 the opacity is 0.2.
  if (fadeStep != fadeLength) {
    model->renderFlags |= kDrawableTranslucent;
  } else {
    model->renderFlags &= ~kDrawableTranslucent;
  }
  model->targetOpacity = static_cast<float>(fadeStep) / static_cast<float>(fadeLength);
}
