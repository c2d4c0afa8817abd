#pragma once
// The engine started on a game folder with the renderer's files (archive 6) and the sample model's files
// (archive 7), for the model, material and light tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/data/archive_manager.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/renderer.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/model_files.h"
#include "tests/support/renderer_files.h"

namespace render_test {

class ModelEngineTest : public data_test::GameFolderTest {
 protected:
  // `more` adds further files to archive 7.
  // `first` adds files ahead of the renderer's, from file id 0; `more` after the sample model.
  void Start(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {},
             const std::function<void(archive_builder::ArchiveBuilder&)>& first = {}) {
    archive_builder::ArchiveBuilder builder(8);
    if (first) first(builder);
    renderer_files::AddRendererFiles(builder, {renderer_files::ConfigEntry{}}, 6);
    model_files::AddSampleModel(builder, 7);
    if (more) more(builder);
    ASSERT_TRUE(builder.Write(data_test::Root()));
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->Init());
    renderer_ = GetEngine()->renderer();
    manager_ = GetArchiveManager();
    ASSERT_NE(renderer_, nullptr);
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    application_.reset();
    quor::app::ResetTitleState();
    EXPECT_EQ(gfx::control::LiveDevices(), live_devices_);
    GameFolderTest::TearDown();
  }

  int Id(const char* name) const { return manager_->FindFile(name); }

  const int live_devices_ = gfx::control::LiveDevices();
  std::unique_ptr<Application> application_;
  Renderer* renderer_ = nullptr;
  ArchiveManager* manager_ = nullptr;
};

}  // namespace render_test
