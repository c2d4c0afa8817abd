/*
 * Adds per-step work to the fall start and the low stance: landing checks while falling, and flag
 * changes in the held state and its move.
 */
#include "game/character/actions/low_stance_actions.h"

#include "game/character/character.h"

void Action30::Enter() {
  CharacterAction::Enter();
  character->BeginFall(0);
  character->FollowFallingBlock(0);
}

void Action30::Update() {
  CharacterAction::Update();
  Character& c = *character;
  // The landing held with command 12 comes first; the direction landings only when it finds none.
  if (c.IsCommandActive(12) != 0 && c.CheckLandingA() != 0) return;
  if (IsDirectionActive(3) || IsDirectionActive(2)) c.CheckLandingC();
}

void Action33::Update() {
  CharacterAction::Update();
  // A toggle, so the result is the opposite of what the base Update left.
  character->actionFlags ^= kActionBackwards;
}

void Action34::Update() {
  CharacterAction::Update();
  // Starts past the halfway step, as a length of 20 sets it from step 11.
  if (stepCount > StepLength() / 2) character->actionFlags |= 0x1000000;
}

void AddLowStanceActions(ActionClassTable& table) {
  AddActionClasses<Action30, Action31, Action32, Action33, Action34, Action35, Action36>(table);
}
