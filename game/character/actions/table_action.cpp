/*
 * Fills an action from its row in kActionSetups and supplies the helpers the action classes share.
 * Init copies animations, blend, flags and transitions from the row; a class that overrides Init
 * calls this one first and then adds to the result. The direction helpers translate a direction
 * relative to the character's facing into a command before asking the character.
 */
#include "game/character/actions/table_action.h"

#include <algorithm>
#include <cstdint>

#include "game/character/actions/action_setup_table.h"
#include "game/character/character.h"
#include "platform/quor/kernel/dbg_print.h"

void TableAction::Init() {
  const int id = GetId();
  if (id >= 0 && id < kActionCount) ApplySetup(kActionSetups[static_cast<size_t>(id)]);
}

const char* TableAction::GetName() const {
  const int id = GetId();
  const char* name = id >= 0 && id < kActionCount ? guest_data::kActionNames[id] : nullptr;
  return name != nullptr ? name : CharacterAction::GetName();
}

void TableAction::ApplySetup(const ActionSetup& setup) {
  // A row belongs to the action only if its id matches; otherwise nothing is copied.
  if (setup.id != GetId()) {
    DbgPrint("TableAction: action %d has no set-up; it keeps the defaults", GetId());
    return;
  }
  for (const AnimationCall& call : setup.animations) {
    if (const char* name = AnimationName(call.animation)) SetAnimation(name, call.speed);
  }
  for (const AnimationRef& extra : setup.extras) {
    if (const char* name = AnimationName(extra)) AddAnimation(name);
  }
  blendTime = BlendTime(setup.blend);
  alternateTrack = setup.playByte;
  flags = setup.flags;
  for (const SetupEntry& entry : setup.entries) {
    if (entry.handler == Handler::kNone || entry.index >= kTransitionCount) continue;
    // A reference to the chosen array, so one assignment serves both tables; a later entry with
    // the same index replaces an earlier one.
    ActionTransition (&table)[kTransitionCount] = entry.table == kEndTable ? commandEndTransitions : commandTransitions;
    table[entry.index] = {HandlerOperation(entry.handler), entry.target, entry.argument, entry.mode};
  }
  endTransition = {HandlerOperation(setup.end), setup.endTarget, setup.endArgument, 0};
}

void TableAction::UseVariant(int32_t index) {
  if (index >= 0 && index < extraAnimationCount && index < kExtraAnimationCapacity) {
    variant = index;
    mainAnimation = extraAnimations[index];
  } else {
    // Out of range, mainAnimation keeps its value and only variant shows that none was chosen.
    variant = -1;
  }
}

// Facing -1 gives 0 and facing 1 gives 1.
int32_t TableAction::FacingIndex() const { return (character->facing + 1) / 2; }

int32_t TableAction::PendingId() const {
  const State* next = pending();
  return next != nullptr ? next->GetId() : -1;
}

int32_t TableAction::StepLength() const { return character->GetAnimationStepLength(); }

int32_t TableAction::StepsToMs(int32_t steps) {
  // At 60 steps a second, 30 steps are 500 ms; the product is formed in 64 bits and clamped.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{steps} * 1000 / 60, INT32_MIN, INT32_MAX));
}

uint32_t TableAction::DirectionCommand(int32_t relative) const {
  // The facing's mapping of directions is its own inverse.
  return static_cast<uint32_t>(character->MapCommandToFacing(relative & 3));
}

bool TableAction::IsDirectionActive(int32_t relative) const {
  return character->IsCommandActive(DirectionCommand(relative)) != 0;
}

bool TableAction::IsDirectionStarted(int32_t relative) const {
  return character->IsCommandStarted(DirectionCommand(relative)) != 0;
}

void TableAction::TurnAround() { character->facing = -character->facing; }
