#include "game/character/actions/jump_chain_actions.h"

#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"

namespace {

constexpr int32_t kTakeOffSound = 57;
constexpr int32_t kLandingSound = 55;
// The leap over a gap covers 2.22 units; its fall 0.62, the run leap's 0.7.
constexpr int32_t kLeapDistance = 0x23851;
constexpr int32_t kLeapFallDistance = 0x9EB8;
constexpr int32_t kRunLeapFallDistance = 0xB333;
// The landing keeps the take-off's flag 0x10 for its first steps.
constexpr int32_t kLandingFlagSteps = 9;
// Short of a wall the run leap starts from the cell it stands in, this far (0.05) back.
constexpr int32_t kWallProbe = 0xCCC;
constexpr int32_t kWallPullBack = 0xCCC;
constexpr int32_t kWallSettleMs = 50;
constexpr uint32_t kLandingFlag = 0x10;

}  // namespace

void CoveredFall::EnterCoveredFall(int32_t distance) {
  CharacterAction::Enter();
  character->BeginFall(0);
  character->SetSpeedToCoverDistance(distance);
}

void Action57::Enter() {
  CharacterAction::Enter();
  character->SetSpeedToCoverDistance(kLeapDistance);
  character->PlaySound(kTakeOffSound);
}

void Action58::Enter() {
  CharacterAction::Enter();
  character->StartEffectAtFeet();
  character->PlaySound(kLandingSound);
}

void Action58::Update() {
  CharacterAction::Update();
  if (stepCount == kLandingFlagSteps) character->actionFlags &= ~kLandingFlag;
}

void Action59::Enter() { EnterCoveredFall(kLeapFallDistance); }

void Action60::Enter() {
  SetBlendFromCurrentAction();
  CharacterAction::Enter();
}

void Action62::Exit() {
  if (PendingId() == 63 && IsDirectionActive(1) && character->IsCommandActive(10) != 0) ReplacePendingAction(64);
  CharacterAction::Exit();
}

void Action65::Enter() { EnterCoveredFall(0); }

void Action65::Update() {
  CharacterAction::Update();
  Character& c = *character;
  // A landing on the grab cell first; else one behind while a direction behind is held.
  if (c.CheckLandingA() == 0 && (IsDirectionActive(3) || IsDirectionActive(2))) c.CheckLandingC();
}

void Action67::Enter() {
  Character& c = *character;
  InheritVariant();
  CharacterAction::Enter();
  if (c.GetClearanceAhead(kWallProbe, 3) != -1) {
    c.StartTimedMove(kWallSettleMs);
    c.SnapToCell();
    c.x = WrappingSub(c.x, WrappingMul(c.facing, kWallPullBack));
  }
  c.PlaySound(kTakeOffSound);
  c.StopMotion();
}

void Action68::Enter() {
  InheritVariant();
  CharacterAction::Enter();
  character->StartEffectAtFeet();
  character->PlaySound(kLandingSound);
}

void Action69::Enter() { EnterCoveredFall(kRunLeapFallDistance); }

void AddJumpChainActions(ActionClassTable& table) {
  AddActionClasses<Action54, Action55, Action56, Action57, Action58, Action59, Action60, Action61, Action62,
                   Action63, Action64, Action65, Action66, Action67, Action68, Action69>(table);
}
