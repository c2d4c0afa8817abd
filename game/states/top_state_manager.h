#pragma once
// The engine's outermost state machine: the title (id 0), the front end (id 1) and play (id 2). It makes
// the title and owns the state objects it is given; a slot whose state is not made stays empty, and a
// request for its id changes nothing.

#include "game/framework/state_machine.h"

class Engine;
class GameplayState;
class FrontEndState;
class LevelStateBase;
class TitleState;

enum TopStateId : int { kTitleStateId = 0, kFrontEndStateId = 1, kGameplayStateId = 2 };

class TopStateManager : public StateMachine {
 public:
  static constexpr int kCapacity = 4;

  // Makes the title and gameplay states in their slots and installs the in-game display of the worlds.
  explicit TopStateManager(Engine* engine);
  // Exits the current state, then deletes the states from the last slot down to slot 0; worlds made after
  // it have no display.
  ~TopStateManager() override;

  // Takes ownership of a state made with GameNew and this manager as its owner; it fills the slot of
  // its id. False, and the state deleted, when its id has no slot or the slot is already filled.
  bool Adopt(State* state);
  // For a caller that drives the manager with a state of its own in a slot the manager filled: the old
  // state is deleted. Refused (and the state deleted) for the current or pending state's slot, whose
  // object must stay.
  bool Replace(State* state);
  // Makes and adopts the game's states whose areas are built: the front end, over the game's level order
  // (a game without a level-order file runs without a front end, said once).
  void AdoptGameStates();

  Engine* engine() const { return engine_; }

 private:
  Engine* engine_;
};

// The running engine's manager; null without an engine or when the engine runs another machine.
TopStateManager* GetTopStateManager();
// The states by id; the same objects for the whole run, whether current or not; null while not made.
TitleState* GetTitleState();
FrontEndState* GetFrontEndState();
GameplayState* GetGameplayState();
