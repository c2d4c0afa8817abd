// The gameplay HUD over the sample run's world: parts sliding in and out, the flash after a lost health
// point and its fade, the contact row, and a world whose player is not of kind 4.
#include "game/states/hud/game_hud.h"

#include <gtest/gtest.h>

#include "game/character/character.h"
#include "game/render/sprite.h"
#include "game/world/level_construction.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/world_files.h"

namespace {

// Each test starts from a fully built world whose player is kind 4 with 5 of 5 health and no
// contact, and changes only what it checks.
class GameHudTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    StartWorld([](archive_builder::ArchiveBuilder& b) { world_files::AddSampleRun(b, 7); });
    World& world = MakeWorld(world_files::kSampleRunDescriptionName);
    // The cap of 100 turns a build that never finishes into a failed assertion instead of a hang.
    for (int i = 0; i < 100 && world.IsLevelBuilt() == 0; ++i) BuildLevelStep(&world);
    ASSERT_EQ(world.IsLevelBuilt(), 1);
    player_ = world.player;
    ASSERT_NE(player_, nullptr);
    player_->kind = 4;
    player_->maxHealth = 5;
    player_->health = 5;
    player_->contact = nullptr;
    hud_ = std::make_unique<GameHud>(&world);
  }
  void TearDown() override {
    // The display was built on the world, so it goes before the base class tears that world down.
    hud_.reset();
    world_test::WorldTest::TearDown();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) hud_->Update(renderer_);
  }

  Character* player_ = nullptr;
  std::unique_ptr<GameHud> hud_;
};

TEST_F(GameHudTest, PartsSlideInForTheirTimeAndOutAgain) {
  Steps(1);
  EXPECT_EQ(hud_->playerHealth, 5);
  EXPECT_EQ(hud_->playerMaximum, 5);
  EXPECT_EQ(hud_->flashCounter, -1);  // the first sight of the health is no loss
  Steps(25);
  EXPECT_EQ(hud_->timePosition, 616);
  EXPECT_EQ(hud_->leftPosition, 624);
  EXPECT_EQ(hud_->rightPosition, 732);  // no contact: the right row stays out
  // 26 steps have run, so these 274 bring the total to 300, the whole of the row's time.
  Steps(300 - 26);
  EXPECT_EQ(hud_->leftTimer, 0);
  Steps(30);
  EXPECT_EQ(hud_->timePosition, 732);
  EXPECT_EQ(hud_->leftPosition, 732);
}

TEST_F(GameHudTest, ALostHealthPointFlashesForOneHundredTwentyStepsAndAGainedOneDoesNot) {
  Steps(1);
  player_->health = 4;
  Steps(1);
  EXPECT_EQ(hud_->flashCounter, 1);
  // The loss restarted the timer at 300 and the same step took one off; without a restart it would
  // read 298.
  EXPECT_EQ(hud_->leftTimer, 299);
  Steps(59);
  hud_->Draw(renderer_, 1);
  // The counter stands at 60 of 120, and half of 255 is 127.5, cut to 127 in the top byte.
  EXPECT_EQ(hud_->flashSprite->colour >> 24, 127u);  // half of the flash's time left
  // With the step that saw the loss, 1 + 59 + 60 makes 120 steps, and the counter returns to its
  // idle -1.
  Steps(60);
  EXPECT_EQ(hud_->flashCounter, -1);
  player_->health = 5;
  Steps(1);
  EXPECT_EQ(hud_->flashCounter, -1);
  // A gain restarts the row's time as a loss does: 119 steps after the loss the timer had fallen
  // to 180.
  EXPECT_EQ(hud_->leftTimer, 299);
}

TEST_F(GameHudTest, AContactWithHealthShowsBothRowsAndItsLossHidesTheRightOne) {
  Character contact(3, player_->world);
  contact.health = 2;
  contact.maxHealth = 3;
  player_->contact = &contact;
  Steps(1);
  EXPECT_EQ(hud_->contactHealth, 2);
  EXPECT_EQ(hud_->rightTimer, 299);
  player_->contact = nullptr;
  Steps(1);
  // Losing the contact drops the timer from 299 straight to 0 instead of letting it run out.
  EXPECT_EQ(hud_->rightTimer, 0);
}

TEST_F(GameHudTest, AHintThatHidesTheDisplayStopsEveryPartWhileItShows) {
  Steps(1);
  hud_->messageTimer = 300;
  hud_->messageHidesDisplay = 1;
  Steps(1);
  EXPECT_EQ(hud_->timeTimer, 0);
  EXPECT_EQ(hud_->leftTimer, 0);
  EXPECT_EQ(hud_->messageTimer, 299);
}

TEST_F(GameHudTest, TheWorldsShowRequestShowsTheTimeAndThePlayerRow) {
  // More than the 300 steps of display time, so the request below starts from hidden parts.
  Steps(400);
  ASSERT_EQ(hud_->timeTimer, 0);
  WorldDisplay* recording = holder_.display;
  holder_.display = hud_.get();
  player_->world->ShowHud();
  // The fixture's own display is put back before teardown, since hud_ is owned by the test.
  holder_.display = recording;
  // A full 300 rather than 299, because no step follows the request.
  EXPECT_EQ(hud_->timeTimer, 300);
  EXPECT_EQ(hud_->leftTimer, 300);
}

TEST_F(GameHudTest, AWorldWithoutAKind4PlayerOnlyStepsItsScreens) {
  player_->kind = 3;
  Steps(10);
  EXPECT_EQ(hud_->timeTimer, 300);
  EXPECT_EQ(hud_->timePosition, 720);
  // Still -1: the health was never read, just as the timer and position above have not moved in
  // ten steps.
  EXPECT_EQ(hud_->playerHealth, -1);
}

}  // namespace
