/*
 * Runs the first steps of a walk and the two alignment moves by overriding parts of the shared
 * action life cycle. Each Enter settles its variant before the base Enter runs, each Update runs
 * the base first and then tests the step count for a footstep, and the Exits look at the pending
 * id to see what follows. The actions pass state to one another through the character, such as
 * edgeStepFlag, which Action1 sets and Action5 clears.
 */
#include "game/character/actions/walking_actions.h"

#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/world/collision_map.h"

namespace {

constexpr int32_t kFootstepSound = 95;
constexpr int32_t kEdgeStepSound = 44;
// An alignment move of this distance (0.77) or more plays none of its animation; one of 0 all of it.
constexpr int64_t kFullAlignment = 0xC51E;
constexpr int32_t kLongBackMove = static_cast<int32_t>(0xFFFF3AE2);  // -0.77

// What both alignment moves do after the base Update: the jumps that interrupt the move to a ledge
// (and, ahead with no follow-up, the ledge jump on command 6).
void InterruptAlignment(Character& c, bool started_ahead, bool started_behind, bool jump_on_command_6) {
  if (c.followAction == 37) {
    // A start ahead wins when both directions start on the same step.
    if (started_ahead) {
      c.ChooseLedgeJumpAction(56, 100);
    } else if (started_behind) {
      c.ChooseTurnJumpAction(60, 100);
    }
  } else if (jump_on_command_6 && c.followAction == 0 && c.IsCommandStarted(6) != 0) {
    c.ChooseLedgeJumpAction(56, 100);
  }
}

}  // namespace

void WalkStep::PlayFootstep() { character->PlaySound(kFootstepSound); }

void WalkStep::PlayFootstepAtHalf() {
  if (stepCount == StepLength() / 2) PlayFootstep();
}

void Action1::Enter() {
  UseFacingVariant();
  SetBlendFromCurrentAction();
  CharacterAction::Enter();
}

void Action1::Exit() {
  if (PendingId() == 2) {
    // The step choice runs now; the walk still takes its first step before an alternating one.
    character->ChooseStepAction(0, 0);
    character->edgeStepFlag = 1;
    // Read again because the step choice may have replaced the pending action. A 3 or 4 goes back
    // to 2; any other choice stands.
    const int32_t chosen = PendingId();
    if (chosen == 3 || chosen == 4) ReplacePendingAction(2);
  }
  CharacterAction::Exit();
}

void Action2::Enter() {
  Character& c = *character;
  // v is 0 or 1 by facing, or 2 or 3 with the flag set. If the row lacks that variant, the parity
  // becomes 2.
  const int32_t v = FacingIndex() + (c.levelOneFlag != 0 ? 2 : 0);
  UseVariant(v);
  c.stepParity = variant != -1 ? 1 - v : 2;
  CharacterAction::Enter();
}

void Action2::Update() {
  CharacterAction::Update();
  const int32_t half = StepLength() / 2;
  if (stepCount == half) PlayFootstep();
  // With a half of 15 steps the flag is set from step 13 on, but not while a command list exists.
  if (character->commandList == nullptr && stepCount > half - 3) character->actionFlags |= 0x20000;
}

void Action3::Update() {
  CharacterAction::Update();
  PlayFootstepAtHalf();
}

void Action3::Exit() {
  if (PendingId() == 0) PlayFootstep();
  CharacterAction::Exit();
}

void Action4::Enter() {
  UseVariant(character->levelOneFlag != 0 ? 0 : 1);
  CharacterAction::Enter();
}

void Action5::Enter() {
  Character& c = *character;
  UseFacingVariant();
  CharacterAction::Enter();
  c.PlaySound(kEdgeStepSound);
  c.StartTimedMove(200);
  // The snap gets a copy of y, so only x changes. It is then moved back 0.2 against the facing.
  int32_t y = c.y;
  SnapFixedToCell(&c.x, &y);
  c.x = WrappingSub(c.x, WrappingMul(c.facing, 0x3333));
}

void Action5::Exit() {
  CharacterAction::Exit();
  character->edgeStepFlag = 0;
  PlayFootstep();
}

void Action16::Enter() {
  Character& c = *character;
  UseFacingVariant();
  CharacterAction::Enter();
  const int32_t d = c.stepDistance;
  // Distance 0 gives 256, 0x628F (half of full) gives 128, and 0.77 or more gives 0. The product
  // is formed in 64 bits, and a negative distance is held at 256.
  int64_t n = 256 * (kFullAlignment - d) / kFullAlignment;
  n = n < 0 ? 0 : n > 256 ? 256 : n;
  c.SetAnimationSeekWindow(static_cast<int32_t>(n));
  c.SetSpeedToCoverDistance(d);
}

void Action16::Update() {
  CharacterAction::Update();
  InterruptAlignment(*character, IsDirectionStarted(1) || IsDirectionStarted(0),
                     IsDirectionStarted(3) || IsDirectionStarted(2), true);
  PlayFootstepAtHalf();
}

void Action17::Enter() {
  Character& c = *character;
  // Distances behind are negative, so -0.5 is the shorter move and takes variant 1; exactly -0.77
  // already counts as long.
  if (c.stepDistance > kLongBackMove) {
    UseVariant(1);
    speed = guest_data::kDefaultPlaybackSpeed;
  } else {
    UseVariant(0);
    speed = guest_data::kLongBackMoveSpeed;
  }
  CharacterAction::Enter();
  c.SetSpeedToCoverDistance(c.stepDistance);
}

void Action17::Update() {
  CharacterAction::Update();
  InterruptAlignment(*character, IsDirectionStarted(1) || IsDirectionStarted(0),
                     IsDirectionStarted(3) || IsDirectionStarted(2), false);
  PlayFootstepAtHalf();
}

void AddWalkingActions(ActionClassTable& table) {
  AddActionClasses<Action1, Action2, Action3, Action4, Action5, Action16, Action17>(table);
}
