// The top-level state manager in a started engine: its empty slots, the states it is given, the switches
// between them and the order it tears them down in.
#include "game/states/top_state_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/states/level_state_base.h"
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
  // The three states, as their areas hand them over.
  void AdoptAll() {
    ASSERT_TRUE(manager_->Adopt(GameNew<LoggedState>(manager_, 0)));
    ASSERT_TRUE(manager_->Adopt(GameNew<LoggedLevelState>(manager_, GetEngine(), 1)));
    ASSERT_TRUE(manager_->Adopt(GameNew<LoggedLevelState>(manager_, GetEngine(), 2)));
  }

  std::vector<std::string> log_;
  TopStateManager* manager_ = nullptr;
};

TEST_F(TopStateManagerTest, TheFirstRequestOfAnEmptyTitleSlotChangesNothing) {
  EXPECT_EQ(manager_->capacity(), TopStateManager::kCapacity);
  EXPECT_EQ(manager_->GetCurrentStateId(), -1);
  manager_->Update();
  EXPECT_EQ(GetTitleState(), nullptr);
  EXPECT_EQ(GetGameplayState(), nullptr);
  // Once the title is handed over, the same request makes it current and the next step enters it.
  ASSERT_TRUE(manager_->Adopt(GameNew<LoggedState>(manager_, 0)));
  manager_->RequestState(kTitleStateId);
  manager_->Update();
  EXPECT_EQ(log_, (std::vector<std::string>{"enter 0", "update 0"}));
}

TEST_F(TopStateManagerTest, AdoptKeepsAFilledSlotAndRefusesAnIdWithoutOne) {
  AdoptAll();
  State* title = GetTitleState();
  EXPECT_FALSE(manager_->Adopt(GameNew<LoggedState>(manager_, 0)));
  EXPECT_FALSE(manager_->Adopt(GameNew<LoggedState>(manager_, TopStateManager::kCapacity)));
  EXPECT_EQ(GetTitleState(), title);
  // The refused states are deleted at once (AddressSanitizer reports them otherwise).
  EXPECT_EQ(log_, (std::vector<std::string>{"delete 0", "delete 4"}));
}

TEST_F(TopStateManagerTest, SwitchesFollowTheRequestsOfAStep) {
  AdoptAll();
  LevelStateBase* gameplay = GetGameplayState();
  ASSERT_NE(gameplay, nullptr);
  EXPECT_NE(manager_->GetState(kFrontEndStateId), gameplay);
  struct Case {
    std::vector<int> requests;
    int current;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {{2}, 2, {"exit 0", "enter 2"}},
      {{1, 0}, 0, {"exit 2", "enter 0"}},  // the later request wins
      {{0}, 0, {"exit 0", "enter 0"}},     // the current id is left and entered again
      {{}, 0, {}},
  };
  manager_->SwitchStateNow(0);
  for (const Case& c : cases) {
    log_.clear();
    for (int id : c.requests) manager_->RequestState(id);
    manager_->Update();
    EXPECT_EQ(manager_->GetCurrentStateId(), c.current);
    std::vector<std::string> expected = c.log;
    expected.push_back("update " + std::to_string(c.current));
    EXPECT_EQ(log_, expected) << "after " << c.requests.size() << " requests";
  }
  EXPECT_EQ(GetGameplayState(), gameplay);
}

TEST_F(TopStateManagerTest, TeardownExitsTheCurrentStateThenDeletesFromTheLastSlot) {
  ASSERT_TRUE(manager_->Adopt(GameNew<LoggedState>(manager_, 0)));
  ASSERT_TRUE(manager_->Adopt(GameNew<LoggedState>(manager_, 1)));
  ASSERT_TRUE(manager_->Adopt(GameNew<LoggedState>(manager_, 3)));
  manager_->SwitchStateNow(1);
  log_.clear();
  application_.reset();
  EXPECT_EQ(log_, (std::vector<std::string>{"exit 1", "delete 3", "delete 1", "delete 0"}));
}

}  // namespace
