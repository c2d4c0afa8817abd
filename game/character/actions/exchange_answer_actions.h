#pragma once
// The defender's side of an exchange: the parry of an opponent's strike (139, or 149 against a long
// strike), the choice after it (140) with the hits it leads to (141, 142), and the guard that command 13
// leads to when there is no strike to answer (143 to 147). The engage command latch is the character's
// actionLatch, the byte cleared with it its exchangeMark.

#include "game/character/actions/engaged_action.h"

class Action139 final : public ActionClass<139, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action140 final : public ActionClass<140, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action141 final : public ActionClass<141, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

class Action142 final : public ActionClass<142, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action143 final : public ActionClass<143, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

using Action144 = ActionClass<144, EngagedAction>;

class Action145 final : public ActionClass<145, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

using Action146 = ActionClass<146, EngagedAction>;
using Action147 = ActionClass<147, EngagedAction>;

class Action149 final : public ActionClass<149, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
  void Enter() override;
};

void AddExchangeAnswerActions(ActionClassTable& table);
