#pragma once
// The common form of the action classes: every class of an id is an ActionClass<Id>, whose set-up is its
// row of the set-up table and whose name is the game's name of the id. A class that overrides Enter,
// Update or Exit derives from ActionClass<Id> (or ActionClass<Id, FamilyBase> for a family that shares
// helpers) and calls the base parts where its behaviour says; a class without overrides is
// ActionClass<Id> itself.

#include <cstdint>
#include <type_traits>

#include "game/character/action_registry.h"
#include "game/character/actions/action_setup.h"
#include "game/character/character_action.h"

class TableAction : public CharacterAction {
 public:
  using CharacterAction::CharacterAction;

  // Applies the id's row of the set-up table.
  void Init() override;
  const char* GetName() const override;

  // The row's values, over the base defaults. A row of another id (or an unfilled one) changes nothing.
  void ApplySetup(const ActionSetup& setup);

 protected:
  // The variant rules: a valid index (below the extra count) becomes the variant and its extra
  // animation the main animation; any other gives variant -1 and keeps the main animation.
  void UseVariant(int32_t index);
  // Index 0 facing -1, 1 facing +1.
  void UseFacingVariant() { UseVariant(FacingIndex()); }
  int32_t FacingIndex() const;

  // The id of the action the registry is about to switch to; -1 for none.
  int32_t PendingId() const;
  // The current animation's length in steps at the current action's speed.
  int32_t StepLength() const;
  // Steps as milliseconds at 60 steps a second, truncated toward zero; a length from a model file too
  // long for the milliseconds is held at the most they can say.
  static int32_t StepsToMs(int32_t steps);
  // Facing-relative directions 0 to 3 (0 and 1 ahead, 2 and 3 behind): the command that gives each.
  uint32_t DirectionCommand(int32_t relative) const;
  bool IsDirectionActive(int32_t relative) const;
  bool IsDirectionStarted(int32_t relative) const;
  // The character's facing turned around.
  void TurnAround();
};

// The class of an id; Base is TableAction or a family's own base built on it.
template <int Id, typename Base = TableAction>
class ActionClass : public Base {
 public:
  static_assert(Id >= 0 && Id < kActionCount);
  static_assert(std::is_base_of_v<TableAction, Base>);
  static constexpr int kId = Id;
  using Base::Base;
  int GetId() const final { return Id; }
};

// Installs each class under its id.
template <typename... Classes>
void AddActionClasses(ActionClassTable& table) {
  ((table.classes[Classes::kId] = &MakeAction<Classes>), ...);
}
