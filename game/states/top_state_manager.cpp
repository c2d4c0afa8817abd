#include "game/states/top_state_manager.h"

#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/states/front_end_state.h"

TopStateManager::TopStateManager(Engine* engine) : StateMachine(kCapacity), engine_(engine) {}

TopStateManager::~TopStateManager() {
  if (current() != nullptr) current()->Exit();
  for (int id = capacity() - 1; id >= 0; --id) GameDelete(GetState(id));
}

bool TopStateManager::Adopt(State* state) {
  if (state == nullptr) return false;
  // A filled slot keeps its state: it may be current, and is the same object for the whole run.
  if (GetState(state->GetId()) != nullptr || !Register(state)) {
    GameDelete(state);
    return false;
  }
  return true;
}

TopStateManager* GetTopStateManager() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? dynamic_cast<TopStateManager*>(engine->top_state_manager()) : nullptr;
}

namespace {

State* TopState(int id) {
  TopStateManager* manager = GetTopStateManager();
  return manager != nullptr ? manager->GetState(id) : nullptr;
}

}  // namespace

State* GetTitleState() { return TopState(kTitleStateId); }

FrontEndState* GetFrontEndState() { return dynamic_cast<FrontEndState*>(TopState(kFrontEndStateId)); }

LevelStateBase* GetGameplayState() { return dynamic_cast<LevelStateBase*>(TopState(kGameplayStateId)); }
