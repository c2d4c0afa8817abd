#include "game/character/actions/standing_jump_actions.h"

#include "game/character/actions/grab_cell_actions.h"
#include "game/character/character.h"

namespace {

constexpr int32_t kJumpSound = 94;
// The step of each action at which it looks at the objects ahead, and the hop's ground test.
constexpr int32_t kObjectStep = 8;
constexpr int32_t kGroundStep = 16;

}  // namespace

void Action49::Enter() {
  CharacterAction::Enter();
  character->PlaySound(kJumpSound);
  character->StartMoveToLedge(0);
}

void Action49::Exit() {
  CharacterAction::Exit();
  TurnAround();
}

void Action50::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  c.StopMotion();
  // The placement eases in over the whole catch.
  c.StartTimedMove(StepsToMs(StepLength()));
  PlaceAtGrabCell(c, GrabPlacement::kNear);
}

void Action51::Exit() {
  if (PendingId() == 53 && IsDirectionActive(3)) ReplacePendingAction(52);
  CharacterAction::Exit();
}

void Action52::Enter() {
  // Turned before the base part, which then blends by default.
  TurnAround();
  CharacterAction::Enter();
  character->PlaySound(kJumpSound);
}

void Action52::Update() {
  CharacterAction::Update();
  if (stepCount == kObjectStep) character->TriggerObjectsAhead(1);
}

void Action52::Exit() {
  CharacterAction::Exit();
  if (PendingId() == 74) {
    character->BeginFall(0);
    character->SetForwardSpeed(0);
  }
}

void Action53::Update() {
  Character& c = *character;
  CharacterAction::Update();
  if (stepCount == kObjectStep) c.TriggerObjectsAhead(0);
  if (stepCount == kGroundStep) {
    c.supported = c.TestGround(1);
    if (c.supported != 0) {
      c.actionFlags |= kActionSnapSupport;
    } else {
      c.RequestAction(30);
    }
  }
}

void AddStandingJumpActions(ActionClassTable& table) {
  AddActionClasses<Action48, Action49, Action50, Action51, Action52, Action53>(table);
}
