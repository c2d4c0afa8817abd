#pragma once
// The jump chains (54 to 69): the landings of a drop from a grab cell (54, 55), the leap over a gap
// (56 to 59), the leap that turns (60 to 65) and the leap from a run (66 to 69), each ending on its feet,
// running on or falling.

#include "game/character/actions/table_action.h"

// The falls that begin on entry and cover `distance` (16.16) ahead over the rest of their animation: the
// base Enter, then the fall.
class CoveredFall : public TableAction {
 public:
  using TableAction::TableAction;

 protected:
  void EnterCoveredFall(int32_t distance);
};

using Action54 = ActionClass<54>;
using Action55 = ActionClass<55>;
using Action56 = ActionClass<56>;

class Action57 final : public ActionClass<57> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action58 final : public ActionClass<58> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action59 final : public ActionClass<59, CoveredFall> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action60 final : public ActionClass<60> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

using Action61 = ActionClass<61>;

class Action62 final : public ActionClass<62> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

using Action63 = ActionClass<63>;
using Action64 = ActionClass<64>;

class Action65 final : public ActionClass<65, CoveredFall> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

using Action66 = ActionClass<66>;

class Action67 final : public ActionClass<67> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action68 final : public ActionClass<68> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action69 final : public ActionClass<69, CoveredFall> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

void AddJumpChainActions(ActionClassTable& table);
