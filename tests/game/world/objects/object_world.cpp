/*
 * Builds, once and on first use, the table that gives every action id below kActionCount a maker
 * of an action reporting just that id.
 */
#include "tests/game/world/objects/object_world.h"

#include <utility>

namespace object_test {
namespace {

// An action of the id and nothing else.
template <int Id>
class FixedAction : public CharacterAction {
 public:
  using CharacterAction::CharacterAction;
  int GetId() const override { return Id; }
};

// The fold makes one assignment per id, so entry 5 creates a FixedAction<5>.
template <size_t... Ids>
ActionClassTable MakeFixedActionTable(std::index_sequence<Ids...>) {
  ActionClassTable table;
  ((table.classes[Ids] = &MakeAction<FixedAction<static_cast<int>(Ids)>>), ...);
  return table;
}

}  // namespace

const ActionClassTable& FixedActionTable() {
  static const ActionClassTable table = MakeFixedActionTable(std::make_index_sequence<kActionCount>());
  return table;
}

}  // namespace object_test
