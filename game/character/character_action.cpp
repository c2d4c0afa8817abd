/*
 * Runs one step of a character's current action: advances its animation, moves the character, then
 * looks for a reason to change action. Transitions are tried in a fixed order, commands held or
 * started, then commands released, then the end of the animation, and `taken` stops the later
 * ones. Enter and Exit bracket the steps and hand state over through the character itself: its
 * flags, anchor position, facing and buffered command outlive the action object's turn.
 */
#include "game/character/character_action.h"

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/world/world.h"
#include "platform/quor/kernel/dbg_print.h"

// With these defaults an action has no animation and null handlers; it counts as ended on every
// step and inherits the character's flags.
CharacterAction::CharacterAction(ActionRegistry* owner, Character* owner_character)
    : State(owner),
      character(owner_character),
      registry(owner),
      taken(0),
      stepCount(0),
      mainAnimation(-1),
      variant(-1),
      extraAnimationCount(0),
      extraAnimations{},
      speed(guest_data::kUnitValue),
      blendTime(guest_data::kDefaultBlendTime),
      alternateTrack(1),
      flags(kActionInheritFlags),
      commandTransitions{},
      commandEndTransitions{},
      endTransition{} {}

const char* CharacterAction::GetName() const { return guest_data::kActionBaseName; }

// An unknown name keeps the earlier main animation, yet the speed still changes.
void CharacterAction::SetAnimation(const char* name, int32_t speed_fixed) {
  const int32_t index = character->FindAnimation(name);
  if (index != -1) mainAnimation = index;
  speed = static_cast<float>(speed_fixed) * guest_data::kFixedScale;
  if (character->IsKind10()) speed = speed * guest_data::kKind10SpeedFactor;
}

void CharacterAction::AddAnimation(const char* name) {
  if (extraAnimationCount < 0 || extraAnimationCount >= kExtraAnimationCapacity) {
    DbgPrint("CharacterAction: %s has room for %d extra animations; \"%s\" is refused", GetName(),
             kExtraAnimationCapacity, name != nullptr ? name : "");
    return;
  }
  const int32_t index = character->FindAnimation(name);
  extraAnimations[extraAnimationCount] = index;
  // A failed lookup leaves -1 in the slot without counting it, so the next call overwrites it.
  if (index != -1) ++extraAnimationCount;
}

void CharacterAction::ReplacePendingAction(int id) { ReplacePending(registry->GetState(id)); }

void CharacterAction::Enter() {
  Character& c = *character;
  taken = 0;
  c.skippedTransition = -1;
  if (mainAnimation != -1 && c.model != nullptr) {
    const float blend = c.facing == c.enterFacing ? blendTime : guest_data::kDefaultBlendTime;
    c.model->PlayAnimation(mainAnimation, blend, alternateTrack != 0);
  }
  stepCount = 0;
  c.timedMoveSteps = 0;
  const uint32_t previous = c.actionFlags;
  if ((flags & kActionInheritFlags) == 0) c.actionFlags = flags;
  // Only the first of consecutive anchored actions captures the position; later ones keep that
  // anchor.
  if ((previous & kActionAnchor) == 0 && (flags & kActionAnchor) != 0) {
    c.drawX = c.x;
    c.drawY = c.y;
  }
  if (c.bufferedCommand != -1) {
    c.SetCommandFresh(static_cast<uint32_t>(c.bufferedCommand));
    c.bufferedCommand = -1;
  }
  // Must come last: the blend choice above compares the facing with the one at the previous entry
  // to detect a turn.
  c.enterFacing = c.facing;
}

void CharacterAction::Exit() {
  Character& c = *character;
  c.skipFrom = -1;
  c.previousAction = GetId();
  if ((flags & kActionAnchor) != 0) {
    // Needs the pending state still set. With none pending, the next flags count as 0 and the
    // anchor position is restored.
    const auto* next = static_cast<const CharacterAction*>(pending());
    const uint32_t next_flags = next != nullptr ? next->flags : 0;
    if ((next_flags & kActionAnchor) == 0) {
      c.x = c.drawX;
      c.y = c.drawY;
    }
  }
}

// Mode 0 also fires on the held (or, in the end table, inactive) state; other modes need the
// change itself.
bool CharacterAction::Fires(const ActionTransition& entry, int k, bool end_table) const {
  const auto n = static_cast<uint32_t>(k);
  if (end_table) return (entry.mode == 0 && !character->IsCommandActive(n)) || character->IsCommandEnded(n);
  return (entry.mode == 0 && character->IsCommandActive(n)) || character->IsCommandStarted(n);
}

void CharacterAction::Scan(ActionTransition (&table)[kTransitionCount], bool end_table) {
  // The command tested is k; the entry used is k taken relative to the facing.
  for (int k = 0; k < kTransitionCount && taken == 0; ++k) {
    // Facing left (-1), command 3 gives (3 + 1 + 1) & 3 = 1, so both facings share the forward
    // entry.
    const int32_t u = character->MapCommandToFacing(k);
    if (u == character->skippedTransition) continue;
    const ActionTransition& entry = table[u];
    if (entry.handler == nullptr || !Fires(entry, k, end_table)) continue;
    // A zero result lets the scan go on, so lower command numbers have precedence.
    taken = (character->*entry.handler)(entry.target, entry.argument);
  }
}

void CharacterAction::Update() {
  Character& c = *character;
  AnimatedModel* model = c.model;
  const float time_scale = c.world != nullptr ? c.world->actionTimeScale() : guest_data::kUnitValue;
  float dt = (c.GetCurrentActionSpeed() * time_scale) * guest_data::kStepToAnimationTime;
  bool skipped_past_end = false;
  if (mainAnimation != -1 && dt > guest_data::kRestValue && model != nullptr) {
    if (c.effectSteps != 0 && GetId() == 74) dt = dt * guest_data::kEffectStepFactor;
    model->Advance(dt);
    if (c.skipFrom != -1) {
      const float length = model->GetCurrentAnimationLength();
      const float progress = (model->GetAnimationTime() / length) * guest_data::kSkipProgressScale;
      // Past the window's start the animation jumps once to skipTo; 256 or more ends it instead.
      if (progress > static_cast<float>(c.skipFrom)) {
        c.skipFrom = -1;
        if (c.skipTo < 256) {
          // The jump brings no root motion.
          const float target = (static_cast<float>(c.skipTo) * length) * guest_data::kSkipUnit;
          model->ResetMotion(target - model->GetAnimationTime());
        } else {
          skipped_past_end = true;
        }
      }
    }
  }
  // Moves first, so the transition handlers below judge the new position.
  c.UpdateMotion();
  if (taken == 0) Scan(commandTransitions, false);
  if (taken == 0) Scan(commandEndTransitions, true);
  // The end test looks dt ahead of the position the advance above already reached.
  const bool ended = mainAnimation == -1 || (model != nullptr && model->IsAnimationFinished(dt)) || skipped_past_end;
  if (ended) {
    // A queued action waits for the end and goes ahead of the end transition.
    if (c.queuedAction != -1) {
      c.RequestAction(c.queuedAction);
    } else if (taken == 0 && endTransition.handler != nullptr) {
      taken = (c.*endTransition.handler)(endTransition.target, endTransition.argument);
    }
  }
  ++stepCount;
}
