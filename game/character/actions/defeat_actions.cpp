/*
 * Carries a defeated character from the blow to the ground. One action tests the collision map
 * under the character at each update and requests the matching fall or drop, and those actions
 * raise action flags partway through. The two ground falls share one entry routine that differs
 * only in the side it searches for an edge, and they can pass control back to the testing action.
 */
#include "game/character/actions/defeat_actions.h"

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kExitOffset = 0x970A;  // 0.59 past the linked object
constexpr int32_t kGroundFallMoveMs = 125;

void ShakeHard(Character& c) { c.ShakeCameraIfFollowed(-16000, 4, -18000, 8, 250); }

}  // namespace

void Action178::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  c.HandleDefeat();
  if (c.IsKind10() != 0 && c.contact != nullptr) ShakeHard(c);
  c.StopMotion();
}

void Action178::Update() {
  CharacterAction::Update();
  Character& c = *character;
  // A character struck down in place stays where it lies.
  if (c.previousAction == 179 || c.previousAction == 164 || c.previousAction == 165) return;
  if (c.world == nullptr || c.world->collisionMap == nullptr) return;
  int32_t cell_x = 0, cell_y = 0;
  // Code and facing of opposite sign lead to 180, equal signs to 181: code 1 with facing -1 gives
  // 180. Any other code requests nothing, and the test runs again at the next update.
  const int32_t code = c.world->collisionMap->TestPoint(c.x, c.y, &cell_x, &cell_y, 3);
  // Floor under one half: the fall toward it or away from it by the facing; none: the drop.
  if (code == -1) {
    c.RequestAction(c.facing == 1 ? 180 : 181);
  } else if (code == 1) {
    c.RequestAction(c.facing == -1 ? 180 : 181);
  } else if (code == 0) {
    c.RequestAction(182);
  }
}

void Action180::Enter() {
  CharacterAction::Enter();
  // The move takes the first half of the action, and Update raises its flags at that same halfway
  // step.
  character->StartTimedMove(StepsToMs(StepLength() / 2));
  character->SnapToCell();
}

void Action180::Update() {
  CharacterAction::Update();
  if (stepCount == StepLength() / 2) character->actionFlags |= 0x808;
}

void Action181::Update() {
  CharacterAction::Update();
  if (stepCount == StepLength() / 2) character->actionFlags |= 0x8;
}

void Action182::Update() {
  CharacterAction::Update();
  // Coming from 178 the flag is held back until step 3; after any other action it is set from the
  // first update.
  if (character->previousAction == 178 && stepCount <= 2) return;
  character->actionFlags |= 0x4;
}

void GroundFallAction::EnterGroundFall(bool behind, int32_t search) {
  Character& c = *character;
  // The edge search looks ahead only, so facing is turned for the one call and must be restored
  // before anything else reads it.
  if (behind) c.facing = -c.facing;
  const int32_t d = c.GetDistanceToEdgeAhead(search, 3);
  if (behind) c.facing = -c.facing;
  UseVariant(d != -1 ? 1 : 0);
  CharacterAction::Enter();
  // A player out of the camera's sight is not shown falling.
  if (c.IsKind4() != 0 && !c.OverlapsCameraRegion()) {
    // Returning here skips the vibration, sound, shake and snap below, though the variant is
    // already chosen and the base Enter has run.
    c.RequestAction(178);
    return;
  }
  VibrateSelf(0x7FFF, 200);
  c.PlaySound(82);
  ShakeHard(c);
  c.StartTimedMove(kGroundFallMoveMs);
  // Both coordinates are snapped in copies but only y is written back, so the character keeps its
  // horizontal place.
  int32_t x = c.x, y = c.y;
  SnapFixedToCell(&x, &y);
  c.y = y;
  c.StopMotion();
}

void Action184::Enter() { EnterGroundFall(false, 0x8000); }

void Action185::Enter() { EnterGroundFall(true, 0xCCCC); }

void Action186::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  c.StartTimedMove(StepsToMs(StepLength()));
  // Without a linked object x stays as it is; with one at 2.0 the character goes to 2.59,
  // whichever way it faces.
  if (c.exitObject != nullptr) c.x = WrappingAdd(c.exitObject->x, kExitOffset);
  if (c.world != nullptr) c.world->PlaySound(14);
}

void Action188::Enter() {
  character->facing = 1;
  CharacterAction::Enter();
}

void Action189::Enter() {
  CharacterAction::Enter();
  character->StopMotion();
}

void AddDefeatActions(ActionClassTable& table) {
  AddActionClasses<Action177, Action178, Action179, Action180, Action181, Action182, Action183, Action184,
                   Action185, Action186, Action187, Action188, Action189, Action190>(table);
}
