/*
 * Checks that a show link finds its target by name and rewrites that target's shown byte in every
 * step: 1 for an interaction initiator, 0 for anything else. The entities a link names have to be
 * in the level before Finish, where the names are looked up. A record cut short and the waypoint's
 * conversions on reading are checked as well.
 */
#include "game/world/objects/show_link.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/world/objects/waypoint.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

using world_test::RecordingEntity;

class ShowLinkTest : public ObjectWorldTest {
 protected:
  ShowLink* MakeLink(const char* target) {
    Bytes record = level_files::RecordBytes(Box("link", kUnit, kUnit));
    object_files::PutName(record, target);
    return Add<ShowLink>(kShowLinkTypeCode, record);
  }
  RecordingEntity* MakeEntity(const char* name, uint32_t entity_flags) {
    auto* e = new RecordingEntity(0, world_.get());
    e->name = new char[std::strlen(name) + 1];
    std::strcpy(e->name, name);
    e->flags = entity_flags;
    EXPECT_TRUE(level().AddEntity(e));
    return e;
  }
};

TEST_F(ShowLinkTest, AnInitiatorTargetIsShownInEveryStepAndAnyOtherTargetHidden) {
  ShowLink* to_initiator = MakeLink("runner");
  ShowLink* to_target = MakeLink("post");
  ShowLink* to_nothing = MakeLink("nobody");
  RecordingEntity* runner = MakeEntity("runner", kEntityInteractionTarget | kEntityInteractionInitiator);
  RecordingEntity* post = MakeEntity("post", kEntityInteractionTarget);
  // A link name of its own is not resolved and the flags stay.
  delete[] to_target->linkName;
  // The name belongs to an entity in the level, so a null linkedEntity below means the link was
  // left alone, not that the lookup failed.
  to_target->linkName = new char[7]{'r', 'u', 'n', 'n', 'e', 'r', '\0'};
  Finish(room_a_);
  EXPECT_EQ(to_initiator->target, runner);
  EXPECT_EQ(to_target->target, post);
  EXPECT_EQ(to_nothing->target, nullptr);
  EXPECT_EQ(to_target->linkedEntity, nullptr);
  EXPECT_EQ(to_target->flags, kEntityInteractionTarget);
  for (int step = 0; step < 3; ++step) {
    // Both bytes start each round at the wrong value, so a link that wrote just once would fail on
    // the second step.
    runner->shown = 0;
    post->shown = 1;
    Step();
    EXPECT_EQ(runner->shown, 1) << step;
    EXPECT_EQ(post->shown, 0) << step;
    EXPECT_EQ(to_initiator->interacted, 0);
  }
  // The runner stops being an initiator: hidden from the next step on.
  runner->flags = kEntityInteractionTarget;
  // Nothing is resolved again here, so the link has to look at the target's flags during the step.
  Step();
  EXPECT_EQ(runner->shown, 0);
}

TEST_F(ShowLinkTest, ATargetNameCutShortIsADataFault) {
  Bytes record = level_files::RecordBytes(Box("link", kUnit, kUnit));
  // A length of 5 with one character behind it, so Read runs out of bytes.
  record.push_back(5);
  record.push_back('a');
  ShowLink link(kShowLinkTypeCode, world_.get());
  MemoryStream stream(kStreamRead, static_cast<int>(record.size()), record.data());
  EXPECT_FALSE(link.Read(stream));
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
}

TEST_F(ShowLinkTest, AWaypointKeepsItsWaitInStepsAndStandsOneDepthLower) {
  const struct {
    int32_t ms;
    int32_t steps;
  } cases[] = {{1000, 60}, {10, 0}, {-1, -1}, {17, 1}, {-1000, -60}};
  // A wait is ms * 60 / 1000 cut toward zero: 17 gives 1.02 and so 1, 10 gives 0.6 and so 0. The
  // value -1 is kept as it is, where the formula would give 0.
  for (const auto& c : cases) {
    Record box = Box("wp1", kUnit, kUnit);
    box.z = 3 * kUnit;
    box.d = kUnit;
    Bytes record = level_files::RecordBytes(box);
    object_files::PutSigned(record, c.ms);
    auto* waypoint = Add<Waypoint>(kWaypointTypeCode, record);
    ASSERT_NE(waypoint, nullptr);
    EXPECT_EQ(waypoint->wait, c.steps) << c.ms;
    EXPECT_EQ(waypoint->z, 2 * kUnit);
  }
}

}  // namespace
}  // namespace object_test
