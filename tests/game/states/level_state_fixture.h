#pragma once
// A level state over the sample world in a started engine, with a counting display.

#include <gtest/gtest.h>

#include <memory>

#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/states/level_state_base.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/screen_files.h"

namespace level_state_test {

// A level state that counts its own drawing.
class PlayState : public LevelStateBase {
 public:
  using LevelStateBase::LevelStateBase;
  int GetId() const override { return kGameplayStateId; }
  void DrawContents(Renderer* renderer) override {
    ++contents_drawn;
    if (renderer != nullptr) contents_pass = renderer->passKind;
  }
  int contents_drawn = 0;
  uint32_t contents_pass = 0;  // the renderer's pass while the contents were drawn last
};

// Counts the displays made, the displays destroyed and the frames drawn over a world.
inline int gDisplaysMade = 0;
inline int gDisplaysLive = 0;

class CountedDisplay : public world_test::RecordingDisplay {
 public:
  CountedDisplay() { ++gDisplaysLive; }
  ~CountedDisplay() override { --gDisplaysLive; }
  void Draw(Renderer*, uint8_t draw_screens) override {
    ++draws;
    last_draw_screens = draw_screens;
  }
  void SetFadeLevel(float level) override { fade = level; }
  int draws = 0;
  uint8_t last_draw_screens = 0xFF;
  float fade = -1.0f;
};

inline WorldDisplay* MakeDisplay(World*) {
  ++gDisplaysMade;
  return GameNew<CountedDisplay>();
}

class LevelStateTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    gDisplaysMade = 0;
    gDisplaysLive = 0;
    // The states' screen managers are the game's: their background file is there, empty.
    StartWorld([](archive_builder::ArchiveBuilder& b) {
      b.Add(guest_data::kFrontEndParticleFileName, screen_files::BackgroundFileBytes({}), archive_builder::kStored, 7);
    });
    SetWorldDisplayMaker(&MakeDisplay);  // in place of the engine's HUD
    info_ = std::make_unique<LevelInfo>(Id(level_files::kSampleDescriptionName));
    state_ = std::make_unique<PlayState>(GetTopStateManager(), GetEngine());
  }
  void TearDown() override {
    state_.reset();
    EXPECT_EQ(gDisplaysLive, 0);
    SetWorldDisplayMaker(nullptr);
    world_test::WorldTest::TearDown();
  }
  // A whole load of the sample level into the state.
  World* Load(LevelStateBase& state, ProgressData* progress = nullptr) {
    state.StartLoading(info_.get(), progress);
    state.FinishLoading();
    return state.activeHolder != nullptr ? state.activeHolder->world : nullptr;
  }
  CountedDisplay* Display(LevelStateBase& state) const {
    return state.activeHolder != nullptr ? static_cast<CountedDisplay*>(state.activeHolder->display) : nullptr;
  }

  std::unique_ptr<PlayState> state_;
};

}  // namespace level_state_test
