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
#include "game/world/camera.h"
#include "platform/quor/kernel/kernel_control.h"
#include "tests/game/character/character_fixture.h"
#include "tests/game/character/decision_fixture.h"
#include "tests/game/services/sound_test_fixture.h"
#include "tests/support/model_files.h"
#include "tests/support/sound_files.h"

namespace action_test {

using character_test::kUnit;

using character_files::ActorAnimation;
using character_files::ActorAnimationOf;
using character_files::ActorAnimationOverrides;
using character_files::ActorModelFiles;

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
    camera_region_.reset();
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
      ModelResource* actor = AcquireModel(manager_, Id(character_files::kActorModelName), __FILE__, __LINE__, renderer_);
      EXPECT_NE(actor, nullptr);
      if (actor != nullptr) actor->Prepare(renderer_);
      sound_test::Drain(GetEngine()->sound_manager()->audio_thread());
    }
    CharacterRecord record = character_test::PlainRecord();
    record.facing = facing_word;
    std::string name = "a";
    name += std::to_string(world_->level->entityCount);
    const level_files::Record entity{name, x, y, 0, kUnit, kUnit, kUnit, ""};
    const character_files::Bytes bytes = character_files::CharacterRecordBytes(entity, Id(character_files::kActorModelName), record);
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

  // A fresh camera (no shake running) that follows `c` within a region round the floors, so `c` is in its
  // sight and the shakes of its hits reach it.
  Camera& FollowWithCamera(Character& c) {
    delete world_->camera;
    world_->camera = new Camera(world_.get());
    camera_region_ = std::make_unique<Entity>(0, world_.get());
    camera_region_->x = -20 * kUnit;
    camera_region_->y = -20 * kUnit;
    camera_region_->w = 40 * kUnit;
    camera_region_->h = 40 * kUnit;
    world_->camera->SetTarget(&c, 0);
    world_->camera->region = camera_region_.get();
    return *world_->camera;
  }
  // The shake the camera runs: sway amplitude and frequency, push amplitude and frequency, length in steps.
  static std::vector<int32_t> ShakeOf(const Camera& camera) {
    return {camera.swayAmplitude, camera.swayFrequency, camera.pushAmplitude, camera.pushFrequency,
            camera.shakeLength};
  }

  // Makes `id` current at the next update (as a handler's request does).
  static void Request(Character& c, int32_t id) { c.RequestAction(id); }
  CharacterAction& ActionOf(Character& c, int32_t id) { return *c.registry->GetAction(id); }
  int32_t AnimationIndex(Character& c, const char* name) { return c.FindAnimation(name); }

  std::unique_ptr<sound_test::Gate> gate_;
  std::unique_ptr<Entity> camera_region_;
};

}  // namespace action_test
