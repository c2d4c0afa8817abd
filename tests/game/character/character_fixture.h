#pragma once
// Characters in a world over the sample world's files and the runner model, with placeholder action
// classes whose set-ups and method bodies each test scripts, a controller that plays a list of command
// sets, and a record of every step.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/character/action_registry.h"
#include "game/character/actions/action_classes.h"
#include "game/character/character.h"
#include "game/character/character_action.h"
#include "game/data/memory_stream.h"
#include "game/render/model_resource.h"
#include "game/world/collision_map.h"
#include "game/world/level.h"
#include "tests/game/data/scripted_controller.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/character_files.h"

namespace character_test {

inline constexpr int32_t kUnit = 0x10000;

// What a placeholder action of an id does: its set-up and the parts around the base Enter, Update, Exit.
struct ActionScript {
  std::function<void(CharacterAction&)> setup;
  std::function<void(CharacterAction&)> after_enter;
  std::function<void(CharacterAction&)> after_update;
  std::function<void(CharacterAction&)> before_exit;
};

class PlaceholderAction : public CharacterAction {
 public:
  PlaceholderAction(ActionRegistry* registry, Character* character, int id, const ActionScript* script)
      : CharacterAction(registry, character), id_(id), script_(script) {}
  int GetId() const override { return id_; }
  const char* GetName() const override { return "Placeholder"; }
  void Init() override {
    if (script_->setup) script_->setup(*this);
  }
  void Enter() override {
    CharacterAction::Enter();
    if (script_->after_enter) script_->after_enter(*this);
  }
  void Update() override {
    CharacterAction::Update();
    if (script_->after_update) script_->after_update(*this);
  }
  void Exit() override {
    if (script_->before_exit) script_->before_exit(*this);
    CharacterAction::Exit();
  }
  // For scripts that send the registry elsewhere.
  void Redirect(int id) { ReplacePendingAction(id); }

 private:
  int id_;
  const ActionScript* script_;
};

// The scripts of the placeholder classes, by id; every id has a class.
inline std::array<ActionScript, kActionCount>& Scripts() {
  static std::array<ActionScript, kActionCount> scripts;
  return scripts;
}

template <int Id>
std::unique_ptr<CharacterAction> MakePlaceholder(ActionRegistry* registry, Character* character) {
  return std::make_unique<PlaceholderAction>(registry, character, Id, &Scripts()[Id]);
}

template <int... Ids>
ActionClassTable PlaceholderTable(std::integer_sequence<int, Ids...>) {
  ActionClassTable table;
  ((table.classes[Ids] = &MakePlaceholder<Ids>), ...);
  return table;
}

inline ActionClassTable AllPlaceholders() { return PlaceholderTable(std::make_integer_sequence<int, kActionCount>{}); }

// Sets the listed commands on each step; after the last set, none.
using CommandScript = ScriptedController;

// What one step leaves.
struct StepRecord {
  int32_t action;
  uint32_t flags;
  float speed;
  int32_t x, y, drawX, drawY;
  int32_t facing;
  bool operator==(const StepRecord&) const = default;
};

inline StepRecord Record(const Character& c) {
  return {c.GetCurrentActionId(), c.actionFlags, c.GetCurrentActionSpeed(), c.x, c.y, c.drawX, c.drawY, c.facing};
}

inline CharacterRecord PlainRecord() {
  CharacterRecord r;
  r.facing = 1;
  r.health = 3;
  r.side = -1;  // no side index: no AI controller
  r.visibility = 1;
  return r;
}

class CharacterTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    for (ActionScript& s : Scripts()) s = {};
    GameActionClasses() = AllPlaceholders();
  }
  void TearDown() override {
    GameActionClasses() = BuiltInActionClasses();
    for (ActionScript& s : Scripts()) s = {};
    world_test::WorldTest::TearDown();
  }

  // The engine over the sample world, the runner model and `more` (which may use runner_id_); a world over
  // the sample description with its regions loaded.
  World& StartCharacters(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {}) {
    StartWorld([&](archive_builder::ArchiveBuilder& b) {
      for (const auto& [name, bytes] : character_files::RunnerModelFiles()) {
        const int id = b.Add(name, bytes, archive_builder::kStored, 7);
        if (name == character_files::kRunnerModelName) runner_id_ = id;
      }
      if (more) more(b);
    });
    // The background loader's hand-over: the model reaches the main device before instances are made.
    ModelResource* runner = AcquireModel(manager_, runner_id_, __FILE__, __LINE__, renderer_);
    EXPECT_NE(runner, nullptr);
    if (runner != nullptr) runner->Prepare(renderer_);
    return LoadWorld();
  }
  // A new world over the sample description (the last one destroyed) with its parts and `more_parts`
  // loaded; the level is not finished.
  World& LoadWorld(const std::vector<int32_t>& more_parts = {}) {
    world_.reset();
    info_.reset();
    World& world = MakeWorld();
    world.level = new Level(&world);
    std::vector<int32_t> parts(world.levelInfo->partFileIds, world.levelInfo->partFileIds + world.levelInfo->partCount);
    parts.insert(parts.end(), more_parts.begin(), more_parts.end());
    for (int32_t file : parts) {
      const auto count = static_cast<int32_t>(ReadFirstU32OfFile(file));
      for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(LoadLevelEntities(world.level, file, i));
    }
    return world;
  }
  // Ends the level's loading: type lists, indices, links and regions; the map's indices.
  void FinishLevel(World& world) {
    world.level->FinishLoading();
    world.collisionMap->BuildIndices();
  }

  // A character of the kind read from the record bytes, added to the level.
  Character* AddCharacter(World& world, int32_t kind, const CharacterRecord& record, const level_files::Record& entity) {
    const character_files::Bytes bytes = character_files::CharacterRecordBytes(entity, Id(character_files::kRunnerModelName), record);
    auto* c = new Character(kind, &world);
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    EXPECT_TRUE(c->Read(stream));
    EXPECT_TRUE(world.level->AddEntity(c));
    return c;
  }
  Character* AddCharacterAt(World& world, int32_t x, int32_t y, const CharacterRecord& record = PlainRecord(),
                            int32_t kind = 3) {
    std::string name = "c";
    name += std::to_string(world.level->entityCount);
    return AddCharacter(world, kind, record, {name, x, y, 0, kUnit, kUnit, kUnit, ""});
  }
  // A plain character of kind 3 at (x, y) on the sample floor, driven by `commands`; the world is started
  // and its level finished on the first call.
  Character& Fresh(std::vector<std::vector<uint32_t>> commands = {}, int32_t x = 2 * kUnit, int32_t y = 0,
                   const CharacterRecord& record = PlainRecord(), int32_t kind = 3) {
    if (world_ == nullptr) {
      FinishLevel(StartCharacters());
    }
    Character* c = AddCharacterAt(*world_, x, y, record, kind);
    controllers_.push_back(std::make_unique<CommandScript>(std::move(commands)));
    c->SetTimeOrLink(controllers_.back().get());
    return *c;
  }
  std::vector<StepRecord> Run(Character& c, int steps) {
    std::vector<StepRecord> out;
    for (int i = 0; i < steps; ++i) {
      c.Update();
      out.push_back(Record(c));
    }
    return out;
  }
  std::vector<int32_t> Actions(Character& c, int steps) {
    std::vector<int32_t> out;
    for (int i = 0; i < steps; ++i) {
      c.Update();
      out.push_back(c.GetCurrentActionId());
    }
    return out;
  }

  std::vector<std::unique_ptr<CommandScript>> controllers_;
  int32_t runner_id_ = -1;  // the runner model's file id, known once StartCharacters has added it
};

}  // namespace character_test
