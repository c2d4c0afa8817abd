#pragma once
// Turns, falls and object frames (70 to 85): the moves from a grab cell that pull up, reach behind or turn
// and drop (70 to 72), the alert stand's settling (73), the fall and the long fall (74, 75), the landing on
// the feet with the stand after it and its ways on (76 to 81), the drops against a level object's frame
// (82 to 84) and the start of a climb down (85).

#include "game/character/actions/table_action.h"

using Action70 = ActionClass<70>;

class Action71 final : public ActionClass<71> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action72 final : public ActionClass<72> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action73 final : public ActionClass<73> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action74 final : public ActionClass<74> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

// Holds the fall sound (the character's extraSound, a sound slot) it starts, for the player and the
// player's double.
class Action75 final : public ActionClass<75> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action76 final : public ActionClass<76> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

using Action77 = ActionClass<77>;
using Action78 = ActionClass<78>;
using Action79 = ActionClass<79>;

class Action80 final : public ActionClass<80> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action81 final : public ActionClass<81> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

// The drops against a level object's frame: each starts a fall on entry and reaches for the frame in
// reach; without one it makes its own way down.
class FrameDrop : public TableAction {
 public:
  using TableAction::TableAction;

 protected:
  // The base Enter and the fall; true when no frame is reached.
  bool EnterWithoutFrame();
  // Settles over a quarter second from the character's cell, `offset` (16.16) along the facing.
  void SettleOffCell(int32_t offset);
};

class Action82 final : public ActionClass<82, FrameDrop> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action83 final : public ActionClass<83, FrameDrop> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

class Action84 final : public ActionClass<84, FrameDrop> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

using Action85 = ActionClass<85>;

void AddFallActions(ActionClassTable& table);
