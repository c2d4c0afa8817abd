/*
 * Builds a character's actions from a class table and owns them, while the StateMachine base finds
 * them by id. The constructor walks the fixed build order, makes each action, registers it, sets
 * it up and stores it by build position, not by id. The destructor walks the same positions
 * backwards. The accessors only cast what the base returns, as the objects registered here are
 * CharacterActions.
 */
#include "game/character/action_registry.h"

#include <utility>

#include "game/character/actions/action_classes.h"
#include "game/framework/guest_data.h"
#include "platform/quor/kernel/dbg_print.h"

const std::array<int16_t, kActionCount>& ActionMemberOrder() {
  static const std::array<int16_t, kActionCount> order = [] {
    std::array<int16_t, kActionCount> ids{};
    size_t m = 0;
    // Both bounds of a run are inclusive, and together the runs cover the 191 ids once each, which
    // fills the array exactly. Position 9 gets id 16, position 13 gets id 9, and position 20 is
    // back in step with id 20.
    const int runs[][2] = {{0, 8},     {16, 19},   {9, 15},    {20, 160},  {163, 165},
                           {161, 162}, {166, 167}, {170, 170}, {168, 169}, {171, 190}};
    for (const auto& run : runs) {
      for (int id = run[0]; id <= run[1]; ++id) ids[m++] = static_cast<int16_t>(id);
    }
    return ids;
  }();
  return order;
}

ActionClassTable& GameActionClasses() {
  static ActionClassTable table = BuiltInActionClasses();
  return table;
}

ActionRegistry::ActionRegistry(Character* owner, const ActionClassTable& classes)
    : StateMachine(kActionCount), character(owner) {
  const auto& order = ActionMemberOrder();
  for (int m = 0; m < kActionCount; ++m) {
    const int id = order[static_cast<size_t>(m)];
    const ActionFactory make = classes.classes[id];
    std::unique_ptr<CharacterAction> action = make != nullptr ? make(this, character) : nullptr;
    if (action == nullptr) {
      ++missing_;
      continue;
    }
    // A class that reports another id would take that id's slot a second time.
    if (action->GetId() != id || !Register(action.get())) {
      DbgPrint("ActionRegistry: the class given for action %d reports id %d; left out", id, action->GetId());
      ++missing_;
      continue;
    }
    // Set-up waits for a successful registration, so a rejected action is destroyed at the
    // continue without having been set up.
    SetUpByRegistry(id, action.get());
    members_[m] = std::move(action);
  }
  if (missing_ > 0) DbgPrint("ActionRegistry: %d of the %d actions have no class", missing_, kActionCount);
}

ActionRegistry::~ActionRegistry() {
  for (int m = kActionCount - 1; m >= 0; --m) members_[m].reset();
}

void ActionRegistry::SetUpByRegistry(int id, CharacterAction* action) {
  switch (id) {
    case 177:
    case 189:
      action->flags = 0;
      break;
    case 178:
      action->flags = kActionInheritFlags;
      break;
    case 190:
      action->SetAnimation(guest_data::kHiddenStartAnimationName, 0x13333);
      action->flags = 0;
      break;
    default:
      action->Init();
      break;
  }
}

CharacterAction* ActionRegistry::GetAction(int id) const { return static_cast<CharacterAction*>(GetState(id)); }

CharacterAction* ActionRegistry::CurrentAction() const { return static_cast<CharacterAction*>(current()); }

CharacterAction* ActionRegistry::PendingAction() const {
  const State* state = current();
  // Without a current action there is nothing to hold a pending one, so the answer is null.
  return state != nullptr ? static_cast<CharacterAction*>(state->pending()) : nullptr;
}
