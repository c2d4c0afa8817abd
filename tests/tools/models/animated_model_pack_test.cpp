#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/render/model_resource.h"
#include "game/render/renderer.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/model_files.h"
#include "tests/tools/models/model_pack.h"

namespace {

class AnimatedModelPackTest : public data_test::GameFolderTest {};

// The palette entries of the last skinned draw since `from`: (x, y) of each bone's translation.
std::vector<std::pair<float, float>> LastBones(GfxDevice* device, size_t from) {
  const auto frame = gfx::control::CurrentFrame(device);
  for (size_t i = frame.size(); i-- > from;) {
    const auto& e = frame[i];
    if (e.kind != gfx::control::EventKind::kDraw || !e.draw.indexed || e.draw.constants == nullptr) continue;
    const GfxConstantValue* bones = e.draw.constants->Find(guest_data::kBonePaletteParameterName);
    if (bones == nullptr || bones->floats.size() < 24) continue;
    // Four rows of three floats per bone; the translation is the fourth row.
    return {{bones->floats[9], bones->floats[10]}, {bones->floats[21], bones->floats[22]}};
  }
  return {};
}

TEST_F(AnimatedModelPackTest, APackedAnimatedModelPlaysTwoAnimationsWithACrossFade) {
  // The renderer's files in archive 6, the model's in archive 7.
  ASSERT_TRUE(model_pack::PackWithModel(model_files::WalkerModelFiles()));

  {
    Application application;
    ASSERT_TRUE(application.Init());
    Renderer* renderer = GetEngine()->renderer();
    ArchiveManager* manager = GetArchiveManager();
    const int id = manager->FindFile(model_files::kWalkerModelName);
    ModelResource* resource = AcquireModel(manager, id, __FILE__, __LINE__, renderer);
    ASSERT_NE(resource, nullptr);
    resource->Prepare(renderer);

    AnimatedModel walker;
    ASSERT_TRUE(walker.SetModel(id, renderer));
    const int32_t walk = walker.FindAnimation("Walk");
    const int32_t turn = walker.FindAnimation("Turn");
    ASSERT_GE(walk, 0);
    ASSERT_GE(turn, 0);
    renderer->SetPass(kPassOpaque);

    // Hips stays in place (its root motion is reported, not drawn); Walk raises Arm by 1 a second, Turn
    // moves it along x by 2 a second, and half-way through the cross-fade the two poses weigh the same.
    struct Step {
      int32_t play;  // -1: keep playing
      float blend;
      std::pair<float, float> arm;
    } steps[] = {{walk, 0.0f, {0.0f, 0.25f}}, {-1, 0.0f, {0.0f, 0.5f}}, {-1, 0.0f, {0.0f, 0.75f}},
                 {-1, 0.0f, {0.0f, 1.0f}},    {turn, 0.5f, {0.25f, 0.5f}}, {-1, 0.0f, {1.0f, 0.0f}},
                 {-1, 0.0f, {1.5f, 0.0f}}};
    int frame = 0;
    for (const Step& s : steps) {
      if (s.play >= 0) walker.PlayAnimation(s.play, s.blend, false);
      walker.Advance(0.25f);
      const size_t from = gfx::control::CurrentFrame(renderer->mainDevice).size();
      walker.Draw(renderer);
      const auto bones = LastBones(renderer->mainDevice, from);
      ASSERT_EQ(bones.size(), 2u) << "frame " << frame;
      EXPECT_FLOAT_EQ(bones[0].first, 0.0f) << "frame " << frame;
      EXPECT_FLOAT_EQ(bones[0].second, 0.0f) << "frame " << frame;
      EXPECT_FLOAT_EQ(bones[1].first, s.arm.first) << "frame " << frame;
      EXPECT_FLOAT_EQ(bones[1].second, s.arm.second) << "frame " << frame;
      ++frame;
    }
    EXPECT_EQ(walker.currentAnimation, turn);
    EXPECT_FLOAT_EQ(walker.GetAnimationTime(), 0.75f);
  }
  quor::app::ResetTitleState();
}

}  // namespace
