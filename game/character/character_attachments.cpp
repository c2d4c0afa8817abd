// Two per-kind steps: keeping the attachments bound to the frame the action flags choose (with the
// attachment value that follows from it), and the effects and contact sound of a character in a duel.
#include "game/character/attachment_points.h"
#include "game/character/character.h"
#include "game/character/character_sound_slots.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/services/sound_manager.h"
#include "game/world/world.h"

namespace {

// Tested against the current action's copy of the flags, so the running action decides which frame
// holds the attachments.
constexpr uint32_t kFrameAFlag = 0x80000000u;
constexpr int32_t kEngagedSound = 88;
constexpr int32_t kKind9FirstSound = 25;
constexpr int32_t kKind9SecondSound = 92;
constexpr int32_t kKind9Countdown = 330;

bool IsStrikeOr126Or135(int32_t id) {
  return id == 125 || id == 130 || id == 132 || id == 134 || id == 148 || id == 126 || id == 135;
}

}  // namespace

// Moves the attachments to the other frame when the flag bit has changed, then returns a value
// blended by the animation's progress p.
float Character::UpdateAttachmentBinding() {
  // The value is not read without the shown attachment: the neutral one.
  if (recordOption == 0) return guest_data::kUnitValue;
  const uint8_t on_a = (actionFlags & kFrameAFlag) != 0 ? 1 : 0;
  // Without a model attachmentsOnFrameA keeps its old value, so the change is still pending when a
  // model is there.
  if (on_a != attachmentsOnFrameA && model != nullptr) {
    const char* frame_name = guest_data::kAttachmentFrameNames[on_a != 0 ? 0 : 1];
    // UnbindLastFrame takes no name, so it has to run once for each attachment before they are
    // bound again.
    if (attachment2 != nullptr) model->UnbindLastFrame();
    model->UnbindLastFrame();
    attachmentBound = attachment1 != nullptr && model->BindFrame(attachment1, frame_name) ? 1 : 0;
    if (attachment2 != nullptr) model->BindFrame(attachment2, frame_name);
    attachmentsOnFrameA = on_a;
  }
  const uint8_t attachment_visible = attachmentBound != 0 && shown != 0 ? 1 : 0;
  if (attachment1 != nullptr) attachment1->visible = attachment_visible;

  const int32_t id = GetCurrentActionId();
  const int32_t length = GetAnimationStepLength();
  // A zero-length animation counts as played out.
  const float p = length > 0 ? static_cast<float>(GetAnimationStep()) / static_cast<float>(length) : guest_data::kUnitValue;
  const float one = guest_data::kUnitValue;
  if (attachment2 == nullptr) {
    if (attachmentsOnFrameA == 0) return guest_data::kUnitValue;
    const float s = EvaluateSineMotion(0x10000, recordValueB, recordValueA);
    // Over these actions the value slides from the sine to the target: at step 5 of 20, p is 0.25
    // and the target weighs one quarter.
    if (!IsStrikeOr126Or135(id)) return s;
    const float target = static_cast<float>(recordValueB) * guest_data::kFixedScale;
    return (one - p) * s + p * target;
  }
  attachment2->visible = attachment_visible;
  const float s = EvaluateSineMotion(0x20000, 0xA0000, 0x4000);
  const float strike = guest_data::kAttachmentStrikeValue;
  // Action 130 moves from the sine to the strike value and 131 moves back, so the value does not
  // jump when 131 follows a finished 130.
  if (id == 130) return (one - p) * s + p * strike;
  if (id == 131) return (one - p) * strike + p * s;
  return s;
}

void Character::UpdateEngagedEffects() {
  if (IsInActions115To162() != 0) {
    if (attachment1 != nullptr && world != nullptr) {
      const FixedPoint3 t = AttachmentTip(*attachment1);
      world->StartEffectAt(16, -1, t.x, t.y, t.z);
      world->StopEffectAt(5, t.x, t.y, t.z);
    }
    if (GetCurrentActionId() == 118 && opponent != nullptr && opponent->health == 0) RequestAction(163);
  }

  // The sound part needs a living contact of kind 4. Returning here does not release a slot that
  // is already held.
  if (contact == nullptr || contact->kind != 4 || health <= 0 || contact->health <= 0 || world == nullptr) return;
  if (kind != 9) {
    // The empty slot is the condition for starting, so the sound is not started again on later
    // calls while the slot is held.
    if (loopSoundSlot == nullptr) HoldSoundSlot(loopSoundSlot, world->PlaySound(kEngagedSound));
    return;
  }
  if (loopSoundSlot == nullptr) {
    HoldSoundSlot(loopSoundSlot, world->PlaySound(kKind9FirstSound));
    loopSoundCountdown = kKind9Countdown;
  } else if (loopSoundCountdown > 0 && --loopSoundCountdown == 0) {
    // The hold on the first sound is given back before the same pointer takes the second. The
    // countdown of -1 then keeps this branch from running again.
    --loopSoundSlot->keep_count;
    HoldSoundSlot(loopSoundSlot, world->PlaySound(kKind9SecondSound));
    loopSoundCountdown = -1;
  }
}
