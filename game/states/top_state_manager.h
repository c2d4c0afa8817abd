#pragma once
// The engine's outermost state machine: the title (id 0), the front end (id 1) and play (id 2). It owns
// the state objects it is given; a slot whose state is not made stays empty, and a request for its id
// changes nothing.

#include "game/framework/state_machine.h"

class Engine;
class FrontEndState;
class LevelStateBase;

enum TopStateId : int { kTitleStateId = 0, kFrontEndStateId = 1, kGameplayStateId = 2 };

class TopStateManager : public StateMachine {
 public:
  static constexpr int kCapacity = 4;

  explicit TopStateManager(Engine* engine);
  // Exits the current state, then deletes the states from the last slot down to slot 0.
  ~TopStateManager() override;

  // Takes ownership of a state made with GameNew and this manager as its owner; it fills the slot of
  // its id. False, and the state deleted, when its id has no slot or the slot is already filled.
  bool Adopt(State* state);

  Engine* engine() const { return engine_; }

 private:
  Engine* engine_;
};

// The running engine's manager; null without an engine or when the engine runs another machine.
TopStateManager* GetTopStateManager();
// The states by id; the same objects for the whole run, whether current or not; null while not made.
State* GetTitleState();
FrontEndState* GetFrontEndState();
LevelStateBase* GetGameplayState();
