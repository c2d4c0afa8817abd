#include "game/render/mesh/texture_set.h"

#include <gtest/gtest.h>

#include "game/render/texture_record.h"
#include "tests/game/render/model_engine.h"

namespace {

class TextureSetTest : public render_test::ModelEngineTest {};

TEST_F(TextureSetTest, LoadFillsTheSlotsOfTheGivenIdsAndReleaseKeepsTheTexturesCached) {
  Start();
  const int glass = Id("glass.dds");
  const int opaque = Id("opaque.dds");
  TextureSet set;
  set.Load({-1, -1, -1, -1, -1, -1}, renderer_);
  for (TextureRecord* slot : set.slots) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(manager_->FindRecord(glass), nullptr);  // nothing was acquired

  set.Load({glass, -1, opaque, -1, -1, glass}, renderer_);
  ASSERT_NE(set.slots[0], nullptr);
  EXPECT_EQ(set.slots[0], set.slots[5]);
  EXPECT_EQ(set.slots[1], nullptr);
  ASSERT_NE(set.slots[2], nullptr);
  EXPECT_EQ(set.slots[2]->file_id, opaque);
  EXPECT_TRUE(set.slots[0]->IsTranslucent());
  EXPECT_EQ(set.slots[0]->reference_count, 2);
  // A second load without a release takes a second reference on each texture.
  set.Load({glass, -1, opaque, -1, -1, glass}, renderer_);
  EXPECT_EQ(set.slots[0]->reference_count, 4);
  EXPECT_EQ(set.slots[2]->reference_count, 2);

  // An unforced release leaves every record cached; the slots keep their pointers.
  TextureRecord* kept = set.slots[2];
  set.Release();
  EXPECT_EQ(set.slots[2], kept);
  EXPECT_EQ(manager_->FindRecord(opaque), kept);
  ASSERT_NE(kept->texture, nullptr);
  // A set with empty slots skips them; the earlier ids' records stay.
  set.Load({-1, -1, -1, -1, -1, -1}, renderer_);
  set.Release();
  EXPECT_EQ(manager_->FindRecord(glass), AcquireTexture(manager_, glass, __FILE__, __LINE__, renderer_));
}

}  // namespace
