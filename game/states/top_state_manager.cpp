#include "game/states/top_state_manager.h"

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/framework/game_operator_new.h"
#include "game/services/level_file_queries.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/gameplay_state.h"
#include "game/states/hud/game_hud.h"
#include "game/states/front_end_state.h"
#include "game/states/level_state_base.h"
#include "game/states/title_state.h"

namespace {

// The background loader sorts the archives' files by what the front end's level list makes of them: a
// level's map mesh preloaded as a model would be cached as the wrong kind, and the level would not load.
class FrontEndLevelFiles : public LevelFileQueries {
 public:
  bool HasLevelWithGeometryId(int32_t file_id) const override {
    const FrontEndState* front_end = GetFrontEndState();
    return front_end != nullptr && front_end->HasLevelWithGeometryId(file_id);
  }
  bool HasEntryWithId(int32_t file_id) const override {
    const FrontEndState* front_end = GetFrontEndState();
    return front_end != nullptr && front_end->HasEntryWithId(file_id);
  }
};
const FrontEndLevelFiles kFrontEndLevelFiles;

}  // namespace

TopStateManager::TopStateManager(Engine* engine) : StateMachine(kCapacity), engine_(engine) {
  // The front end is handed over once the game's level order is known.
  Adopt(GameNew<TitleState>(this, engine));
  Adopt(GameNew<GameplayState>(this, engine));
  InstallGameHud();
  InstallGameScreenHooks();
}

TopStateManager::~TopStateManager() {
  if (current() != nullptr) current()->Exit();
  // A state's screens may ask the machine for the current state while they go: each state leaves the
  // machine before it is freed.
  for (int id = capacity() - 1; id >= 0; --id) GameDelete(Unregister(id));
  SetWorldDisplayMaker(nullptr);
  SetLevelScreenHooks(nullptr);
  if (GetLevelFileQueries() == &kFrontEndLevelFiles) SetLevelFileQueries(nullptr);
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

bool TopStateManager::Replace(State* state) {
  if (state == nullptr) return false;
  State* old = GetState(state->GetId());
  if (old == nullptr) return Adopt(state);
  if (old == current() || GetPendingStateId() == state->GetId() || !Register(state)) {
    GameDelete(state);
    return false;
  }
  GameDelete(old);
  return true;
}

void TopStateManager::AdoptGameStates() {
  ArchiveManager* archives = engine_ != nullptr ? engine_->archive_manager() : nullptr;
  if (archives == nullptr || archives->FindFile(guest_data::kLevelOrderFileName) < 0) {
    DataLog("Top states: the game has no level order \"%s\"; it runs without a front end",
            guest_data::kLevelOrderFileName);
    return;
  }
  // Tests that install queries of their own keep them.
  if (Adopt(GameNew<FrontEndState>(this, engine_)) && GetLevelFileQueries() == nullptr)
    SetLevelFileQueries(&kFrontEndLevelFiles);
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

TitleState* GetTitleState() { return dynamic_cast<TitleState*>(TopState(kTitleStateId)); }

FrontEndState* GetFrontEndState() { return dynamic_cast<FrontEndState*>(TopState(kFrontEndStateId)); }

GameplayState* GetGameplayState() { return dynamic_cast<GameplayState*>(TopState(kGameplayStateId)); }
