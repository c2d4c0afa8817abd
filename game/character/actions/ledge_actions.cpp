/*
 * Carries the character up to a grab cell, onto the ledge and into its jumps. The climbs measure
 * the ledge first, then pick a variant, run the base Enter and set the speed or a timed move.
 * Without a ledge Action38 and Action39 still play, but answer walls and ceilings instead.
 * Action43 to Action45 pass the choice of the jump to ChooseStandingJumpAction.
 */
#include "game/character/actions/ledge_actions.h"

#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"

namespace {

constexpr int32_t kClimbSound = 57;
constexpr int32_t kJumpUpSound = 94;
// Without a ledge at the grab cell the climb moves this far (0.4) and the character meets the wall.
constexpr int32_t kClimbWithoutLedge = 0x6666;
constexpr uint32_t kNoLedgeFlags = kActionWallResponse | kActionCeilingResponse;
// Onto the ledge: the position from the grab cell (0.1 along the facing, 1.58 down).
constexpr int32_t kLedgeStandX = 0x1999;
constexpr int32_t kLedgeStandY = static_cast<int32_t>(0xFFFE6B86);
// A gap up to half a unit is jumped from where the character stands.
constexpr int32_t kGapReach = 0x8000;

}  // namespace

void Action38::Enter() {
  Character& c = *character;
  const bool ledge = c.IsLedgeAtGrabCellMode1() != 0;
  if (ledge) {
    const int32_t d = c.GetDistanceToLedge();
    // A ledge with ledgeBelow set takes variant 1 at any distance. Otherwise 0xC000 (0.75) divides
    // them: 0.5 gives variant 0 and 1.0 gives 2.
    UseVariant(c.ledgeBelow != 0 ? 1 : d < 0xC000 ? 0 : 2);
    c.stepDistance = d;
  } else {
    UseVariant(0);
    c.stepDistance = kClimbWithoutLedge;
  }
  CharacterAction::Enter();
  c.PlaySound(kClimbSound);
  // Added after the base Enter, as are the other flag changes in these Enters.
  if (!ledge) c.actionFlags |= kNoLedgeFlags;
  c.SetSpeedToCoverDistance(c.stepDistance);
}

void Action39::Enter() {
  Character& c = *character;
  const bool ledge = c.IsLedgeAtGrabCellMode1() != 0;
  UseVariant(ledge && c.ledgeBelow != 0 ? 1 : 0);
  SetBlendFromCurrentAction();
  CharacterAction::Enter();
  c.StopMotion();
  if (ledge) {
    // The move lasts as long as the chosen animation, so the character reaches its place on the
    // ledge as the animation ends.
    c.StartTimedMove(StepsToMs(StepLength()));
    c.SnapToGrabCell(kLedgeStandX, kLedgeStandY);
  } else {
    c.actionFlags |= kNoLedgeFlags;
  }
}

void Action41::Enter() {
  CharacterAction::Enter();
  character->PlaySound(kClimbSound);
  character->StartMoveToLedge(1);
}

void Action42::Enter() {
  CharacterAction::Enter();
  character->PlaySound(kClimbSound);
  character->SetSpeedToCoverDistance(character->GetDistanceToLedge());
}

void Action43::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  c.PlaySound(kClimbSound);
  c.StopMotion();
  const int32_t gap = c.GetGapDistanceAhead(0x20000, 1);
  if (gap <= kGapReach) {
    c.actionFlags |= kActionWallResponse;
  } else {
    c.StartTimedMove(125);
    // Moves up until half a unit is left before the gap: a gap at 1.5 moves the character 1.0
    // along its facing.
    c.x = WrappingAdd(c.x, WrappingMul(c.facing, WrappingSub(gap, kGapReach)));
    c.actionFlags &= ~kActionWallResponse;
  }
}

void Action43::Update() {
  CharacterAction::Update();
  // From step 7 on the jump choice is tried at each step.
  if (stepCount > 6) character->ChooseStandingJumpAction(0, 0);
}

void Action44::Exit() {
  if (PendingId() == 46) character->ChooseStandingJumpAction(0, 0);
  CharacterAction::Exit();
}

void Action45::Exit() {
  if (PendingId() == 46) {
    // Turning first lets the jump be chosen for the new facing.
    TurnAround();
    character->ChooseStandingJumpAction(0, 0);
  }
  CharacterAction::Exit();
}

void Action46::Update() {
  CharacterAction::Update();
  if (character->supported != 0) character->actionFlags |= kActionForceObjectTest;
}

void Action47::Enter() {
  CharacterAction::Enter();
  character->PlaySound(kJumpUpSound);
}

void AddLedgeActions(ActionClassTable& table) {
  AddActionClasses<Action37, Action38, Action39, Action40, Action41, Action42, Action43, Action44, Action45,
                   Action46, Action47>(table);
}
