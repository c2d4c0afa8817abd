#include "game/character/actions/grab_cell_exit_actions.h"

#include <cstdint>

#include "game/character/character.h"
#include "game/world/collision_map.h"

namespace {

// Past the grab cell the way onto the ledge answers walls, tested at its feet only (0x1000 drops the
// high wall test).
constexpr uint32_t kPastGrabCellFlags = 0x1000 | kActionWallResponse;

}  // namespace

void Action105::Update() {
  CharacterAction::Update();
  Character& c = *character;
  int32_t cx = 0, cy = 0, gx = 0, gy = 0;
  c.GetCenter(&cx, &cy);
  CellToFixed(c.grabCellX, c.grabCellY, &gx, &gy);
  if ((int64_t{cx} - gx) * c.facing > 0) c.actionFlags |= kPastGrabCellFlags;
}

void Action105::Exit() {
  Character& c = *character;
  // The path-ahead handler (the run leap's); a request it makes replaces the run.
  if (PendingId() == 21 && c.IsCommandActive(6) != 0) c.EngageOrPlanRunJump(67, 0);
  CharacterAction::Exit();
}

void Action106::Exit() {
  Character& c = *character;
  if (PendingId() == 107 && c.IsCommandActive(6) != 0 && c.FindLedgeAbove() != 0) ReplacePendingAction(108);
  CharacterAction::Exit();
}

void Action109::Enter() {
  CharacterAction::Enter();
  character->BeginFall(0);
}

void Action109::Exit() {
  Character& c = *character;
  // The ledge below is looked for only when the drop would land (and not after the climb onto it).
  if (c.previousAction != 39 && PendingId() == 54 && c.IsCommandActive(8) != 0 && c.FindLedgeBelow() != 0) {
    ReplacePendingAction(55);
  }
  CharacterAction::Exit();
}

void Action110::Enter() {
  CharacterAction::Enter();
  character->BeginFall(1);
}

void Action111::Exit() {
  Character& c = *character;
  if (PendingId() == 112 && IsDirectionActive(1) && c.IsCommandActive(10) != 0) ReplacePendingAction(113);
  CharacterAction::Exit();
  c.BeginFall(0);
  c.SetForwardSpeed(0);
}

void AddGrabCellExitActions(ActionClassTable& table) {
  AddActionClasses<Action104, Action105, Action106, Action107, Action108, Action109, Action110, Action111,
                   Action112, Action113>(table);
}
