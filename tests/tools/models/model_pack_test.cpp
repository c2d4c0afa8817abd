/*
 * Packs a sample model, loads it through the archive manager and draws it once, counting the draws
 * recorded on the device. The model is prepared before a controller and a frame tree are made from
 * it, and the draw takes both the model and that tree. The test owns the tree and the controller
 * and gives them up while the application still lives.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/frame_tree.h"
#include "game/render/mesh_container.h"
#include "game/render/model_resource.h"
#include "game/render/renderer.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/model_files.h"
#include "tests/tools/models/model_pack.h"

namespace {

class ModelPackTest : public data_test::GameFolderTest {};

TEST_F(ModelPackTest, APackedModelLoadsPreparesAndDraws) {
  // The renderer's files in archive 6, the model's in archive 7.
  ASSERT_TRUE(model_pack::PackWithModel(model_files::SampleModelFiles()));

  {
    Application application;
    ASSERT_TRUE(application.Init());
    Renderer* renderer = GetEngine()->renderer();
    ArchiveManager* manager = GetArchiveManager();
    ModelResource* model = AcquireModel(manager, manager->FindFile("sample.mdl"), __FILE__, __LINE__, renderer);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->frameRoot, nullptr);
    model->Prepare(renderer);
    Frame* frames = nullptr;
    GfxAnimController* controller = nullptr;
    // Both outputs start as null, so a call that makes no tree is caught by the check on `frames`.
    model->CreateController(&controller, &frames);
    ASSERT_NE(frames, nullptr);

    renderer->SetPass(kPassOpaque);
    FrameTree::Draw(model, renderer, frames, 0x270, nullptr);
    int indexed = 0;
    for (const auto& e : gfx::control::CurrentFrame(renderer->mainDevice))
      if (e.kind == gfx::control::EventKind::kDraw && e.draw.indexed) ++indexed;
    EXPECT_GE(indexed, 3);  // two rigid subsets and at least one bone combination
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    FrameTree::Delete(frames);
    // The controller is allowed to be null here, unlike the frames, so only a set one is released.
    if (controller != nullptr) controller->Release();
  }
  quor::app::ResetTitleState();
}

}  // namespace
