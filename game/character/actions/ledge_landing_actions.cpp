#include "game/character/actions/ledge_landing_actions.h"

#include <cstdint>

#include "game/character/character.h"

namespace {

constexpr int32_t kCatchSound = 93;
constexpr int32_t kCatchSettleMs = 266;
// The turning catch hangs 0.16 along the facing from the grab cell, level with it.
constexpr int32_t kCatchX = 0x28F5;

}  // namespace

void Action86::Enter() {
  Character& c = *character;
  // The second animation lands with the wall below the ledge.
  UseVariant(c.ledgeBelow != 0 ? 1 : 0);
  CharacterAction::Enter();
  c.actionFlags |= c.ledgeBelow != 0 ? kActionBodyClipBack : kActionBodyClipFront;
}

void Action87::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  c.StopMotion();
  c.StartTimedMove(kCatchSettleMs);
  c.SnapToGrabCell(kCatchX, 0);
}

void Action87::Exit() {
  CharacterAction::Exit();
  TurnAround();
  character->PlaySound(kCatchSound);
}

void Action90::Exit() {
  CharacterAction::Exit();
  Character& c = *character;
  if (PendingId() == 91 && c.IsCommandActive(8) == 0 &&
      (c.IsCommandActive(12) != 0 || IsDirectionActive(3) || IsDirectionActive(2))) {
    ReplacePendingAction(92);
  }
}

void AddLedgeLandingActions(ActionClassTable& table) {
  AddActionClasses<Action86, Action87, Action88, Action89, Action90, Action91, Action92>(table);
}
