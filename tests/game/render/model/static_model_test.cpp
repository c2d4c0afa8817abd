/*
 * Checks that several static models can show one cached model resource while each keeps its own
 * frame tree and world matrix. SetModel takes a reference on the shared record and builds the
 * instance's frames, and UpdateMatrix carries the instance's placement down to them. List
 * membership combines the shared record's part flags with the instance's own opacity and render
 * flags.
 */
#include "game/render/model/static_model.h"

#include <gtest/gtest.h>

#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "tests/game/render/model/walker_engine.h"

namespace {

class StaticModelTest : public render_test::WalkerEngineTest {};

TEST_F(StaticModelTest, InstancesShareTheModelAndOwnTheirFrames) {
  StartWalker();
  auto* shared = static_cast<ModelResource*>(manager_->FindRecord(Id("sample.mdl")));
  ASSERT_NE(shared, nullptr);
  // The fixture has already acquired this model, so later counts are compared with this starting
  // value.
  const int32_t references = shared->reference_count;
  StaticModel a, b;
  ASSERT_TRUE(a.SetModel(Id("sample.mdl"), renderer_));
  ASSERT_TRUE(b.SetModel(Id("sample.mdl"), renderer_));
  EXPECT_EQ(a.model, shared);
  EXPECT_EQ(b.model, shared);
  EXPECT_EQ(shared->reference_count, references + 2);
  ASSERT_NE(a.frameRoot, nullptr);
  EXPECT_NE(a.frameRoot, b.frameRoot);

  a.SetLocation({4.0f, 0.0f, 0.0f});
  a.UpdateMatrix();
  b.UpdateMatrix();
  // Body sits at (0, 2, 0) under Root: each instance's world matrix places its own copy.
  Frame* body_a = static_cast<Frame*>(GfxUtil_FrameFind(a.frameRoot, "Body"));
  Frame* body_b = static_cast<Frame*>(GfxUtil_FrameFind(b.frameRoot, "Body"));
  // The instance's x of 4 and Body's own y of 2 add up; the other instance, never moved, keeps x =
  // 0.
  EXPECT_EQ(body_a->drawMatrix.m[3][0], 4.0f);
  EXPECT_EQ(body_a->drawMatrix.m[3][1], 2.0f);
  EXPECT_EQ(body_b->drawMatrix.m[3][0], 0.0f);

  GfxVector3 centre;
  a.GetCentre(&centre);
  EXPECT_EQ(centre.x, 4.0f + shared->boundingCentre.x);

  // The sample has opaque and translucent parts; the static model's list B also takes flag 0x100.
  EXPECT_TRUE(a.IsInListA());
  EXPECT_TRUE(a.IsInListB());
  a.opacity = 0.5f;
  EXPECT_FALSE(a.IsInListA()) << "a faded instance is drawn with the blended list only";
  a.opacity = guest_data::kUnitValue;
  // This flag sits on the shared record and so affects both instances; it is put back below.
  shared->hasTranslucent = 0;
  EXPECT_FALSE(a.IsInListB());
  a.renderFlags |= kDrawableTranslucent;
  EXPECT_TRUE(a.IsInListB());
  shared->hasTranslucent = 1;

  EXPECT_TRUE(a.ClearModel());
  EXPECT_EQ(a.model, nullptr);
  EXPECT_EQ(a.frameRoot, nullptr);
  EXPECT_EQ(manager_->FindRecord(Id("sample.mdl")), shared);
  // Clearing an instance drops its pointers but gives no reference back, so the count still
  // includes both instances.
  EXPECT_EQ(shared->reference_count, references + 2);
  a.Draw(renderer_);  // nothing to draw, nothing read
}

}  // namespace
