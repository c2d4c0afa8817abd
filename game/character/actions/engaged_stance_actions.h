#pragma once
// Face to face with an opponent: the ways into the engaged stance (114 to 117), the stance itself (118),
// the footwork towards the opponent and back (119, 124), and the approach that ends in a strike (120 to
// 123). The engage range class of the approach is the character's autoDirection (5 or 6 while set).

#include "game/character/actions/engaged_action.h"

class Action114 final : public ActionClass<114, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

class Action115 final : public ActionClass<115, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action116 final : public ActionClass<116, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

class Action117 final : public ActionClass<117, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action118 final : public ActionClass<118, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action119 final : public ActionClass<119, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

using Action120 = ActionClass<120, EngagedAction>;

class Action121 final : public ActionClass<121, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action122 final : public ActionClass<122, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action123 final : public ActionClass<123, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
  void Exit() override;
};

class Action124 final : public ActionClass<124, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

void AddEngagedStanceActions(ActionClassTable& table);
