/*
 * Chooses the moves of a computer-driven duelist, one decision per step. UpdateCommands hands over
 * to ChooseAction, which first looks at the cell offset to the opponent and then, at offset 0, at
 * facing and distance. The small press helpers each check their own conditions, may roll a chance,
 * and report whether they set a command. State that lasts between steps, such as the opponent,
 * aiCountdownB and specialAiMode, lives in the character, not in the controller.
 */
#include "game/character/special_ai_controller.h"

#include "game/character/character.h"

namespace {

// The duel's distance bands: near up to 1.6 units, middle up to 2.13, far beyond.
constexpr int32_t kNearBand = 104857;
constexpr int32_t kMiddleBand = 139591;
// 3 units, at 65536 to the unit like the bands above.
constexpr int32_t kRunInDistance = 0x30000;

bool IsOneOf(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t candidate : ids)
    if (id == candidate) return true;
  return false;
}

}  // namespace

void SpecialAiController::UpdateCommands(Character& character) {
  // Once action 163 is running it is requested again on each step, and no duel decision is made
  // until it ends.
  if (character.GetCurrentActionId() == 163) {
    character.RequestAction(163);
    return;
  }
  ChooseAction(character);
}

void SpecialAiController::ChooseAction(Character& character) {
  // Before any engagement there is no one to duel.
  Character* o = character.opponent;
  if (o == nullptr) return;
  if (character.GetCurrentActionId() == 118 && o->region != character.region) {
    character.RequestAction(163);
    return;
  }
  // The offset selects the case: 0 is the duel itself, -1 allows an advance after the opponent,
  // and anything else requests action 163.
  const int32_t d = o->CellOffsetTo(character.x, character.y);
  if (d == 0) {
    // Turning comes before all else in the duel: action 158 is requested with no distance to
    // cover, and the step ends there.
    if (character.IsFacingTowards(o) == 0) {
      character.RequestAction(158);
      character.SetSpeedToCoverDistance(0);
      return;
    }
    const int32_t dist = character.GetOpponentDistance();
    // An opponent in these actions that faces this character bypasses the bands: command 14 is set
    // under 3 units, otherwise the character holds back.
    if (o->IsInActions20To28Or66To68() != 0 && o->IsFacingTowards(&character) != 0) {
      if (dist < kRunInDistance) character.SetCommand(14);
      return;
    }
    // For example, 100000 is near, 120000 is middle and 150000 is far. Strikes are answered in the
    // first two bands even while aiCountdownB is running; the countdown holds back the presses of
    // the near and far bands.
    if (dist <= kNearBand) {
      ReactToStrike(character);
      if (character.aiCountdownB == 0) {
        PressWhenOpponentOpen(character);
        character.specialAiMode = 0;
      }
    } else if (dist <= kMiddleBand) {
      ReactToStrike(character);
      if (o->IsInStrikeAction() == 0) {
        PressIfPathClear(character, 0);
        character.specialAiMode = 1;
      }
    } else if (character.aiCountdownB == 0) {
      // At most one press from afar in a step.
      if (!PressFromAfar(character) && !PressIfPathClear(character, 1)) PressCommand17(character);
    }
    return;
  }
  if (d == -1) {
    // Advances when the opponent's fallAction is 82, 83 or 84 but its current action is none of
    // the listed ones, nor one of 86 to 106.
    if (IsOneOf(o->fallAction, {82, 83, 84}) &&
        !IsOneOf(o->GetCurrentActionId(), {30, 59, 65, 69, 74, 75, 82, 83, 84, 109, 110}) &&
        o->IsInActions86To106() == 0)
      AdvanceIfClear(character);
    return;
  }
  character.RequestAction(163);
}

bool SpecialAiController::PressIfPathClear(Character& character, uint8_t mode) {
  // Only a result of -1 lets the press go on; any other clearance ends it before a chance is
  // rolled.
  if (character.GetClearanceWithObjects(character.GetOpponentDistance()) != -1) return false;
  // A nonzero mode moves forward, with command 0 mapped to the facing; mode 0 presses 14 and rolls
  // without the fifth-step limit.
  if (mode != 0) {
    if (!RollChanceOnFifthStep(character, kAiAdvancePathClear)) return false;
    character.SetCommand(static_cast<uint32_t>(character.MapCommandToFacing(0)));
    return true;
  }
  if (!RollChance(character, kAiPressPathClear)) return false;
  character.SetCommand(14);
  return true;
}

bool SpecialAiController::AdvanceIfClear(Character& character) {
  const int32_t clearance = character.GetClearanceAhead(-1, 3);
  const int32_t near = character.GetDistanceToType21ObjectAhead();
  // -1 means no such object was found. One nearer than the clearance stops the advance, one
  // exactly at that distance does not.
  if (near != -1 && near < clearance) return false;
  character.SetCommand(static_cast<uint32_t>(character.MapCommandToFacing(0)));
  return true;
}

bool SpecialAiController::PressWhenOpponentOpen(Character& character) {
  const Character* o = character.opponent;
  if (o == nullptr || o->GetCurrentActionId() == 139 || o->IsInStrikeAction() != 0 ||
      (character.IsKind10() != 0 && o->IsInActions86To106() != 0))
    return false;
  // Against an opponent in action 160 the roll is skipped and the press is certain.
  if (o->GetCurrentActionId() != 160 && !RollChanceOnFifthStep(character, kAiPressWhenOpen)) return false;
  character.SetCommand(14);
  return true;
}

bool SpecialAiController::PressFromAfar(Character& character) {
  const Character* o = character.opponent;
  if (o == nullptr || o->GetCurrentActionId() == 139 || o->IsInActions153To155() != 0 || o->IsInStrikeAction() != 0)
    return false;
  // Rolled last, after the opponent's state has allowed the press. A false result lets
  // ChooseAction try its next option in the same step.
  if (!RollChanceOnFifthStep(character, kAiPressFromAfar)) return false;
  character.SetCommand(14);
  return true;
}

bool SpecialAiController::PressCommand17(Character& character) {
  if (character.aiCommandGate != 0 || !RollChanceOnFifthStep(character, kAiPress17)) return false;
  character.SetCommand(17);
  return true;
}
