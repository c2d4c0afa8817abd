#pragma once
// The strikes of an engaged character and what follows them: the main strike (125) and its follow-ups
// (126, 127), the counter (128, 137, 138), the pushed strike (129), the long strike (130, 131), the heavy
// strike that sends the opponent to its reaction (132, 133), the closing strike and the finishing blow
// (134 to 136), and the engaging strike (148). The strike count is the character's exchangeReadiness, the
// second strike counter its strikeAttempts.

#include "game/character/actions/engaged_action.h"

// The follow-ups of a strike: what they show after a kind-10 engaging strike, and the commands they carry
// into a new engagement or an exchange.
class StrikeFollowUp : public EngagedAction {
 public:
  using EngagedAction::EngagedAction;

 protected:
  // The strike's variant (the sixth animation of kind 10 after an engaging strike); then the base Enter.
  void EnterAfterStrike();
  void UpdateBufferedCommands();
};

class Action125 final : public ActionClass<125, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action126 final : public ActionClass<126, StrikeFollowUp> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action127 final : public ActionClass<127, StrikeFollowUp> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
  void Enter() override;
  void Update() override;
};

using Action128 = ActionClass<128, EngagedAction>;

class Action129 final : public ActionClass<129, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action130 final : public ActionClass<130, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

using Action131 = ActionClass<131, EngagedAction>;

class Action132 final : public ActionClass<132, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

using Action133 = ActionClass<133, EngagedAction>;

class Action134 final : public ActionClass<134, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action135 final : public ActionClass<135, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

class Action136 final : public ActionClass<136, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action137 final : public ActionClass<137, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

using Action138 = ActionClass<138, EngagedAction>;

class Action148 final : public ActionClass<148, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

void AddStrikeActions(ActionClassTable& table);
