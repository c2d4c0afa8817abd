#include "game/world/objects/glowing_pickup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/services/progress_data.h"
#include "game/world/camera.h"
#include "game/world/level_info.h"
#include "game/world/objects/attachment_pickup.h"
#include "game/world/objects/pickup_item.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

class GlowingPickupTest : public ObjectWorldTest {
 protected:
  template <class T>
  T* MakePickup(int32_t code, int32_t kind = 0, const char* link = "") {
    Record box = Box("pickup", 2 * kUnit, kUnit);
    box.link = link;
    Bytes record = level_files::DrawableRecordBytes(box, Id(object_files::kSlabModelName));
    object_files::Append(record, object_files::LightRecordBytes(0, 0, 0, 0x10000, 0x8000, 0));
    object_files::PutSigned(record, 2);  // brightness
    if (code == kPickupItemTypeCode) object_files::PutSigned(record, kind);
    return Add<T>(code, record);
  }
  int32_t Counter(int n) const { return world_->stats->words[n]; }
  bool Awarded(int n) const { return (world_->achievementMask & (uint32_t{1} << n)) != 0; }
};

TEST_F(GlowingPickupTest, ReadWidensTheBoxAndTheObjectUpdatesOnlyNearTheCamera) {
  PickupItem* item = MakePickup<PickupItem>(kPickupItemTypeCode, 4);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->x, 2 * kUnit - 0xB333);
  EXPECT_EQ(item->w, 0x26666);
  EXPECT_EQ(item->h, 0x4000);
  EXPECT_EQ(item->flags, kEntityInteractionTarget | kEntityNearCameraOnly);
  EXPECT_EQ(item->kind, 4);
  EXPECT_FLOAT_EQ(item->brightness, 2.0f);
  EXPECT_FLOAT_EQ(item->glowMix, guest_data::kPickupGlowMixInitial);
  ASSERT_NE(item->light, nullptr);
  EXPECT_FLOAT_EQ(item->baseColour[1], 0.5f);
  Finish(room_b_);
  Step(5);
  EXPECT_EQ(item->pulseCounter, 0);  // the camera is elsewhere
  world_->camera->region = room_a_;
  Step(5);
  EXPECT_EQ(item->pulseCounter, 5);
}

// A pickup that lies still in a room the camera did not start in is drawn once the camera comes to that
// room: the camera's region change has the next drawn frame work out again which drawables are near it.
TEST_F(GlowingPickupTest, APickupInARoomTheCameraComesToLaterIsDrawnThere) {
  PickupItem* item = MakePickup<PickupItem>(kPickupItemTypeCode);
  ASSERT_NE(item, nullptr);
  Character* walker = AddCharacter(3, 12 * kUnit, 0);
  walker->region = room_b_;
  Finish(nullptr);
  world_->camera->followedEntity = walker;
  world_->camera->Update();
  Draw();
  ASSERT_NE(item->firstRenderObject, nullptr);
  EXPECT_EQ(item->firstRenderObject->enabled, 0) << "the camera shows the other room";
  walker->x = 2 * kUnit;
  walker->region = room_a_;
  world_->camera->Update();
  Draw();
  EXPECT_EQ(item->firstRenderObject->enabled, 1);
  // Back in the other room it is left out again.
  walker->region = room_b_;
  world_->camera->Update();
  Draw();
  EXPECT_EQ(item->firstRenderObject->enabled, 0);
}

TEST_F(GlowingPickupTest, TheGlowPulsesTheMeshAndTheLightAndStopsAtAMixOfZero) {
  PickupItem* item = MakePickup<PickupItem>(kPickupItemTypeCode);
  Finish(room_a_);
  float low = 10.0f, high = -10.0f;
  for (int step = 0; step < 70; ++step) {
    Step();
    const float parameter = item->firstRenderObject->colourScale;
    low = std::min(low, parameter);
    high = std::max(high, parameter);
    // The light follows the same pulse: red is the base's 1.0 times the brightness 2 times its intensity,
    // and the intensity is the parameter's pulse at its own scale.
    const float p = (parameter - guest_data::kPickupParameterBias) / guest_data::kPickupParameterScale;
    EXPECT_NEAR(item->light->colour[0], 2.0f * (guest_data::kPickupLightScale * p + guest_data::kPickupLightBias),
                1e-5f);
    EXPECT_NEAR(item->light->colour[1], item->light->colour[0] / 2.0f, 1e-5f);
  }
  // One turn within 70 steps: the pulse spans its whole range.
  EXPECT_NEAR(low, guest_data::kPickupParameterBias, 1e-3f);
  EXPECT_NEAR(high, guest_data::kPickupParameterBias + guest_data::kPickupParameterScale, 1e-3f);
  item->ResetGlow();
  Step();
  EXPECT_FLOAT_EQ(item->firstRenderObject->colourScale, 1.0f);
  EXPECT_FLOAT_EQ(item->light->colour[0], 0.0f);
  // Placed at the box's middle, a little higher; the light goes with it.
  Draw();
  EXPECT_FLOAT_EQ(item->firstRenderObject->position.x, (item->x + item->w / 2) / 65536.0f);
  EXPECT_FLOAT_EQ(item->firstRenderObject->position.y, 1.0f + 0x3333 / 65536.0f);
  EXPECT_FLOAT_EQ(item->light->position.x, item->firstRenderObject->position.x);
}

TEST_F(GlowingPickupTest, EachKindDoesWhatItIsForOnRelease) {
  Character* player = AddCharacter(4, kUnit, kUnit, "player");
  Character* other = AddCharacter(5, kUnit, kUnit, "other");
  Finish(room_a_);
  struct Case {
    int32_t kind;
    Character* by;
    int32_t health, max_health;
    int32_t counter;  // the results word that counts it, -1 none
    int32_t sound;    // -1 none
    int32_t health_after, max_after;
  };
  const Case cases[] = {
      {0, player, 3, 3, 3, -1, 3, 3},    {1, player, 3, 3, 4, 21, 3, 3},    {1, player, 2, 3, 4, 21, 3, 3},
      {2, player, 1, 3, 5, 23, 4, 4},    {2, other, 1, 3, -1, -1, 4, 4},    {3, player, 3, 3, 6, -1, 3, 3},
      {5, player, 2, 3, 8, 99, 1, 3},    {5, player, 1, 3, 8, -1, 0, 3},    {6, player, 3, 3, 9, -1, 3, 3},
      {7, player, 3, 3, -1, -1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto* item = MakePickup<PickupItem>(kPickupItemTypeCode, c.kind);
    c.by->health = c.health;
    c.by->maxHealth = c.max_health;
    int32_t before[kResultWordCount];
    std::memcpy(before, world_->stats->words, sizeof before);
    display_.countdown = 0;
    Sounds();
    item->OnRelease(c.by);
    // A health point lost is counted in its own word (11) as well; a character killed loses none.
    const bool lost = c.kind == 5 && c.health >= 2;
    for (int n = 0; n < kResultWordCount; ++n)
      EXPECT_EQ(Counter(n), before[n] + (n == c.counter ? 1 : 0) + (n == 11 && lost ? 1 : 0)) << n;
    const std::vector<int32_t> sounds = Sounds();
    EXPECT_EQ(sounds, c.sound >= 0 ? std::vector<int32_t>{c.sound} : std::vector<int32_t>{});
    EXPECT_EQ(c.by->health, c.health_after);
    EXPECT_EQ(c.by->maxHealth, c.max_after);
    EXPECT_EQ(display_.countdown, c.kind == 1 ? 300 : 0);
  }
}

TEST_F(GlowingPickupTest, TheDisplaySwitchAndTheMaximumHealthAwardTheirAchievements) {
  Character* player = AddCharacter(4, kUnit, kUnit, "player");
  Finish(room_a_);
  // The second awards it; with the bit cleared again, the third does not award it again.
  for (int n = 1; n <= 3; ++n) {
    MakePickup<PickupItem>(kPickupItemTypeCode, 4)->OnRelease(player);
    EXPECT_EQ(player->displaySwitch, n % 2);
    EXPECT_EQ(Awarded(7), n == 2) << n;
    world_->achievementMask = 0;
  }

  // Column 5 sums to 8 over the other levels; this level's own stored value does not count.
  ProgressData progress;
  progress.SetStat(0, 0, 2);
  progress.SetStat(0, 5, 5);
  progress.SetStat(1, 0, 2);
  progress.SetStat(1, 5, 3);
  progress.SetStat(2, 0, 2);
  progress.SetStat(2, 5, 4);  // the level being played
  world_->progress = &progress;
  info_->index = 2;
  MakePickup<PickupItem>(kPickupItemTypeCode, 2)->OnRelease(player);
  EXPECT_TRUE(Awarded(9));
  world_->progress = nullptr;
}

TEST_F(GlowingPickupTest, TakingAnItemFiresItsLinkAndTheAttachmentAwardsItsAchievement) {
  PickupItem* item = MakePickup<PickupItem>(kPickupItemTypeCode, 0, "door");
  auto* attachment = MakePickup<AttachmentPickup>(kAttachmentPickupTypeCode, 0, "door");
  auto* door = new world_test::RecordingEntity(0, world_.get());
  door->name = new char[5]{'d', 'o', 'o', 'r', '\0'};
  ASSERT_TRUE(level().AddEntity(door));
  Character* player = AddCharacter(4, kUnit, kUnit, "player");
  Finish(room_a_);
  door->calls.clear();
  door->SetOn(1);
  item->Activate(Entity::EntityArgument(player), 0, 0);
  EXPECT_EQ(door->calls, (std::vector<std::string>{"activate 1 0 0"}));
  // The attachment's use only sends the character; its release fires the link and awards.
  attachment->Activate(Entity::EntityArgument(player), 0, 0);
  EXPECT_EQ(door->calls.size(), 1u);
  attachment->OnRelease(player);
  EXPECT_EQ(door->calls.size(), 2u);
  EXPECT_TRUE(Awarded(1));
  Draw();
  EXPECT_FLOAT_EQ(attachment->firstRenderObject->position.x, (attachment->x + attachment->w / 2 - 0x28F5) / 65536.0f);
  EXPECT_FLOAT_EQ(attachment->light->position.y, 1.0f + 0x1999 / 65536.0f);
}

TEST_F(GlowingPickupTest, ACarriedPickupKeepsItsLightOnItsMeshAndLettingGoAppliesIt) {
  Character* player = AddCharacter(4, kUnit, kUnit, "player");
  PickupItem* item = MakePickup<PickupItem>(kPickupItemTypeCode, 0);
  auto* attachment = MakePickup<AttachmentPickup>(kAttachmentPickupTypeCode);
  Finish(room_a_);

  player->reachObject = attachment;
  player->AttachHeldObject();
  ASSERT_EQ(player->heldObject, attachment);
  // The hand puts the mesh anywhere; the light goes with it when the character is drawn.
  attachment->firstRenderObject->position = {5.0f, 6.0f, 7.0f};
  player->SyncRender(nullptr);
  EXPECT_FLOAT_EQ(attachment->light->position.x, 5.0f);
  EXPECT_FLOAT_EQ(attachment->light->position.y, 6.0f);
  EXPECT_FLOAT_EQ(attachment->light->position.z, 7.0f);
  // Let go: its release hook runs with the character, and its glow is back to the released mix.
  player->DetachHeldObject();
  EXPECT_EQ(player->heldObject, nullptr);
  EXPECT_TRUE(Awarded(1));
  EXPECT_EQ(player->recordOption, 1);  // the attachments follow the character's visibility
  EXPECT_FLOAT_EQ(attachment->glowMix, guest_data::kPickupGlowMixReleased);

  player->reachObject = item;
  player->AttachHeldObject();
  player->DetachHeldObject();
  EXPECT_EQ(Counter(3), 1);
  EXPECT_FLOAT_EQ(item->glowMix, guest_data::kPickupGlowMixReleased);
}

TEST_F(GlowingPickupTest, TheSavedGlowMixIsABigEndianSingle) {
  PickupItem* item = MakePickup<PickupItem>(kPickupItemTypeCode);
  Finish(room_a_);
  item->glowMix = 0.75f;  // 0x3F400000
  item->pulseCounter = 0x01020304;
  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  item->SaveState(saved);
  ASSERT_EQ(saved.size(), 26 + 8);
  const uint8_t expected[8] = {0x3F, 0x40, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::memcmp(saved.buffer() + 26, expected, 8), 0);
  item->glowMix = 0.0f;
  item->pulseCounter = 0;
  saved.Seek(0, kSeekSet);
  item->LoadState(saved);
  EXPECT_FLOAT_EQ(item->glowMix, 0.75f);
  EXPECT_EQ(item->pulseCounter, 0x01020304);
}

}  // namespace
}  // namespace object_test
