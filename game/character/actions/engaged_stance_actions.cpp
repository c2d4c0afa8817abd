/*
 * Moves a character into the engaged stance, through its footwork and along the approach to a
 * strike. Most overrides run the base action first and then add sounds, flags or a request for the
 * next action. Actions 122 and 123 share the character's autoDirection as the range class of the
 * approach: 122 clears it on entry, tests against it on each update and hands it on only to 123,
 * which clears it on leaving. Several exits read PendingId to tell where the character is going.
 */
#include "game/character/actions/engaged_stance_actions.h"

#include "game/character/character.h"
#include "game/framework/guest_data.h"
#include "game/world/world.h"

namespace {

constexpr uint32_t kNoContactTest = kActionNoContactPush;
constexpr int32_t kEngageHint = 2;
constexpr int32_t kReadySound = 34;
constexpr int32_t kFootstepSound = 94;
constexpr int32_t kStepSound = 95;
constexpr int32_t kRangeNear = 5;  // the approach's range classes
constexpr int32_t kRangeFar = 6;

void ShowHintToPlayer(Character& c, int32_t hint) {
  if (c.IsKind4() != 0 && c.world != nullptr) c.world->ShowHint(hint);
}

// The engaged mark from the step the character is ready on.
void MarkReady(Character& c) {
  c.PlaySound(kReadySound);
  c.actionFlags |= kActionSideMark;
}

void FootstepAt(Character& c, int32_t phase, std::initializer_list<int32_t> phases) {
  // The phase is a place in the animation's cycle, so a footstep comes back on each loop; a phase
  // of -1 matches none of the listed steps.
  for (int32_t p : phases) {
    if (phase != p) continue;
    c.PlaySound(kFootstepSound);
    c.StartEffectAhead();
  }
}

}  // namespace

void Action114::Exit() {
  CharacterAction::Exit();
  // Cleared on leaving so that this action's velocity does not carry over into the next one.
  character->actionVelocityX = 0;
}

void Action115::Enter() {
  CharacterAction::Enter();
  Character& c = *character;
  ShowHintToPlayer(c, kEngageHint);
  // Contact with the player's double is tested while it engages.
  if (c.IsKind6() != 0 || (c.opponent != nullptr && c.opponent->IsKind6() != 0)) c.actionFlags &= ~kNoContactTest;
}

void Action115::Update() {
  CharacterAction::Update();
  if (stepCount == 4) MarkReady(*character);
}

void Action116::Update() {
  CharacterAction::Update();
  if (stepCount == 32) MarkReady(*character);
}

void Action117::Enter() {
  CharacterAction::Enter();
  Character& c = *character;
  if (c.IsKind7() == 0) return;
  c.PlaySound(12);
  if (c.world != nullptr) c.world->AwardAchievement(2);
}

void Action118::Enter() {
  Character& c = *character;
  alternateTrack = 1;
  // Coming from 157 takes its own blend time; the blend and track are set before the base Enter.
  blendTime = c.previousAction == 157 ? guest_data::kBlendTimeB : guest_data::kDefaultBlendTime;
  CharacterAction::Enter();
  c.exchangeReadiness = 0;
  // Fills in a missing opponent only: one already set is kept even if the contact is someone else,
  // and with no contact it stays null.
  if (c.opponent == nullptr) c.opponent = c.contact;
}

void Action119::Enter() {
  EnterNearOrFar();
  if (character->IsKind4() != 0) character->actionFlags |= kNoContactTest;
}

void Action119::Update() {
  CharacterAction::Update();
  Character& c = *character;
  if (c.IsKind10() != 0) {
    // Kind 10 jolts its contact on a fixed step, while the others sound halfway: a length of 45
    // gives step 22.
    if (stepCount == 23) JoltContact(80, -12000, 4, 4000, 4);
  } else if (stepCount == StepLength() / 2) {
    c.PlaySound(kStepSound);
  }
}

void Action119::Exit() {
  CharacterAction::Exit();
  // The closing sound belongs to reaching the stance (118); footwork that ends in another action
  // stays silent.
  if (PendingId() != 118) return;
  if (character->IsKind10() != 0) {
    JoltContact(81, -12000, 4, 4000, 4);
  } else {
    character->PlaySound(kStepSound);
  }
}

void Action121::Enter() {
  CharacterAction::Enter();
  ShowHintToPlayer(*character, kEngageHint);
}

void Action121::Update() {
  CharacterAction::Update();
  Character& c = *character;
  // In a 30-step cycle the footsteps fall on steps 10, 25, 40 and 55, while the ready mark tests
  // the plain step count and so does not repeat with the cycle.
  FootstepAt(c, CyclePhase(), {10, 25});
  if (stepCount == 13) MarkReady(c);
}

void Action122::Enter() {
  CharacterAction::Enter();
  // A range class left from an earlier approach would otherwise ask for the strike here.
  character->autoDirection = 0;
}

void Action122::Update() {
  CharacterAction::Update();
  Character& c = *character;
  FootstepAt(c, CyclePhase(), {10, 25});
  bool in_range = false;
  // Class 6 accepts the opponent within range, class 5 only when near; with no class set the
  // strike (125) is not requested.
  if (c.autoDirection == kRangeFar) in_range = c.IsOpponentWithinRange() != 0;
  if (c.autoDirection == kRangeNear) in_range = c.IsOpponentNear() != 0;
  if (in_range) c.RequestAction(125);
  // The end of the approach replaces the strike while the opponent is not far.
  if (c.IsOpponentFar() == 0) c.RequestAction(123);
}

void Action122::Exit() {
  // 123 still tests the class for its own strike, so it has to survive this one way out.
  if (PendingId() != 123) character->autoDirection = 0;
  CharacterAction::Exit();
}

void Action123::Update() {
  CharacterAction::Update();
  Character& c = *character;
  FootstepAt(c, CyclePhase(), {2});
  // Only class 5 can still strike from here; class 6 plays the end of the approach out.
  if (c.autoDirection == kRangeNear && c.IsOpponentNear() != 0) c.RequestAction(125);
}

void Action123::Exit() {
  character->autoDirection = 0;
  CharacterAction::Exit();
}

void Action124::Enter() { EnterNearOrFar(); }

void Action124::Exit() {
  CharacterAction::Exit();
  if (PendingId() == 118) character->PlaySound(kStepSound);
}

void AddEngagedStanceActions(ActionClassTable& table) {
  AddActionClasses<Action114, Action115, Action116, Action117, Action118, Action119, Action120, Action121,
                   Action122, Action123, Action124>(table);
}
