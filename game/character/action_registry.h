#pragma once
// A character's action state machine: one action object of every class, ids 0 to 190, built in a fixed
// member order when the character is read and registered under the id each reports. The character
// switches actions only by requesting ids on it and steps it once per step.

#include <array>
#include <cstdint>
#include <memory>

#include "game/character/character_action.h"
#include "game/framework/state_machine.h"

class Character;

inline constexpr int kActionCount = 191;

// Makes the action object of one class for a registry and its character (the base constructor's
// arguments); the registry registers it and runs its set-up.
using ActionFactory = std::unique_ptr<CharacterAction> (*)(ActionRegistry* registry, Character* character);

template <typename T>
std::unique_ptr<CharacterAction> MakeAction(ActionRegistry* registry, Character* character) {
  return std::make_unique<T>(registry, character);
}

// The class of every action id. An id without one stays empty in the registries built from the table
// (logged once per registry), so a request for it changes nothing.
struct ActionClassTable {
  ActionFactory classes[kActionCount] = {};
};

// The ids in the order a registry builds the actions: id order, except 16 to 19 before 9 to 15, 163 to
// 165 before 161 and 162, and 170 before 168 and 169.
const std::array<int16_t, kActionCount>& ActionMemberOrder();

// The table characters are built with: the action classes install theirs at start-up, tests their own.
ActionClassTable& GameActionClasses();

class ActionRegistry : public StateMachine {
 public:
  ActionRegistry(Character* character, const ActionClassTable& classes = GameActionClasses());
  // Ends the actions, last member first.
  ~ActionRegistry() override;

  // The action registered under `id`, or none.
  CharacterAction* GetAction(int id) const;
  CharacterAction* CurrentAction() const;
  CharacterAction* PendingAction() const;
  // Ids that got no class.
  int missing() const { return missing_; }

  Character* character;

 private:
  // Set-ups the registry makes itself, in place of a class's own.
  void SetUpByRegistry(int id, CharacterAction* action);

  std::unique_ptr<CharacterAction> members_[kActionCount];
  int missing_ = 0;
};
