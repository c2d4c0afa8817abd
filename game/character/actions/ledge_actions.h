/*
 * Declares the actions for reaching a ledge and starting a jump. Each class overrides just the
 * hooks where it departs from the table-driven behaviour, and ids that need none (37 and 40) are
 * plain aliases.
 */
#pragma once
// Up to a grab cell and onto the ledge (37 to 41) and the jump starts the jump choosers request
// (42 to 47).

#include "game/character/actions/table_action.h"

using Action37 = ActionClass<37>;

class Action38 final : public ActionClass<38> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action39 final : public ActionClass<39> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

using Action40 = ActionClass<40>;

class Action41 final : public ActionClass<41> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action42 final : public ActionClass<42> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action43 final : public ActionClass<43> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  // Enter closes the distance to the gap, and Update then asks for the jump.
  void Update() override;
};

class Action44 final : public ActionClass<44> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

class Action45 final : public ActionClass<45> {
 public:
  using ActionClass::ActionClass;
  // Differs from Action44 by turning the character before the jump is chosen.
  void Exit() override;
};

class Action46 final : public ActionClass<46> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

class Action47 final : public ActionClass<47> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

// Adds the aliases as well as the classes, 37 to 47.
void AddLedgeActions(ActionClassTable& table);
