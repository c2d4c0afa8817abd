// Two per-step hooks: the attachments kept bound to the frame the action flags choose, with the attachment
// value that follows from it, and the effects and contact sound of a character in a duel.
#include <gtest/gtest.h>

#include <cstring>

#include "game/render/frame_tree.h"
#include "game/services/sound_manager.h"
#include "tests/game/character/character_world_fixture.h"

namespace object_test {
namespace {

constexpr uint32_t kFrameA = 0x80000000u;

class AttachmentBindingTest : public CharacterWorldTest {
 protected:
  void SetUp() override {
    CharacterWorldTest::SetUp();
    c_ = AddCharacter(3, 2 * kUnit, 0, "guard");
    player_ = AddCharacter(4, 3 * kUnit, 0, "player");
    Finish(room_a_);
    c_->model = Runner();
    a1_ = SceneDrawable();
    c_->attachment1 = a1_;
    c_->shown = 1;
    c_->recordOption = 1;
    Sounds();
  }
  const char* BoundFrame(int i) const {
    const FrameBinding& b = c_->model->bindings[i];
    return b.frame != nullptr ? b.frame->name : "";
  }
  // The character in the action, its animation `at` seconds into the runner's one-second walk.
  void InAction(int32_t action, float at) {
    SetAction(c_, action);
    c_->model->PlayAnimation(c_->model->FindAnimation("Walk"), 0.0f, true);
    if (at > 0.0f) c_->model->Advance(at);
  }

  Character* c_ = nullptr;
  Character* player_ = nullptr;
  Drawable* a1_ = nullptr;
};

TEST_F(AttachmentBindingTest, TheAttachmentsMoveToTheFrameTheFlagChoosesOnceEachTime) {
  // Without the attachment shown nothing is bound.
  c_->recordOption = 0;
  c_->actionFlags = kFrameA;
  EXPECT_FLOAT_EQ(c_->UpdateAttachmentBinding(), guest_data::kUnitValue);
  EXPECT_EQ(c_->model->bindingCount, 0);
  EXPECT_EQ(c_->attachmentsOnFrameA, 0);

  c_->recordOption = 1;
  c_->UpdateAttachmentBinding();
  ASSERT_EQ(c_->model->bindingCount, 1);
  EXPECT_STREQ(BoundFrame(0), guest_data::kAttachmentFrameNames[0]);
  EXPECT_EQ(c_->model->bindings[0].target, a1_);
  EXPECT_EQ(c_->attachmentsOnFrameA, 1);
  EXPECT_EQ(c_->attachmentBound, 1);
  EXPECT_EQ(a1_->visible, 1);
  // While the flag stays, no rebinding (a rebinding would bind the attachment again).
  Drawable* marker = SceneDrawable();
  c_->model->bindings[0].target = marker;
  c_->UpdateAttachmentBinding();
  EXPECT_EQ(c_->model->bindingCount, 1);
  EXPECT_EQ(c_->model->bindings[0].target, marker);
  c_->model->bindings[0].target = a1_;
  // Without the flag: to frame B, in place of frame A.
  c_->actionFlags = 0;
  c_->UpdateAttachmentBinding();
  ASSERT_EQ(c_->model->bindingCount, 1);
  EXPECT_STREQ(BoundFrame(0), guest_data::kAttachmentFrameNames[1]);
  EXPECT_EQ(c_->attachmentsOnFrameA, 0);
  // Hidden with the character.
  c_->shown = 0;
  c_->UpdateAttachmentBinding();
  EXPECT_EQ(a1_->visible, 0);
  c_->shown = 1;

  // The second attachment goes with the first: both unbound, both bound to the new frame.
  Drawable* a2 = SceneDrawable();
  c_->model->BindFrame(a2, guest_data::kAttachmentFrameNames[1]);
  c_->attachment2 = a2;
  c_->actionFlags = kFrameA;
  c_->UpdateAttachmentBinding();
  ASSERT_EQ(c_->model->bindingCount, 2);
  EXPECT_EQ(c_->model->bindings[0].target, a1_);
  EXPECT_EQ(c_->model->bindings[1].target, a2);
  EXPECT_STREQ(BoundFrame(0), guest_data::kAttachmentFrameNames[0]);
  EXPECT_STREQ(BoundFrame(1), guest_data::kAttachmentFrameNames[0]);
  EXPECT_EQ(a2->visible, 1);
  c_->attachment2 = nullptr;
}

TEST_F(AttachmentBindingTest, AModelWithoutTheFrameLeavesTheAttachmentUnboundAndHidden) {
  c_->model = world_->CreateModelObject(Id(object_files::kBlockModelName));
  a1_->visible = 1;
  c_->actionFlags = kFrameA;
  c_->UpdateAttachmentBinding();
  EXPECT_EQ(c_->attachmentBound, 0);
  EXPECT_EQ(c_->attachmentsOnFrameA, 1);
  EXPECT_EQ(a1_->visible, 0);
}

TEST_F(AttachmentBindingTest, TheAttachmentValueFollowsTheSineAndBlendsTowardTheStrikeValues) {
  world_->stepCount = 37;
  c_->recordValueA = 0x3000;
  c_->recordValueB = 0x18000;  // 1.5: the strike's target
  const float one = guest_data::kUnitValue;
  // On frame B without a second attachment: the unit value in every action.
  for (int32_t action : {5, 130}) {
    InAction(action, 0.25f);
    c_->actionFlags = 0;
    EXPECT_FLOAT_EQ(c_->UpdateAttachmentBinding(), one) << action;
  }
  const float s = c_->EvaluateSineMotion(0x10000, c_->recordValueB, c_->recordValueA);
  const float target = 1.5f;
  struct Case {
    int32_t action;
    float at, p;
    bool blends;
  } cases[] = {{5, 0.25f, 0.25f, false},  {131, 0.25f, 0.25f, false}, {125, 0.25f, 0.25f, true},
               {126, 0.25f, 0.25f, true}, {130, 0.5f, 0.5f, true},    {132, 0.25f, 0.25f, true},
               {134, 0.25f, 0.25f, true}, {135, 0.25f, 0.25f, true},  {148, 0.25f, 0.25f, true},
               {130, 0.0f, 0.0f, true}};
  for (const Case& k : cases) {
    InAction(k.action, k.at);
    ASSERT_EQ(c_->GetAnimationStepLength(), 60);
    ASSERT_EQ(c_->GetAnimationStep(), static_cast<int32_t>(k.p * 60));
    c_->actionFlags = kFrameA;
    const float expected = k.blends ? (one - k.p) * s + k.p * target : s;
    EXPECT_FLOAT_EQ(c_->UpdateAttachmentBinding(), expected) << k.action << " at " << k.at;
  }
  // With a second attachment: its own sine, toward the strike value in 130 and back from it in 131.
  Drawable* a2 = SceneDrawable();
  c_->attachment2 = a2;
  const float s2 = c_->EvaluateSineMotion(0x20000, 0xA0000, 0x4000);
  const float strike = guest_data::kAttachmentStrikeValue;
  struct Special {
    int32_t action;
    float at;
    float expected;
  } special[] = {{130, 0.0f, s2},
                 {130, 0.5f, 0.5f * s2 + 0.5f * strike},
                 {131, 0.25f, 0.75f * strike + 0.25f * s2},
                 {131, 0.0f, strike},
                 {125, 0.5f, s2},
                 {5, 0.5f, s2}};
  for (const Special& k : special) {
    InAction(k.action, k.at);
    EXPECT_FLOAT_EQ(c_->UpdateAttachmentBinding(), k.expected) << k.action << " at " << k.at;
    EXPECT_EQ(a2->visible, a1_->visible);
  }
  c_->attachment2 = nullptr;
}

TEST_F(AttachmentBindingTest, InADuelTheEffectsFollowTheAttachmentsTipAndADefeatedOpponentEndsTheStance) {
  GfxUtil_MatrixTranslation(&a1_->world, 2.0f, 1.0f, 0.0f);
  struct Case {
    int32_t action;
    bool effects;
  } cases[] = {{114, false}, {115, true}, {118, true}, {162, true}, {163, false}};
  for (const Case& k : cases) {
    ClearPools();
    SetAction(c_, k.action);
    c_->UpdateEngagedEffects();
    EXPECT_EQ(EffectTimer(16), k.effects ? 60 : 0) << k.action;  // the pool's own 1000 ms
    EXPECT_EQ(FlashTimer(5) == 0, k.effects) << k.action;
    if (!k.effects) continue;
    // The tip (0.09, -0.15, -0.54) of the attachment, moved by its matrix.
    EXPECT_NEAR(EffectAt(16)[0], 2.09f, 1e-3f);
    EXPECT_NEAR(EffectAt(16)[1], 0.85f, 1e-3f);
    EXPECT_NEAR(EffectAt(16)[2], -0.54f, 1e-3f);
    EXPECT_NEAR(LightAt(5).x, 2.09f, 1e-3f);
    EXPECT_NEAR(LightAt(5).y, 0.85f, 1e-3f);
  }
  // Without an attachment no effect, but the stance still ends over a defeated opponent.
  c_->attachment1 = nullptr;
  ClearPools();
  const struct {
    int32_t action;
    bool opponent;
    int32_t opponent_health;
    int32_t request;
  } ends[] = {{118, true, 0, 163}, {118, true, 1, -1}, {118, true, -1, -1}, {118, false, 0, -1}, {119, true, 0, -1}};
  for (const auto& e : ends) {
    SetAction(c_, e.action);
    c_->opponent = e.opponent ? player_ : nullptr;
    player_->health = e.opponent_health;
    c_->UpdateEngagedEffects();
    EXPECT_EQ(c_->registry->GetPendingStateId(), e.request) << e.action << " " << e.opponent_health;
  }
  EXPECT_EQ(EffectTimer(16), 0);
  c_->opponent = nullptr;
  player_->health = 3;
}

TEST_F(AttachmentBindingTest, InContactWithTheLivingPlayerAKind9CharacterChangesItsSoundOnceOthersKeepTheirs) {
  c_->contact = player_;
  SetAction(c_, 5);
  c_->UpdateEngagedEffects();
  EXPECT_EQ(Sounds(), std::vector<int32_t>{88});
  ASSERT_NE(c_->loopSoundSlot, nullptr);
  EXPECT_EQ(c_->loopSoundSlot->keep_count, 1);
  for (int i = 0; i < 400; ++i) c_->UpdateEngagedEffects();
  EXPECT_TRUE(Sounds().empty()) << "played once and kept";
  --c_->loopSoundSlot->keep_count;
  c_->loopSoundSlot = nullptr;

  c_->kind = 9;
  c_->UpdateEngagedEffects();
  EXPECT_EQ(Sounds(), std::vector<int32_t>{25});
  SoundSlot* first = c_->loopSoundSlot;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(c_->loopSoundCountdown, 330);
  for (int i = 0; i < 300; ++i) c_->UpdateEngagedEffects();
  player_->health = 0;  // a step without a living player does not count
  c_->UpdateEngagedEffects();
  player_->health = 3;
  for (int i = 0; i < 29; ++i) c_->UpdateEngagedEffects();
  EXPECT_TRUE(Sounds().empty());
  c_->UpdateEngagedEffects();  // the 330th counted call
  EXPECT_EQ(Sounds(), std::vector<int32_t>{92});
  EXPECT_EQ(first->keep_count, 0);
  EXPECT_NE(c_->loopSoundSlot, first);
  EXPECT_EQ(c_->loopSoundSlot->keep_count, 1);
  EXPECT_EQ(c_->loopSoundCountdown, -1);
  for (int i = 0; i < 400; ++i) c_->UpdateEngagedEffects();
  EXPECT_TRUE(Sounds().empty());
  --c_->loopSoundSlot->keep_count;
  c_->loopSoundSlot = nullptr;

  // No sound without the living player in contact, or once this character is down.
  const struct {
    bool contact;
    int32_t contact_kind, health, contact_health;
  } quiet[] = {{false, 4, 3, 3}, {true, 3, 3, 3}, {true, 4, 0, 3}, {true, 4, 3, 0}};
  for (const auto& q : quiet) {
    c_->contact = q.contact ? player_ : nullptr;
    player_->kind = q.contact_kind;
    c_->health = q.health;
    player_->health = q.contact_health;
    c_->UpdateEngagedEffects();
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(c_->loopSoundSlot, nullptr);
  }
  player_->kind = 4;
}

}  // namespace
}  // namespace object_test
