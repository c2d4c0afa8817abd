/*
 * Keeps a character hanging at a grab cell: entries place it at the near or far offset from the
 * cell, and several updates ask again whether the ledge is there and request another action once
 * it is not. EnterHold is the common entry of 94 and 99, which differ in settled action, side and
 * follow-up. Action 102 before 94, 99 or 100 makes them request their follow-up straight from
 * Enter.
 */
#include "game/character/actions/grab_cell_actions.h"

#include <cstdint>

#include "game/character/character.h"
#include "game/framework/guest_data.h"

namespace {

constexpr int32_t kCatchSound = 93;
constexpr int32_t kSwingSound = 49;
// Offsets from the cell in 16.16: about 0.1 for near (index 0) and -0.05 for far (index 1), both
// about 1.58 down the negative y side.
constexpr int32_t kHangX[2] = {0x1999, static_cast<int32_t>(0xFFFFF334)};
constexpr int32_t kHangY = static_cast<int32_t>(0xFFFE6B86);
constexpr int32_t kEaseInMs = 125;
constexpr int32_t kSwingEaseInMs = 50;
// The catch decides at this step whether it holds, and keeps testing after it.
constexpr int32_t kCatchDecisionStep = 8;

// Requests `id` when the grab cell no longer holds the ledge.
void LeaveWithoutLedge(Character& c, int32_t id) {
  if (c.IsLedgeAtGrabCellMode1() == 0) c.RequestAction(id);
}

}  // namespace

void PlaceAtGrabCell(Character& character, GrabPlacement placement) {
  character.SnapToGrabCell(kHangX[placement == GrabPlacement::kNear ? 0 : 1], kHangY);
}

void GrabHold::EnterHold(int32_t settled, GrabPlacement placement, int32_t follow_up) {
  Character& c = *character;
  const int32_t from = c.previousAction;
  // From the settled action the character already hangs in place, so the default blend will do and
  // the ease below is left out.
  blendTime = from == settled ? guest_data::kDefaultBlendTime : guest_data::kBlendTimeC;
  CharacterAction::Enter();
  c.StopMotion();
  // The timed move is started before the placement, as in 96 and 101, so that the change of
  // position is eased.
  if (from != settled) c.StartTimedMove(kEaseInMs);
  PlaceAtGrabCell(c, placement);
  // Requested from Enter, the follow-up marks this action taken: nothing else runs in this step.
  if (from == 102) c.RequestAction(follow_up);
}

void Action93::Exit() {
  CharacterAction::Exit();
  // Played on leaving, whichever action comes next.
  character->PlaySound(kCatchSound);
}

// Follow-up 109 is also where a lost ledge leads in Update.
void Action94::Enter() { EnterHold(88, GrabPlacement::kNear, 109); }

void Action94::Update() {
  CharacterAction::Update();
  // Cleared on each update rather than once on entry, so the flag cannot stay set while the hold
  // lasts.
  character->flags &= ~kEntityTrackRegion;
  LeaveWithoutLedge(*character, 109);
}

void Action95::Enter() {
  CharacterAction::Enter();
  character->StopMotion();
  PlaceAtGrabCell(*character, GrabPlacement::kNear);
}

void Action96::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  c.StartTimedMove(kEaseInMs);
  PlaceAtGrabCell(c, GrabPlacement::kNear);
  // Caught while moving ahead: the climb up is taken as asked for.
  if (IsDirectionActive(0) || IsDirectionActive(1)) c.SetCommand(9);
}

void Action96::Update() {
  CharacterAction::Update();
  Character& c = *character;
  if (stepCount < kCatchDecisionStep) return;
  const bool ledge = c.IsLedgeAtGrabCell(0) != 0;
  // On step 8 command 8 lets go only together with direction 1; from step 9 the command alone is
  // enough.
  const bool let_go = c.IsCommandActive(8) != 0 && (stepCount > kCatchDecisionStep || IsDirectionActive(1));
  // A missing ledge needs no command. Leaving on step 8 itself leads to 111, on step 9 or later to
  // 109.
  if (!ledge || let_go) c.RequestAction(stepCount == kCatchDecisionStep ? 111 : 109);
}

void Action98::Update() {
  CharacterAction::Update();
  // Goes straight to the fall (74), where 94 and 102 request 109.
  LeaveWithoutLedge(*character, 74);
}

void Action99::Enter() { EnterHold(91, GrabPlacement::kFar, 110); }

void Action100::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  c.StopMotion();
  PlaceAtGrabCell(c, GrabPlacement::kFar);
  // The same follow-up as in EnterHold for the far side, but without its choice of blend or its
  // ease.
  if (c.previousAction == 102) c.RequestAction(110);
}

void Action101::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  // A 50 ms ease, shorter than the 125 ms of the holds.
  c.StartTimedMove(kSwingEaseInMs);
  PlaceAtGrabCell(c, GrabPlacement::kFar);
  c.PlaySound(kSwingSound);
}

void Action102::Enter() {
  CharacterAction::Enter();
  character->StopMotion();
  PlaceAtGrabCell(*character, GrabPlacement::kFar);
}

void Action102::Update() {
  CharacterAction::Update();
  LeaveWithoutLedge(*character, 109);
}

void Action103::Enter() {
  CharacterAction::Enter();
  // Only the position is set: unlike 102, this entry does not stop the motion itself.
  PlaceAtGrabCell(*character, GrabPlacement::kFar);
}

void AddGrabCellActions(ActionClassTable& table) {
  AddActionClasses<Action93, Action94, Action95, Action96, Action97, Action98, Action99, Action100, Action101,
                   Action102, Action103>(table);
}
