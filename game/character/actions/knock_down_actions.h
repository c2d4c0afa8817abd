#pragma once
// Hits, falls and knock-downs from outside an exchange: struck by an object (164), a deadly fall (165), a
// bump (166), a knock back (167) and the one in reverse (170), knocked down, over an edge when there is one
// behind (168), and killed outright (169). The deadly ones end in the defeat action.

#include "game/character/actions/engaged_action.h"

class Action164 final : public ActionClass<164, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action165 final : public ActionClass<165, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action166 final : public ActionClass<166, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action167 final : public ActionClass<167, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action168 final : public ActionClass<168, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action169 final : public ActionClass<169, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action170 final : public ActionClass<170, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

void AddKnockDownActions(ActionClassTable& table);
