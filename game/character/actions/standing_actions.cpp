#include "game/character/actions/standing_actions.h"

#include "game/character/character.h"
#include "game/framework/guest_data.h"
#include "platform/sdk/sys/sys.h"

namespace {

// Standing this long (re-entering itself) sends Action0 on to the idle action.
constexpr uint32_t kIdleMilliseconds = 5000;
constexpr int32_t kIdleAction = 171;

// The actions after which the player's stance starts from its first animation.
bool IsStepOrAlignment(int32_t id) { return id == 16 || id == 17 || id == 5 || id == 107 || id == 104; }

}  // namespace

void Action0::Init() {
  TableAction::Init();
  const Character& c = *character;
  if (c.IsKind7()) SetAnimation(AnimationName(Anim(0)), 0x4000);
  if (c.IsKind4() || c.IsKind6()) {
    for (uint8_t slot = 1; slot <= 4; ++slot) AddAnimation(AnimationName(Anim(0, slot)));
    AddAnimation(AnimationName(Anim(0)));
  } else {
    AddAnimation(AnimationName(Anim(0)));
    for (uint8_t slot = 5; slot <= 7; ++slot) AddAnimation(AnimationName(Anim(0, slot)));
  }
}

void Action0::Enter() {
  Character& c = *character;
  const int32_t previous = c.previousAction;
  alternateTrack = 1;
  blendTime = previous == 0 ? guest_data::kDefaultBlendTime : guest_data::kBlendTimeB;
  if (c.IsKind7()) {
    UseVariant(0);
  } else if (c.IsKind4() || c.IsKind6()) {
    if (IsStepOrAlignment(previous)) entryFlag = 1;
    const int32_t base = previous == 0 || previous == 136 ? 3 : 2;
    UseVariant(entryFlag != 0 ? 0 : base + c.facing);
  } else if (variant != 0) {
    ChooseRandomVariant(0xFFFFFFFFu);
  } else {
    UseVariant(1);
  }
  const auto now = static_cast<uint32_t>(Sys_Clock());
  // The timer also starts at the first entry, which comes from no action at the character's first step:
  // neither the time since the clock started nor the wait between building the level and playing it
  // (the loading page) is time spent standing.
  if (previous != 0 || timerStarted == 0) idleTimestamp = now;
  timerStarted = 1;
  if (now - idleTimestamp > kIdleMilliseconds) c.RequestAction(kIdleAction);
  CharacterAction::Enter();
  if (previous != 0) {
    if (c.freshFlag != 0) c.EngageReachableOpponent();
    c.freshFlag = 1;
  }
}

void Action0::Update() {
  CharacterAction::Update();
  Character& c = *character;
  c.actionFlags ^= kActionBackwards;
  if (c.contact != nullptr && c.contact->GetCurrentActionId() == 77) c.EngageReachableOpponent();
  c.RealignToCell();
}

void Action0::Exit() {
  CharacterAction::Exit();
  const int32_t next = PendingId();
  if (next != 1 && next != 0) character->edgeStepFlag = 1;
  if (next != 6 && next != 0) entryFlag = 0;
}

void Action6::Update() {
  CharacterAction::Update();
  character->flags &= ~kEntityTrackRegion;
}

void Action6::Exit() {
  CharacterAction::Exit();
  // The turn's second half (7 back to standing, 8 on into the run) faces the way the turn was asked for,
  // as the run's turn back and the turn before an alignment do.
  const int32_t next = PendingId();
  if (next == 7 || next == 8) TurnAround();
}

void Action9::Update() {
  CharacterAction::Update();
  if (stepCount > 17) character->actionFlags &= ~kActionForceObjectTest;
}

void Action19::Enter() {
  TurnAround();
  CharacterAction::Enter();
}

void AddStandingActions(ActionClassTable& table) {
  AddActionClasses<Action0, Action6, Action7, Action8, Action9, Action18, Action19>(table);
}
