/*
 * Carries a character through its run: the start, the cycle, the stops, the jump and the turn
 * back. Each override runs the CharacterAction part as well as its own, and the order of the two
 * matters where a pending action is read or replaced. Action21 notes where the run began, from
 * which action and how far it has come; Action26 reads those marks when it ends. Both stops share
 * StopAtPoint, which hands over to action 15.
 */
#include "game/character/actions/running_actions.h"

#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"

namespace {

constexpr int32_t kRunSound = 94;
constexpr int32_t kJumpSound = 74;
// Within this distance (0.35) of the stop point the run ends in Action15, timed to stop there.
constexpr int32_t kStopPointReach = 0x599A;
constexpr int32_t kFallAcceleration = 0x444;
constexpr uint32_t kAirFlag = 0x1000000;

// The difference is taken in 64 bits because two far-apart int32 positions would overflow; the
// result saturates instead.
int32_t Distance(int32_t a, int32_t b) {
  const int64_t d = int64_t{a} - b;
  return SaturateToInt32(static_cast<double>(d < 0 ? -d : d));
}

// The step count modulo the step length; 0 for an animation without steps.
int32_t Phase(int32_t steps, int32_t length) { return length > 0 ? steps % length : 0; }

}  // namespace

void RunStop::StopAtPoint(int32_t sound_phase) {
  Character& c = *character;
  if (Phase(stepCount, StepLength()) == sound_phase) {
    c.PlaySound(kRunSound);
    c.StartEffectAhead();
  }
  // -1 means no stop point is set, the state Action21 leaves on entry.
  if (c.runStopX == -1) return;
  const int32_t d = Distance(c.runStopX, c.x);
  if (d < kStopPointReach) {
    c.RequestAction(15);
    // The speed is fitted to the animation of action 15, which covers the remaining distance, or
    // to -1 if that action is not registered.
    const CharacterAction* halt = registry->GetAction(15);
    c.SetSpeedForAnimation(d, halt != nullptr ? halt->mainAnimation : -1);
  }
}

void Action20::Enter() {
  InheritVariant();
  CharacterAction::Enter();
}

void Action20::Update() {
  CharacterAction::Update();
  if (character->ChooseRunJumpAction(0, 0) != 0) character->autoDirection = 0;
}

void Action20::Exit() {
  CharacterAction::Exit();
  // The jump class survives only into 21, whose Enter reads it to decide whether the run ignores
  // commands.
  if (PendingId() != 21) character->autoDirection = 0;
}

void Action21::Enter() {
  CharacterAction::Enter();
  Character& c = *character;
  c.runStopX = -1;
  c.markedTravel = 0;
  c.markedAction = c.previousAction;
  c.markedX = c.x;
  variant = 0;
  // A run planned for a jump reacts to no command until it ends.
  if (c.autoDirection != 0) taken = 1;
}

void Action21::Update() {
  CharacterAction::Update();
  Character& c = *character;
  c.markedTravel = Distance(c.x, c.markedX);
  if (c.ChooseRunJumpAction(0, 0) != 0) c.autoDirection = 0;
  const int32_t phase = Phase(stepCount, StepLength());
  // Two footsteps per cycle: with a step length of 30, step 40 has phase 10 and sounds the first
  // one again.
  if (phase == 10 || phase == 25) {
    c.PlaySound(kRunSound);
    c.StartEffectAhead();
  }
  variant = phase > 16 ? 1 : 0;
  const Character* other = c.FindReachableOpponent();
  if (other != nullptr && other->kind != 6 && other->kind != 4) c.EngageReachableOpponent();
}

void Action21::Exit() {
  CharacterAction::Exit();
  character->autoDirection = 0;
}

void Action22::Update() {
  CharacterAction::Update();
  StopAtPoint(2);
}

void Action23::Update() {
  CharacterAction::Update();
  StopAtPoint(4);
}

void Action25::Enter() {
  CharacterAction::Enter();
  character->PlaySound(kJumpSound);
  character->actionVelocityY = 0;
  falling = 0;
}

void Action25::Update() {
  CharacterAction::Update();
  Character& c = *character;
  const int32_t length = StepLength();
  if (falling != 0) {
    c.actionVelocityY = WrappingSub(c.actionVelocityY, kFallAcceleration);
    // Both the action and the fall must have lasted: with a length of 40, from step 20 on and with
    // fallCounter above 10, so a fall that began late is not cut short.
    if (stepCount >= length / 2 && fallCounter > static_cast<uint32_t>(length / 4)) c.RequestAction(74);
    if (stepCount >= length / 4) {
      if (c.IsCommandActive(12) != 0) c.CheckLandingB();
      if (IsDirectionActive(3) || IsDirectionActive(2)) c.CheckLandingC();
    }
    ++fallCounter;
  } else if (c.supported != 0) {
    if (stepCount > length / 2) c.actionFlags |= kAirFlag;
  } else if (stepCount < length / 2) {
    // No ground in the first half: the action carries the fall itself.
    falling = 1;
    // The fall's own velocity takes over from the next Update, so ground snapping is switched off
    // here first.
    fallCounter = 0;
    c.actionFlags &= ~(kActionSnapSupport | kActionGroundResponseA);
    c.actionFlags |= kActionUseVelocityY;
    c.actionFlags &= ~kActionNoContactPush;
    c.BeginFall(0);
  } else {
    c.RequestAction(30);
  }
}

void Action25::Exit() {
  if (PendingId() == 74) character->SetForwardSpeed(0);
  CharacterAction::Exit();
}

void Action26::Exit() {
  Character& c = *character;
  // A short run that began with the turn back stands instead of turning again.
  if (PendingId() == 27 && c.markedAction == 27 && c.markedTravel < 0x10000) ReplacePendingAction(28);
  CharacterAction::Exit();
  // Read again, because the replacement above may have turned 27 into 28; both turn the character.
  const int32_t next = PendingId();
  if (next == 27 || next == 28) TurnAround();
}

void AddRunningActions(ActionClassTable& table) {
  AddActionClasses<Action20, Action21, Action22, Action23, Action24, Action25, Action26, Action27, Action28,
                   Action29>(table);
}
