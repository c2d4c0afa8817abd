#pragma once
// The sample world with level objects added: the engine started over the sample world's files, the
// sample sounds and the objects' models on the virtual clock; the sample regions ("room_a" [0, 5) and
// "room_b" [8, 16), both [0, 5) high) and markers (and, when asked, the sample game's objects) are loaded,
// then the objects read from their records, and the level's passes stepped as the world steps them. Sounds are read back as the sound numbers the
// audio stand-in was asked to play.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <vector>

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/character/character_action.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/services/sound_manager.h"
#include "game/world/camera.h"
#include "game/world/collision_map.h"
#include "game/world/entity_types.h"
#include "game/world/level.h"
#include "game/world/world.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/sdk/audio/audio_control.h"
#include "tests/game/services/sound_test_fixture.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/level_files.h"
#include "tests/support/object_files.h"
#include "tests/support/sound_files.h"
#include "tests/support/world_files.h"

namespace object_test {

using archive_builder::Bytes;
using level_files::Record;

inline constexpr int32_t kUnit = 0x10000;
// The pools' sizes: every slot the objects start is one of them.
inline constexpr int32_t kTestEffectSlots = 40;
inline constexpr int32_t kTestFlashSlots = 12;

// An action of the id and nothing else, so that a test character can be put in any action.
// The table of actions that only have their ids, so that a test character can be put in any action
// (made once, in object_world.cpp: its classes are many and every test file includes this header).
const ActionClassTable& FixedActionTable();

class ObjectWorldTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    quor::kernel::UseVirtualClock(1000);
    const bool objects = WithSampleObjects();
    Start([this, objects](archive_builder::ArchiveBuilder& b) {
      level_files::AddSampleWorld(b, 7, objects);
      sound_files::AddSoundFiles(b, sound_files::SampleSoundSet(), 7);
      if (!objects) object_files::AddObjectFiles(b, 7);
      b.Add(guest_data::kEffectPoolFileName,
            world_files::EffectPoolBytes(std::vector<world_files::EffectSlot>(kTestEffectSlots)),
            archive_builder::kStored, 7);
      b.Add(guest_data::kFlashPoolFileName,
            world_files::FlashPoolBytes(std::vector<world_files::FlashSlot>(kTestFlashSlots)), archive_builder::kStored,
            7);
      AddFiles(b);
    });
    sound_ = GetEngine()->sound_manager();
    ASSERT_NE(sound_, nullptr);
    sound_test::Drain(sound_->audio_thread());
    MakeWorld();
    world_->level = new Level(world_.get());
    world_->camera = new Camera(world_.get());
    for (int32_t p = 0; p < world_->levelInfo->partCount; ++p) {
      const int32_t file = world_->levelInfo->partFileIds[p];
      const int32_t count = static_cast<int32_t>(ReadFirstU32OfFile(file));
      for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(LoadLevelEntities(world_->level, file, i));
    }
    ASSERT_TRUE(world_->LoadEffects(renderer_));
    ASSERT_TRUE(world_->LoadFlashLights());
    room_a_ = world_->FindEntityByName("room_a");
    room_b_ = world_->FindEntityByName("room_b");
    ASSERT_NE(room_a_, nullptr);
    ASSERT_NE(room_b_, nullptr);
  }
  void TearDown() override {
    WorldTest::TearDown();
    sdk::audio::control::Reset();
    quor::kernel::UseRealClock();
  }

  // The sample game's level, with its part of objects, in place of the bare sample world.
  virtual bool WithSampleObjects() const { return false; }
  // Files of a test's own, added to the archives after the sample world's.
  virtual void AddFiles(archive_builder::ArchiveBuilder&) const {}

  Level& level() { return *world_->level; }
  CollisionMap& map() { return *world_->collisionMap; }

  // An entity of the type's class read from the record and added to the level; null (with a test
  // failure) when it is refused.
  Entity* AddObject(int32_t type_code, const Bytes& record) {
    EntityFactory factory = FindEntityType(type_code);
    EXPECT_NE(factory, nullptr) << type_code;
    if (factory == nullptr) return nullptr;
    Entity* entity = factory(type_code, world_.get());
    MemoryStream stream(kStreamRead, static_cast<int>(record.size()), record.data());
    if (!entity->Read(stream) || !level().AddEntity(entity)) {
      ADD_FAILURE() << "type " << type_code << " refused its record";
      entity->Destroy(1);
      return nullptr;
    }
    EXPECT_EQ(stream.Tell(), static_cast<int>(record.size())) << "type " << type_code << " left bytes unread";
    return entity;
  }
  template <class T>
  T* Add(int32_t type_code, const Bytes& record) {
    return dynamic_cast<T*>(AddObject(type_code, record));
  }
  // Ends the loading as the level construction does (type lists, level indices, links, the collision
  // map's indices); the camera stands in `camera_region`.
  void Finish(Entity* camera_region) {
    level().FinishLoading();
    map().BuildIndices();
    world_->camera->region = camera_region;
  }

  // A character of the kind at (x, y) whose action can be set (SetAction), with a body box 0.5 wide and
  // 1.75 tall and a feet box 0.25 wide, on its feet (action flag 0x1), facing right, in the level.
  Character* AddCharacter(int32_t kind, int32_t px, int32_t py, const char* name = "walker") {
    auto* c = new Character(kCharacterTypeCode, world_.get());
    c->name = new char[std::strlen(name) + 1];
    std::strcpy(c->name, name);
    c->kind = kind;
    c->x = px;
    c->y = py;
    c->facing = 1;
    c->maxHealth = c->health = 3;
    c->bodyBoxLeft = -0x4000;
    c->bodyBoxRight = 0x4000;
    c->bodyBoxTop = 0x1C000;
    c->feetBoxLeft = -0x2000;
    c->feetBoxRight = 0x2000;
    c->feetBoxTop = 0x1000;
    c->actionFlags = 0x1;
    c->registry = new ActionRegistry(c, FixedActionTable());
    EXPECT_TRUE(level().AddEntity(c));
    return c;
  }
  static void SetAction(Character* c, int id) { c->registry->SwitchStateNow(id); }

  // The level's passes of one world step: interactions, then the updates of every entity but the
  // characters, which the tests place by hand.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      level().InteractEntities();
      for (int32_t k = 0; k < level().entityCount; ++k) {
        Entity* e = level().entities[k];
        if (e->typeCode == kCharacterTypeCode) continue;
        if ((e->flags & kEntityNearCameraOnly) == 0 || e->IsInCameraRegion()) e->Update();
      }
      ++world_->stepCount;
    }
  }
  // The step countdown of the effect slot (0 when idle).
  int32_t EffectTimer(int32_t slot) const { return world_->effectTimers[slot]; }
  int32_t FlashTimer(int32_t slot) const { return world_->flashTimers[slot]; }
  void Draw() { level().DrawEntities(GetEngine()->renderer()); }

  // The sound numbers started (their cues prepared) since the last call, in order.
  std::vector<int32_t> Sounds() {
    sound_test::Drain(sound_->audio_thread());
    std::vector<int32_t> numbers;
    for (const auto& cue : sdk::audio::control::Cues()) {
      if (cue.id < next_cue_) continue;
      next_cue_ = cue.id + 1;
      int n = -1;
      if (std::sscanf(cue.name.c_str(), "sound_%d", &n) == 1) numbers.push_back(n);
    }
    return numbers;
  }
  bool Played(int32_t sound) {
    const std::vector<int32_t> s = Sounds();
    return std::find(s.begin(), s.end(), sound) != s.end();
  }

  SoundManager* sound_ = nullptr;
  Entity* room_a_ = nullptr;
  Entity* room_b_ = nullptr;
  int next_cue_ = 0;
};

// The common record of an object with its box's corner and size (16.16 with the sample scales).
inline Record Box(const char* name, int32_t x, int32_t y, int32_t w = kUnit, int32_t h = kUnit) {
  return {name, x, y, 0, w, h, 0, "", -1};
}

}  // namespace object_test
