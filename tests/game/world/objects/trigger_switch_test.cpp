/*
 * Exercises the three kinds of switch: a relay activated by others, a zone that takes the player
 * inside it, and a plate pressed by a character or a falling block. Names of targets and links
 * become pointers in Finish, so switches and targets are made before it, or ResolveLinks is called
 * by hand. An activation sets the targets, goes on through the link and then shows the hint; links
 * may form loops, which have to end. Stepping the world lets a pressed plate go again and moves
 * its indicator toward the state of its targets.
 */
#include "game/world/objects/trigger_switch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/world/objects/checkpoint_trigger.h"
#include "game/world/objects/falling_block.h"
#include "game/world/level_state_services.h"
#include "platform/quor/log_control.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

using world_test::RecordingEntity;

// The part of a switch's level record that the tests vary. The defaults give a relay that is on,
// switches its targets on and has no conditions, hint or link.
struct SwitchRecord {
  int32_t kind = kSwitchRelay;
  std::string targets;
  uint32_t target_word = 0;  // 0: the targets are switched on
  uint32_t on = 1;
  uint32_t conditions = 0;
  int32_t hint = -1;
  std::string link;
};

class TriggerSwitchTest : public ObjectWorldTest {
 protected:
  // Builds the record in reading order. A plate has a second block of fields after the hint, so it
  // is written for that kind alone; the 0x8000 in it is one half and comes back as the plate
  // mesh's colour scale of 0.5.
  TriggerSwitch* MakeSwitch(const SwitchRecord& r, int32_t bx = 2 * kUnit, int32_t by = kUnit) {
    Record box = Box("switch", bx, by, kUnit, 2 * kUnit);
    box.link = r.link;
    Bytes record = level_files::DrawableRecordBytes(box, r.kind == kSwitchPlate ? Id(object_files::kSlabModelName) : -1);
    object_files::PutSigned(record, r.kind);
    object_files::PutName(record, r.targets);
    // The order of the three words matters: what is done to the targets, whether the switch is on,
    // then the condition bits.
    for (uint32_t v : {r.target_word, r.on, r.conditions}) object_files::PutWord(record, v);
    object_files::PutSigned(record, r.hint);
    if (r.kind == kSwitchPlate) {
      object_files::PutSigned(record, Id(object_files::kSlabModelName));
      object_files::PutSigned(record, 0x8000);
      object_files::PutSigned(record, Id("object_a.dds"));
      object_files::PutSigned(record, Id("object_b.dds"));
      object_files::Append(record, object_files::LightRecordBytes(0, 0, 0));
    }
    return Add<TriggerSwitch>(kTriggerSwitchTypeCode, record);
  }
  // Has to be in the level before the switch resolves its target list, or the name is logged and
  // left out.
  RecordingEntity* MakeTarget(const char* name) {
    auto* e = new RecordingEntity(0, world_.get());
    e->name = new char[std::strlen(name) + 1];
    std::strcpy(e->name, name);
    EXPECT_TRUE(level().AddEntity(e));
    return e;
  }
};

TEST_F(TriggerSwitchTest, ARelaySwitchesItsTargetsFiresItsLinkAndShowsItsHint) {
  ASSERT_TRUE(world_->LoadHints());
  // The middle name of the comma-separated list belongs to no entity, so the target after it shows
  // that the search goes on past a miss.
  TriggerSwitch* relay = MakeSwitch({kSwitchRelay, "gate,nobody,post", 0, 1, 0, 6, "next"});
  RecordingEntity* gate = MakeTarget("gate");
  RecordingEntity* post = MakeTarget("post");
  RecordingEntity* next = MakeTarget("next");
  // The capture surrounds Finish because the missing name is reported while links are resolved.
  quor::log::control::BeginCapture();
  Finish(room_a_);
  quor::log::control::EndCapture();
  EXPECT_TRUE(quor::log::control::Captured("no entity is named \"nobody\""));
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(relay->flags & kEntityInteractionTarget, 0u);  // a relay takes no part in interaction
  EXPECT_EQ(relay->targetCount, 2);  // the name no entity has is left out
  EXPECT_EQ(relay->targets[0], gate);
  EXPECT_EQ(relay->targets[1], post);
  EXPECT_EQ(relay->IsClosedPlate(), 0);
  // Drops whatever was recorded during loading, so the single entry expected below is the relay's
  // own call.
  next->calls.clear();
  next->SetOn(1);
  relay->Activate(1, 0, 0);
  EXPECT_EQ(gate->visible, 1);
  EXPECT_EQ(post->visible, 1);
  EXPECT_EQ(next->calls, (std::vector<std::string>{"activate 1 0 0"}));
  // Hint 6 arrives as 0x0106, that is 0x0100 + 6; hints 4 and 5 in the loop test follow the same
  // rule.
  EXPECT_EQ(display_.hints, std::vector<int32_t>{0x0106});
  EXPECT_EQ(relay->active, 1);
  EXPECT_EQ(relay->visible, 1);
  EXPECT_EQ(world_->checkpoint, nullptr) << "none of its targets is the checkpoint trigger";
  // Off: nothing but the active byte.
  relay->Activate(0, 0, 0);
  EXPECT_EQ(relay->active, 0);
  // Still one call: switching off is not passed along the link.
  EXPECT_EQ(next->calls.size(), 1u);
}

TEST_F(TriggerSwitchTest, ASwitchThatWorksOnceSwitchesItselfOffAndATargetCheckpointIsTheSwitch) {
  auto* checkpoint = new CheckpointTrigger(world_.get());
  ASSERT_TRUE(level().AddEntity(checkpoint));
  TriggerSwitch* once =
      MakeSwitch({kSwitchZone, guest_data::kCheckpointTriggerName, 0, 1, kSwitchWorksOnce, -1, ""});
  AddCharacter(4, 2 * kUnit + kUnit / 2, kUnit + kUnit / 2, "player");
  Finish(room_a_);
  Step();
  // The checkpoint becomes the switch that was entered, not the trigger entity it names as its
  // target.
  EXPECT_EQ(world_->checkpoint, once);
  EXPECT_EQ(once->visible, 0);
  // Cleared by hand so that a second activation would show up as a new value, although the player
  // still stands in the zone.
  world_->checkpoint = nullptr;
  Step(3);
  EXPECT_EQ(world_->checkpoint, nullptr);  // off for good: nobody activates it

  // One that switches the checkpoint trigger off does not make itself the place to come back to.
  TriggerSwitch* closing = MakeSwitch({kSwitchRelay, guest_data::kCheckpointTriggerName, 1, 1, 0, -1, ""});
  // This switch was added after Finish, so its target name has to be resolved here.
  closing->ResolveLinks();
  ASSERT_EQ(closing->targetCount, 1);
  closing->Activate(1, 0, 0);
  EXPECT_EQ(checkpoint->visible, 0);
  EXPECT_EQ(world_->checkpoint, nullptr);
}

TEST_F(TriggerSwitchTest, AZoneTakesOnlyThePlayerStandingInsideIt) {
  TriggerSwitch* zone = MakeSwitch({kSwitchZone, "gate", 0, 1, 0, -1, ""});
  RecordingEntity* gate = MakeTarget("gate");
  // Kind 5 in the middle of the zone. The same character is taken once its kind is set to 4, so
  // kind and not place made the difference.
  Character* other = AddCharacter(5, 2 * kUnit + kUnit / 2, kUnit + kUnit / 2, "other");
  Finish(room_a_);
  EXPECT_EQ(zone->flags & kEntityInteractionTarget, kEntityInteractionTarget);
  Step();
  EXPECT_EQ(gate->visible, 0);
  other->kind = 4;
  Step();
  EXPECT_EQ(gate->visible, 1);
  EXPECT_EQ(zone->active, 1);
  Step();  // a zone holds for one step only
  EXPECT_EQ(zone->active, 1);
  other->x = 6 * kUnit;
  // One step outside is enough to release the zone, where a plate would hold on for several more.
  Step();
  EXPECT_EQ(zone->active, 0);
}

// The level order's time limit, so that the level timer can be run out.
class TimeLimit : public LevelStateServices {
 public:
  int32_t GetTimeLimit() override { return limit; }
  int32_t limit = 216000;
};

TEST_F(TriggerSwitchTest, ConditionBitsDecideWhoMayActivateAPlate) {
  struct Case {
    uint32_t conditions;
    int action;
    uint8_t attachment;
    bool time_left;
    bool accepted;
  };
  // Despite the name both bits have to be met: attachment 1 with action 5 is refused, and so is
  // action 0 with attachment 0.
  constexpr uint32_t kAny = kSwitchNeedsRestAction | kSwitchNeedsAttachment;
  // Action 0 counts as the rest action and 5 does not. The two time bits together refuse everyone,
  // as one of them fails whatever the timer says, and the works-once bit puts no condition on who
  // may press.
  const Case cases[] = {{0, 5, 0, true, true},
                        {0, 5, 0, false, true},
                        {kSwitchNeedsRestAction, 5, 0, true, false},
                        {kSwitchNeedsRestAction, 0, 0, true, true},
                        {kSwitchNeedsAttachment, 0, 0, true, false},
                        {kSwitchNeedsAttachment, 0, 1, true, true},
                        {kAny, 0, 1, true, true},
                        {kAny, 5, 1, true, false},
                        {kSwitchNeedsTimeLeft, 0, 0, true, true},
                        {kSwitchNeedsTimeLeft, 0, 0, false, false},
                        {kSwitchNeedsNoTimeLeft, 0, 0, true, false},
                        {kSwitchNeedsNoTimeLeft, 0, 0, false, true},
                        {kSwitchNeedsNoTimeLeft | kAny, 0, 1, false, true},
                        {kSwitchNeedsNoTimeLeft | kAny, 0, 0, false, false},
                        {kSwitchWorksOnce, 5, 0, false, true},
                        {kSwitchNeedsTimeLeft | kSwitchNeedsNoTimeLeft, 0, 1, true, false},
                        {kSwitchNeedsTimeLeft | kSwitchNeedsNoTimeLeft, 0, 1, false, false}};
  TimeLimit limit;
  SetLevelStateServices(&limit);
  TriggerSwitch* plate = MakeSwitch({kSwitchPlate, "", 0, 1, 0, -1, ""});
  // Kind 5, so unlike a zone a plate is not reserved for kind 4. The height 1.25 is the top of the
  // plate, which is a quarter of a unit high.
  Character* walker = AddCharacter(5, 2 * kUnit + kUnit / 2, kUnit + 0x4000);
  Finish(room_a_);
  for (const Case& c : cases) {
    plate->conditions = c.conditions;
    SetAction(walker, c.action);
    walker->recordOption = c.attachment;
    limit.limit = c.time_left ? 216000 : 0;
    // Makes sure the limit just set has reached the world, since a stale timer would make the time
    // cases meaningless.
    ASSERT_EQ(world_->HasTimeLeft(), c.time_left ? 1 : 0);
    EXPECT_EQ(plate->AcceptsCharacter(walker), c.accepted)
        << c.conditions << " " << c.action << " time left " << c.time_left;
  }
  SetLevelStateServices(nullptr);
  plate->conditions = 0;
  walker->actionFlags = 0;  // not on its feet
  EXPECT_FALSE(plate->AcceptsCharacter(walker));
  // Back on its feet, so that the refusal after the next line is due to the place alone.
  walker->actionFlags = 1;
  walker->x = 5 * kUnit;  // off the plate
  EXPECT_FALSE(plate->AcceptsCharacter(walker));
}

TEST_F(TriggerSwitchTest, APlatePressedByACharacterHoldsForFiveStepsAndItsIndicatorFollowsTheTargets) {
  TriggerSwitch* plate = MakeSwitch({kSwitchPlate, "gate", 0, 1, 0, -1, ""});
  RecordingEntity* gate = MakeTarget("gate");
  Character* walker = AddCharacter(12, 2 * kUnit + kUnit / 2, kUnit + 0x4000);
  Finish(room_a_);
  ASSERT_NE(plate->plateMesh, nullptr);
  EXPECT_EQ(plate->w, kUnit);
  EXPECT_EQ(plate->h, 0x4000);
  // Starts at its upper end because the gate is not yet where the plate would put it.
  EXPECT_EQ(plate->indicator, 30);
  EXPECT_FLOAT_EQ(plate->plateMesh->colourScale, 0.5f);
  // The mask covers the default flags and 0x180 and the result must be 0x180, so the default flags
  // are off and both of those bits are on.
  EXPECT_EQ(plate->plateMesh->renderFlags & (kDrawableDefaultFlags | 0x180u), 0x180u);
  EXPECT_NE(plate->plateMesh->drawParam, nullptr);
  EXPECT_EQ(plate->IsClosedPlate(), 0);  // it switches its targets on
  EXPECT_EQ(plate->IsTargetEngaged(), 1);  // the gate is not on yet
  Sounds();
  Step();
  EXPECT_EQ(gate->visible, 1);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{24});
  EXPECT_EQ(EffectTimer(18), 1000 * 60 / 1000);  // the pool slot's own duration
  EXPECT_EQ((world_->achievementMask >> 6) & 1, 1u);  // pressed by a character of kind 12
  Draw();
  // Pressed, the plate is drawn 0x8F5 lower, 2293 / 65536 or about 0.035 of a unit; released, it
  // is back at exactly 1.
  EXPECT_FLOAT_EQ(plate->firstRenderObject->position.y, 1.0f - 0x8F5 / 65536.0f);
  walker->x = 6 * kUnit;
  // The pressing step and these four make five steps held; the one after the loop lets go.
  for (int step = 1; step <= 4; ++step) {
    Step();
    EXPECT_EQ(plate->active, 1) << step;
  }
  Step();
  EXPECT_EQ(plate->active, 0);
  Draw();
  EXPECT_FLOAT_EQ(plate->firstRenderObject->position.y, 1.0f);
  // The gate is where the plate put it: the indicator falls a step at a time.
  const int32_t indicator = plate->indicator;
  Step(3);
  EXPECT_EQ(plate->indicator, indicator - 3);
  Draw();
  EXPECT_FLOAT_EQ(plate->plateMesh->targetOpacity, static_cast<float>(indicator - 3) / 30.0f);
  gate->SetOn(0);
  Step(2);
  // Three steps down and two up again leave it one below the remembered value. The 40 steps after
  // that stop at 30, so the indicator is held within its range.
  EXPECT_EQ(plate->indicator, indicator - 1);
  Step(40);
  EXPECT_EQ(plate->indicator, 30);
  // The list was emptied right after the press, so neither the release nor the moving indicator
  // has played a sound.
  EXPECT_EQ(Sounds(), std::vector<int32_t>{});
}

TEST_F(TriggerSwitchTest, APlatePressedAtAFloorsEndStartsTheEdgeEffectOnThatSide) {
  // A floor at height 1 from 1 to 4: a plate at 1 lies on its left end, one at 3 on its right end, and
  // one at 2 on neither.
  TriggerSwitch* left = MakeSwitch({kSwitchPlate, "", 0, 1, 0, -1, ""}, kUnit);
  TriggerSwitch* right = MakeSwitch({kSwitchPlate, "", 0, 1, 0, -1, ""}, 3 * kUnit);
  TriggerSwitch* middle = MakeSwitch({kSwitchPlate, "", 0, 1, 0, -1, ""}, 2 * kUnit);
  Finish(room_a_);
  // Removes the room's own floors, so the segment added next is the one whose ends count. The
  // indices are rebuilt afterwards because the segments have changed.
  map().floorCount = 0;
  map().AddFloorSegment(kUnit, kUnit, 4 * kUnit, kMeshSegmentFlags);
  map().BuildIndices();
  struct Case {
    TriggerSwitch* plate;
    int32_t edge_slot;  // -1 none
    float edge_x;
  };
  // A plate is one unit wide: the one at 1 covers 1 to 2 and touches the floor's left end, the one
  // at 3 reaches the right end at 4. Slot 18 runs for every press, 19 and 20 just for their own
  // side.
  for (const Case& k : {Case{left, 19, 1.0f}, Case{right, 20, 4.0f}, Case{middle, -1, 0.0f}}) {
    SCOPED_TRACE(k.plate->x / 65536.0);
    // The three plates share these slots, so a timer left by the one before would look like an
    // effect of this one.
    for (int32_t slot : {18, 19, 20}) world_->effectTimers[slot] = 0;
    k.plate->Activate(1, 0, 0);
    EXPECT_EQ(EffectTimer(18), 60);
    for (int32_t slot : {19, 20}) {
      EXPECT_EQ(EffectTimer(slot), slot == k.edge_slot ? 60 : 0) << slot;  // the pool's own duration
    }
    if (k.edge_slot == -1) continue;
    const float* at = world_->effects[k.edge_slot]->position;
    EXPECT_FLOAT_EQ(at[0], k.edge_x);
    // 0x15C1 is 5569, which puts the effect about 0.085 of a unit below the floor.
    EXPECT_FLOAT_EQ(at[1], 1.0f - 0x15C1 / 65536.0f);
    EXPECT_FLOAT_EQ(at[2], -1.0f);
    EXPECT_FLOAT_EQ(world_->effects[18]->position[2], -0x20CCC / 65536.0f);
  }
}

TEST_F(TriggerSwitchTest, ADeadCharacterOnAClosingPlatePressesItAndSwitchesItOff) {
  struct Case {
    uint32_t target_word;  // 1: the plate closes its targets
    int32_t health;
    uint8_t plate_on_after;
  };
  // Only a closing plate is given up by the one who dies on it.
  const Case cases[] = {{1, 0, 0}, {1, 1, 1}, {0, 0, 1}};
  std::vector<std::pair<TriggerSwitch*, Character*>> plates;
  int32_t at = kUnit;
  for (const Case& c : cases) {
    // The plates lie side by side, one unit apart, each with its own walker on top, so a plate
    // that goes off does not disturb the next case.
    plates.emplace_back(MakeSwitch({kSwitchPlate, "", c.target_word, 1, 0, -1, ""}, at),
                        AddCharacter(5, at + kUnit / 2, kUnit + 0x4000));
    at += kUnit;
  }
  Finish(room_a_);
  for (size_t i = 0; i < plates.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "target word " << c.target_word << " health " << c.health);
    auto [plate, walker] = plates[i];
    walker->health = c.health;
    // Called directly, without a step, so the countdown is seen at its full 5 before an update has
    // taken anything from it.
    plate->Interact(walker);
    EXPECT_EQ(plate->activationCountdown, 5);
    EXPECT_EQ(plate->visible, c.plate_on_after);
    // Off, it takes no one.
    plate->activationCountdown = 0;
    walker->health = 1;
    // A living walker tries again: the plate the dead one switched off leaves the countdown at 0,
    // the other two start over at 5.
    plate->Interact(walker);
    EXPECT_EQ(plate->activationCountdown, c.plate_on_after != 0 ? 5 : 0);
  }
}

TEST_F(TriggerSwitchTest, AFallingBlockOnAClosingPlatePressesItAndSwitchesItOff) {
  TriggerSwitch* plate = MakeSwitch({kSwitchPlate, "gate", 1, 1, 0, -1, ""});
  RecordingEntity* gate = MakeTarget("gate");
  Bytes record = level_files::DrawableRecordBytes(Box("block", 2 * kUnit, kUnit), Id(object_files::kBlockModelName));
  object_files::PutSigned(record, -1);
  object_files::PutSigned(record, -1);
  object_files::Append(record, object_files::LightRecordBytes(0, 0, 0));
  auto* block = Add<FallingBlock>(kFallingBlockTypeCode, record);
  Finish(room_a_);
  // The plate closes its targets, so the gate has to be on first for the press to have something
  // to change.
  gate->SetOn(1);
  EXPECT_EQ(plate->IsClosedPlate(), 1);
  block->flags = kEntityInteractionTarget | kEntityInteractionInitiator;
  Step();
  EXPECT_EQ(gate->visible, 0);
  EXPECT_EQ(plate->visible, 0);
  // Set to 5 by the press and lowered once in the same step. It runs on although the plate itself
  // has just gone off.
  EXPECT_EQ(plate->activationCountdown, 4);
}

TEST_F(TriggerSwitchTest, TheEngagedChainFollowsLinkedSwitchesThatAreOnAndEndsOnALoop) {
  TriggerSwitch* a = MakeSwitch({kSwitchRelay, "first", 0, 1, 0, -1, "b"});
  TriggerSwitch* b = MakeSwitch({kSwitchRelay, "second", 0, 1, 0, -1, "a"});
  // All records carry the name "switch", so the two are renamed before Finish; otherwise the links
  // to a and b would find nobody.
  delete[] a->name;
  a->name = new char[2]{'a', '\0'};
  delete[] b->name;
  b->name = new char[2]{'b', '\0'};
  RecordingEntity* first = MakeTarget("first");
  RecordingEntity* second = MakeTarget("second");
  Finish(room_a_);
  first->SetOn(1);
  second->SetOn(1);
  // a's own target is as wanted, so the question passes to b, whose target is too, and then comes
  // back to a, where it must stop with 0.
  EXPECT_EQ(a->IsTargetEngaged(), 0);  // a loop of switches whose targets are all there ends
  second->SetOn(0);
  EXPECT_EQ(a->IsTargetEngaged(), 1);  // through b, which is on
  // With b off the chain is cut there, so its unset target no longer counts for a.
  b->SetOn(0);
  EXPECT_EQ(a->IsTargetEngaged(), 0);
}

TEST_F(TriggerSwitchTest, AnActivationThatComesBackToASwitchThroughItsLinksEndsThere) {
  ASSERT_TRUE(world_->LoadHints());
  // a links to itself; b and c link to each other.
  TriggerSwitch* a = MakeSwitch({kSwitchRelay, "first", 0, 1, 0, 4, "a"});
  TriggerSwitch* b = MakeSwitch({kSwitchRelay, "second", 0, 1, 0, 5, "c"});
  TriggerSwitch* c = MakeSwitch({kSwitchRelay, "third", 0, 1, 0, 6, "b"});
  for (auto [s, n] : {std::pair{a, "a"}, std::pair{b, "b"}, std::pair{c, "c"}}) {
    delete[] s->name;
    s->name = new char[2]{n[0], '\0'};
  }
  RecordingEntity* first = MakeTarget("first");
  RecordingEntity* second = MakeTarget("second");
  RecordingEntity* third = MakeTarget("third");
  Finish(room_a_);
  ASSERT_EQ(a->linkedEntity, a);
  ASSERT_EQ(b->linkedEntity, c);
  ASSERT_EQ(c->linkedEntity, b);

  // The link leads straight back to a. It must return with the target set and the hint shown once,
  // not twice.
  a->Activate(1, 0, 0);
  EXPECT_EQ(first->visible, 1);
  EXPECT_EQ(a->active, 1);
  EXPECT_EQ(display_.hints, std::vector<int32_t>{0x0104});

  display_.hints.clear();
  b->Activate(1, 0, 0);
  EXPECT_EQ(second->visible, 1);
  EXPECT_EQ(third->visible, 1);
  EXPECT_EQ(b->active, 1);
  // The hint order below tells the sequence: b goes on to c before showing its own hint, so c's
  // 0x0106 comes first.
  EXPECT_EQ(c->active, 1);
  // c passes on to b, which is still at it: c's hint, then b's, each once.
  EXPECT_EQ(display_.hints, (std::vector<int32_t>{0x0106, 0x0105}));
  // The chain is free again for the next activation.
  second->SetOn(0);
  third->SetOn(0);
  // Starts from the other end of the loop. Whatever marked b and c as busy has to be gone, or one
  // of the targets would stay off.
  c->Activate(1, 0, 0);
  EXPECT_EQ(second->visible, 1);
  EXPECT_EQ(third->visible, 1);
}

TEST_F(TriggerSwitchTest, ARestoredSwitchFindsItsTargetsAgainAndItsIndicatorIsAtItsEnd) {
  TriggerSwitch* plate = MakeSwitch({kSwitchPlate, "gate", 0, 1, 0, -1, ""});
  RecordingEntity* gate = MakeTarget("gate");
  Finish(room_a_);
  plate->Activate(1, 0, 0);
  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  plate->SaveState(saved);
  // One byte beyond the common 26 fits the active state; the targets and the indicator are worked
  // out again on loading.
  EXPECT_EQ(saved.size(), 26 + 1);
  plate->Activate(0, 0, 0);
  // Empties the target list, so the one found after the load must have been resolved from the name
  // again.
  delete[] plate->targets;
  plate->targets = nullptr;
  plate->targetCount = 0;
  // A value between the two ends, so both the 0 and the 30 expected below must have been written
  // by LoadState.
  plate->indicator = 12;
  saved.Seek(0, kSeekSet);
  plate->LoadState(saved);
  EXPECT_EQ(plate->active, 1);
  ASSERT_EQ(plate->targetCount, 1);
  EXPECT_EQ(plate->targets[0], gate);
  EXPECT_EQ(plate->indicator, 0);  // the gate is on: nothing to wait for
  gate->SetOn(0);
  saved.Seek(0, kSeekSet);
  plate->LoadState(saved);
  EXPECT_EQ(plate->indicator, 30);
}

}  // namespace
}  // namespace object_test
