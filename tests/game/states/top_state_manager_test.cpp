// The top-level state manager in a started engine: the title and gameplay states it makes, its empty slots,
// the states it is given, the switches between them and the order it tears them down in.
#include "game/states/top_state_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/states/gameplay_state.h"
#include "game/states/level_state_base.h"
#include "game/states/title_state.h"
#include "tests/game/render/model_engine.h"

namespace {

std::vector<std::string>* gLog = nullptr;

void Note(const std::string& line) {
  if (gLog != nullptr) gLog->push_back(line);
}

class LoggedState : public State {
 public:
  LoggedState(StateMachine* owner, int id) : State(owner), id_(id) {}
  ~LoggedState() override { Note("delete " + std::to_string(id_)); }
  void Enter() override { Note("enter " + std::to_string(id_)); }
  void Exit() override { Note("exit " + std::to_string(id_)); }
  void Update() override { Note("update " + std::to_string(id_)); }
  int GetId() const override { return id_; }

 private:
  int id_;
};

class LoggedLevelState : public LevelStateBase {
 public:
  LoggedLevelState(StateMachine* owner, Engine* engine, int id) : LevelStateBase(owner, engine), id_(id) {}
  void Enter() override { Note("enter " + std::to_string(id_)); }
  void Exit() override { Note("exit " + std::to_string(id_)); }
  void Update() override {
    LevelStateBase::Update();
    Note("update " + std::to_string(id_));
  }
  int GetId() const override { return id_; }

 private:
  int id_;
};

class TopStateManagerTest : public render_test::ModelEngineTest {
 protected:
  void SetUp() override {
    render_test::ModelEngineTest::SetUp();
    gLog = &log_;
    Start();
    manager_ = GetTopStateManager();
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    render_test::ModelEngineTest::TearDown();
    gLog = nullptr;
  }
  // The front end as its area hands it over, and a logged state in the spare slot 3 (the title and
  // gameplay are the manager's own).
  void AdoptAll() {
    ASSERT_TRUE(manager_->Adopt(GameNew<LoggedLevelState>(manager_, GetEngine(), 1)));
    ASSERT_TRUE(manager_->Adopt(GameNew<LoggedState>(manager_, 3)));
  }

  std::vector<std::string> log_;
  TopStateManager* manager_ = nullptr;
};

TEST_F(TopStateManagerTest, TheTitleFillsSlotZeroAndTheEnginesRequestMakesItCurrent) {
  EXPECT_EQ(manager_->capacity(), TopStateManager::kCapacity);
  TitleState* title = GetTitleState();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetId(), kTitleStateId);
  EXPECT_EQ(title->owner(), manager_);
  EXPECT_EQ(manager_->GetCurrentStateId(), kTitleStateId);
  EXPECT_FALSE(title->entered()) << "entered by the first step";
  EXPECT_EQ(GetFrontEndState(), nullptr);
  ASSERT_NE(GetGameplayState(), nullptr);
  EXPECT_EQ(GetGameplayState()->GetId(), kGameplayStateId);
  // A request for an empty slot changes nothing.
  manager_->RequestState(kFrontEndStateId);
  EXPECT_EQ(manager_->GetPendingStateId(), -1);
}

TEST_F(TopStateManagerTest, AdoptKeepsAFilledSlotAndRefusesAnIdWithoutOne) {
  AdoptAll();
  TitleState* title = GetTitleState();
  State* spare = manager_->GetState(3);
  EXPECT_FALSE(manager_->Adopt(GameNew<LoggedState>(manager_, 0)));
  EXPECT_FALSE(manager_->Adopt(GameNew<LoggedState>(manager_, 3)));
  EXPECT_FALSE(manager_->Adopt(GameNew<LoggedState>(manager_, TopStateManager::kCapacity)));
  EXPECT_EQ(GetTitleState(), title);
  EXPECT_EQ(manager_->GetState(3), spare);
  // The refused states are deleted at once (AddressSanitizer reports them otherwise).
  EXPECT_EQ(log_, (std::vector<std::string>{"delete 0", "delete 3", "delete 4"}));
}

TEST_F(TopStateManagerTest, ReplaceSwapsAStateThatIsNotCurrent) {
  ASSERT_EQ(manager_->GetCurrentStateId(), kTitleStateId);
  TitleState* title = GetTitleState();
  EXPECT_FALSE(manager_->Replace(GameNew<LoggedState>(manager_, kTitleStateId)));
  EXPECT_EQ(GetTitleState(), title);
  EXPECT_TRUE(manager_->Replace(GameNew<LoggedState>(manager_, kGameplayStateId)));
  EXPECT_EQ(GetGameplayState(), nullptr);  // the manager's own is gone
  ASSERT_NE(manager_->GetState(kGameplayStateId), nullptr);
  // A request already made for a slot keeps that slot's state too.
  manager_->RequestState(kGameplayStateId);
  EXPECT_FALSE(manager_->Replace(GameNew<LoggedState>(manager_, kGameplayStateId)));
  EXPECT_TRUE(manager_->Replace(GameNew<LoggedState>(manager_, 3)));  // an empty slot is filled
  EXPECT_EQ(log_, (std::vector<std::string>{"delete 0", "delete 2"}));
}

TEST_F(TopStateManagerTest, SwitchesFollowTheRequestsOfAStep) {
  AdoptAll();
  auto* front = dynamic_cast<LevelStateBase*>(manager_->GetState(kFrontEndStateId));
  ASSERT_NE(front, nullptr);
  EXPECT_NE(front, GetGameplayState());
  struct Case {
    std::vector<int> requests;
    int current;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {{1}, 1, {"exit 3", "enter 1"}},
      {{1, 3}, 3, {"exit 1", "enter 3"}},  // the later request wins
      {{3}, 3, {"exit 3", "enter 3"}},     // the current id is left and entered again
      {{}, 3, {}},
  };
  manager_->SwitchStateNow(3);
  for (const Case& c : cases) {
    log_.clear();
    for (int id : c.requests) manager_->RequestState(id);
    manager_->Update();
    EXPECT_EQ(manager_->GetCurrentStateId(), c.current);
    std::vector<std::string> expected = c.log;
    expected.push_back("update " + std::to_string(c.current));
    EXPECT_EQ(log_, expected) << "after " << c.requests.size() << " requests";
  }
  EXPECT_EQ(manager_->GetState(kFrontEndStateId), front);
}

TEST_F(TopStateManagerTest, TeardownExitsTheCurrentStateThenDeletesFromTheLastSlot) {
  ASSERT_TRUE(manager_->Adopt(GameNew<LoggedState>(manager_, 1)));
  ASSERT_TRUE(manager_->Adopt(GameNew<LoggedState>(manager_, 3)));
  manager_->SwitchStateNow(1);
  // A logged state in the title's slot, which goes last.
  ASSERT_TRUE(manager_->Replace(GameNew<LoggedState>(manager_, kTitleStateId)));
  log_.clear();
  application_.reset();
  EXPECT_EQ(log_, (std::vector<std::string>{"exit 1", "delete 3", "delete 1", "delete 0"}));
}

}  // namespace
