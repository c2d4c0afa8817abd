// Animation states put on a character from outside its action tables: a scripted animation played a
// number of times through action 176, the animation state a motion recording notes and restores, and one
// character taking over another's action and animation.
#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/character/scripted_animation_action.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

// Action 176 with its scripted fields; both null when its class does not carry them.
struct ScriptedAction {
  CharacterAction* action = nullptr;
  ScriptedAnimationFields* fields = nullptr;
  explicit operator bool() const { return action != nullptr && fields != nullptr; }
};

ScriptedAction FindScriptedAction(ActionRegistry* registry) {
  if (registry == nullptr) return {};
  CharacterAction* action = registry->GetAction(kScriptedAnimationActionId);
  auto* fields = dynamic_cast<ScriptedAnimationFields*>(action);
  if (fields == nullptr) return {};
  return {action, fields};
}

// The model's animation time in the animation state's integer unit.
int32_t TimeUnits(float animation_time) { return SaturateToInt32(animation_time * guest_data::kAnimationTimeToUnits); }

}  // namespace

void Character::PlayScriptedAnimation(const char* animation_name, int32_t repeat_count, uint8_t return_flag) {
  const ScriptedAction scripted = FindScriptedAction(registry);
  if (!scripted) {
    DbgPrint("Character \"%s\": action 176 is not a scripted-animation action; \"%s\" is not played",
             name != nullptr ? name : "", animation_name != nullptr ? animation_name : "");
    return;
  }
  scripted.action->mainAnimation = model != nullptr ? model->FindAnimation(animation_name) : -1;
  scripted.fields->repeatCount = repeat_count;
  scripted.fields->returnFlag = return_flag;
  RequestAction(kScriptedAnimationActionId);
}

uint8_t Character::IsScriptedAnimationUnset() {
  const ScriptedAction scripted = FindScriptedAction(registry);
  return !scripted || scripted.action->mainAnimation == -1 ? 1 : 0;
}

uint8_t Character::EndScriptedAnimation(int32_t /*target*/, int32_t /*argument*/) {
  const ScriptedAction scripted = FindScriptedAction(registry);
  if (!scripted || scripted.action->mainAnimation == -1) return 0;
  ScriptedAnimationFields& f = *scripted.fields;
  // A count of 0 or less plays for ever.
  if (f.repeatCount <= 0) {
    RequestAction(kScriptedAnimationActionId);
    return 1;
  }
  f.repeatCount -= 1;
  if (f.repeatCount != 0) {
    RequestAction(kScriptedAnimationActionId);
    return 1;
  }
  scripted.action->mainAnimation = -1;
  if (f.returnFlag == 0) return 0;
  RequestAction(0);
  return 1;
}

void Character::GetAnimationState(int32_t* index, int32_t* time) {
  *index = model != nullptr ? model->currentAnimation : -1;
  *time = model != nullptr ? TimeUnits(model->GetAnimationTime()) : 0;
}

void Character::RestoreAnimationState(int32_t index, int32_t time, float blend_time) {
  if (model == nullptr) return;
  const int32_t now = TimeUnits(model->GetAnimationTime());
  int32_t v = now;
  if (model->currentAnimation != index) {
    model->PlayAnimation(index, blend_time, true);
    v = 0;
  }
  if (time == v) return;
  // An earlier time is reached by running on through the end of the animation once.
  const int32_t dt = time > v ? WrappingSub(time, v)
                              : WrappingSub(WrappingAdd(TimeUnits(model->GetCurrentAnimationLength()), time), v);
  model->ResetMotion(static_cast<float>(dt) * guest_data::kStepToAnimationTime);
}

void Character::CopyActionStateFrom(Character* source) {
  if (source == nullptr || registry == nullptr) return;
  x = source->x;
  y = source->y;
  facing = source->facing;
  const int32_t id = source->GetCurrentActionId();
  registry->SwitchStateNow(id);
  CharacterAction* own = registry->CurrentAction();
  const CharacterAction* theirs = source->registry != nullptr ? source->registry->CurrentAction() : nullptr;
  if (own != nullptr) {
    own->taken = 0;
    own->stepCount = theirs != nullptr ? theirs->stepCount : 0;
    if (own->mainAnimation != -1 && model != nullptr) {
      model->PlayAnimation(own->mainAnimation, guest_data::kRestValue, true);
      model->ResetMotion(static_cast<float>(own->stepCount) * own->speed * guest_data::kStepToAnimationTime);
    }
  }
  actionFlags = source->actionFlags;
}
