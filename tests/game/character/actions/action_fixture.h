#pragma once
// Characters that run the built action classes: the actor model (the runner's frames with an animation
// for every action animation of the game's data), the sample world with its sounds, and a trace of each
// step's action, flags, speed and the sounds it started. Ids whose classes are not built get placeholder
// classes, so a request for one is seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/character/actions/action_classes.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/render/model_resource.h"
#include "game/services/sound_manager.h"
#include "platform/quor/kernel/kernel_control.h"
#include "tests/game/character/character_fixture.h"
#include "tests/game/character/decision_fixture.h"
#include "tests/game/services/sound_test_fixture.h"
#include "tests/support/model_files.h"
#include "tests/support/sound_files.h"

namespace action_test {

using character_test::kUnit;

// An animation of the actor: its length in ticks (100 a second) and how far its root-motion frame moves
// along z (ahead) and up over it (the root frame's y is read negated: -y of the file is up).
struct ActorAnimation {
  const char* name;
  int ticks;
  float ahead;
  float up = 0.0f;
};

// The animations that last or move otherwise than the default (30 ticks, still).
inline const std::vector<ActorAnimation>& ActorAnimationOverrides() {
  static const std::vector<ActorAnimation> overrides = {
      {"WalkStart", 40, 0.25f}, {"WalkStartB", 40, 0.25f}, {"WalkFirstStep", 40, 0.4f},
      {"WalkFirstStepB", 40, 0.4f}, {"WalkStepA", 40, 0.4f}, {"WalkStepB", 40, 0.4f},
      {"WalkStepAGait", 40, 0.4f}, {"WalkStepBGait", 40, 0.4f}, {"RunStart", 30, 0.5f},
      {"RunStartB", 30, 0.5f}, {"Run", 60, 1.5f}, {"RunStop", 30, 0.3f},
      {"RunStopFacing", 30, 0.3f}, {"TurnStart", 20, 0.0f}, {"TurnEnd", 20, 0.0f},
      {"StandAlert", 60, 0.0f}, {"Brace", 60, 0.0f},
      {"HopLand", 40, 0.0f},
      // The running leap clears the sample level's gap of 3 units from a take-off short of its edge.
      {"RunLeapStart", 30, 1.0f}, {"RunLeapAir", 30, 3.5f},
      // The climb from the hang at a grab cell lifts the body onto the ledge and steps onto it.
      {"HangLift", 30, 0.0f, 1.58f}, {"HangLiftStand", 30, 0.3f},
      // Long enough for the engaged actions' timed steps.
      {"EngagedRunIn", 100, 0.0f}, {"HitReactionSlowed", 200, 0.0f}, {"ClosingMove", 400, 0.0f},
      // Long enough for the held pickups' releases.
      {"HoldAttachment", 300, 0.0f}, {"UseItem", 200, 0.0f}, {"UseItemRestore", 200, 0.0f},
      {"UseItemHarm", 200, 0.0f},
  };
  return overrides;
}

inline ActorAnimation ActorAnimationOf(const char* name) {
  for (const ActorAnimation& a : ActorAnimationOverrides()) {
    if (std::string(a.name) == name) return a;
  }
  return {name, 30, 0.0f};
}

// The runner model with an animation set for every own animation of the game's data that the runner
// does not already have.
inline std::string ActorModelText() {
  std::string text = character_files::kRunnerModelText;
  std::vector<std::string> done = {"Stand", "Walk", "Turn", "Hidden", "Step"};
  for (const auto& row : guest_data::kActionAnimationNames) {
    for (const char* name : row) {
      if (name == nullptr || std::find(done.begin(), done.end(), name) != done.end()) continue;
      done.emplace_back(name);
      const ActorAnimation a = ActorAnimationOf(name);
      text += "AnimationSet " + std::string(name) + " {\n Animation { { Motion } AnimationKey { 2; 2; " +
              "0;3;0.0,0.0,0.0;;, " + std::to_string(a.ticks) + ";3;0.0," + std::to_string(-a.up) + "," +
              std::to_string(a.ahead) + ";;; } }\n}\n";
    }
  }
  return text;
}

// "actor.mdl", "actor.x" and "actor.dds".
inline std::vector<std::pair<std::string, archive_builder::Bytes>> ActorModelFiles() {
  model_files::DescriptorEntry body;
  body.material_number = 1;
  body.name = "actor";
  body.textures[0] = "actor.dds";
  const std::string model = ActorModelText();
  return {{"actor.mdl", model_files::DescriptorBytes("actor.x", {body})},
          {"actor.x", archive_builder::Bytes(model.begin(), model.end())},
          {"actor.dds", model_files::OpaqueDds()}};
}

// The built classes, and placeholders where a class is not built yet.
inline ActionClassTable BuiltWithPlaceholders() {
  ActionClassTable table = BuiltInActionClasses();
  const ActionClassTable placeholders = character_test::AllPlaceholders();
  for (int id = 0; id < kActionCount; ++id) {
    if (table.classes[id] == nullptr) table.classes[id] = placeholders.classes[id];
  }
  return table;
}

// Command sets for consecutive steps: `set` held for `steps` steps.
struct Held {
  std::vector<uint32_t> set;
  int steps;
};
inline std::vector<std::vector<uint32_t>> Commands(std::initializer_list<Held> runs) {
  std::vector<std::vector<uint32_t>> out;
  for (const Held& run : runs) out.insert(out.end(), static_cast<size_t>(run.steps), run.set);
  return out;
}

// What one step leaves.
struct StepTrace {
  int32_t action;
  uint32_t flags;
  uint32_t entityFlags;
  float speed;
  int32_t x, y, facing;
  std::vector<int32_t> sounds;  // started in the step, in slot order
};

class ActionTest : public character_test::CharacterTest {
 protected:
  // On the virtual clock, long past its start.
  void SetUp() override {
    quor::kernel::UseVirtualClock(100000);
    CharacterTest::SetUp();
    GameActionClasses() = BuiltWithPlaceholders();
  }
  void TearDown() override {
    gate_.reset();
    CharacterTest::TearDown();
    quor::kernel::UseRealClock();
  }

  // The world (started on the first call, its level finished) and an actor of `kind` at (x, y) driven by
  // `commands`, one set of command numbers per step.
  Character& Actor(std::vector<std::vector<uint32_t>> commands = {}, int32_t x = 2 * kUnit, int32_t y = 0,
                   int32_t kind = 3, uint32_t facing_word = 1) {
    if (world_ == nullptr) {
      FinishLevel(StartCharacters([](archive_builder::ArchiveBuilder& b) {
        for (const auto& [name, bytes] : ActorModelFiles()) b.Add(name, bytes, archive_builder::kStored, 7);
        sound_files::AddSoundFiles(b, sound_files::SampleSoundSet(), 7);
      }));
      ModelResource* actor = AcquireModel(manager_, Id("actor.mdl"), __FILE__, __LINE__, renderer_);
      EXPECT_NE(actor, nullptr);
      if (actor != nullptr) actor->Prepare(renderer_);
      sound_test::Drain(GetEngine()->sound_manager()->audio_thread());
    }
    CharacterRecord record = character_test::PlainRecord();
    record.facing = facing_word;
    std::string name = "a";
    name += std::to_string(world_->level->entityCount);
    const level_files::Record entity{name, x, y, 0, kUnit, kUnit, kUnit, ""};
    const character_files::Bytes bytes = character_files::CharacterRecordBytes(entity, Id("actor.mdl"), record);
    auto* c = new Character(kind, world_.get());
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    EXPECT_TRUE(c->Read(stream));
    EXPECT_TRUE(world_->level->AddEntity(c));
    controllers_.push_back(std::make_unique<character_test::CommandScript>(std::move(commands)));
    c->SetTimeOrLink(controllers_.back().get());
    return *c;
  }

  // An actor that has stood for one step (with no commands) and then has `id` requested; `commands` are
  // those of the steps after.
  Character& ActorIn(int32_t id, std::vector<std::vector<uint32_t>> commands = {}, uint32_t facing_word = 1,
                     int32_t x = 2 * kUnit, int32_t kind = 3, int32_t y = 0) {
    commands.insert(commands.begin(), std::vector<uint32_t>{});
    Character& c = Actor(std::move(commands), x, y, kind, facing_word);
    c.Update();
    Request(c, id);
    return c;
  }

  // Steps the character `steps` times; the audio thread is held meanwhile, so every sound started stays
  // in its slot to be read.
  std::vector<StepTrace> Trace(Character& c, int steps) {
    SoundManager* sounds = GetEngine()->sound_manager();
    if (gate_ == nullptr) gate_ = std::make_unique<sound_test::Gate>(sounds->audio_thread());
    std::vector<StepTrace> out;
    for (int i = 0; i < steps; ++i) {
      std::vector<uint32_t> before;
      for (int32_t s = 0; s < sounds->sound_count(); ++s) before.push_back(sounds->slots()[s].generation);
      c.Update();
      StepTrace step{c.GetCurrentActionId(), c.actionFlags, c.flags, c.GetCurrentActionSpeed(), c.x, c.y, c.facing, {}};
      for (int32_t s = 0; s < sounds->sound_count(); ++s) {
        const SoundSlot& slot = sounds->slots()[s];
        if (slot.generation != before[static_cast<size_t>(s)]) step.sounds.push_back(slot.sound);
      }
      out.push_back(std::move(step));
    }
    return out;
  }
  static std::vector<int32_t> ActionsOf(const std::vector<StepTrace>& trace) {
    std::vector<int32_t> ids;
    for (const StepTrace& s : trace) ids.push_back(s.action);
    return ids;
  }
  // The actions one after the other, each once however many steps it lasted.
  static std::vector<int32_t> Sequence(const std::vector<StepTrace>& trace) {
    std::vector<int32_t> ids;
    for (const StepTrace& s : trace) {
      if (ids.empty() || ids.back() != s.action) ids.push_back(s.action);
    }
    return ids;
  }
  // The first `n` of the actions one after the other: what follows is up to the actions they hand over to.
  static std::vector<int32_t> SequenceHead(const std::vector<StepTrace>& trace, size_t n) {
    std::vector<int32_t> ids = Sequence(trace);
    if (ids.size() > n) ids.resize(n);
    return ids;
  }
  // The step indices at which `sound` started.
  static std::vector<size_t> StepsWithSound(const std::vector<StepTrace>& trace, int32_t sound) {
    std::vector<size_t> at;
    for (size_t i = 0; i < trace.size(); ++i) {
      if (std::find(trace[i].sounds.begin(), trace[i].sounds.end(), sound) != trace[i].sounds.end()) at.push_back(i);
    }
    return at;
  }

  // The map holds only these segments from now on (the sample map's floors are short for a long run).
  void Segments(const std::vector<character_test::MapSegment>& floors,
                const std::vector<character_test::MapSegment>& blocks = {}) {
    character_test::SetSegments(*world_->collisionMap, floors, blocks);
  }

  // Makes `id` current at the next update (as a handler's request does).
  static void Request(Character& c, int32_t id) { c.RequestAction(id); }
  CharacterAction& ActionOf(Character& c, int32_t id) { return *c.registry->GetAction(id); }
  int32_t AnimationIndex(Character& c, const char* name) { return c.FindAnimation(name); }

  std::unique_ptr<sound_test::Gate> gate_;
};

}  // namespace action_test
