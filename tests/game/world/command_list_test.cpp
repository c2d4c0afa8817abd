// Command lists: each command type's effect on a character, the list's clock, loops and end, its saved
// state, and malformed files.
#include "game/world/command_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/character/level_end_request.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/world/camera.h"
#include "game/world/command_list_file.h"
#include "game/world/level.h"
#include "game/world/world.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/world_files.h"

namespace {

using world_files::Command;
using world_files::S;
using world_files::W;

constexpr int32_t U = 0x10000;

// A character whose option operation (its placement at a named entity) is recorded.
class ScriptedCharacter : public Character {
 public:
  using Character::Character;
  void PlaceAtEntity(const char* entity_name, int32_t new_facing) override {
    placed.push_back(std::string(entity_name) + " " + std::to_string(new_facing));
  }
  std::vector<std::string> placed;
};

// An entity that records its fades and switches.
class FadingEntity : public Entity {
 public:
  using Entity::Entity;
  void SetFade(float factor) override { fades.push_back(factor); }
  std::vector<float> fades;
};

class Screens : public WorldDisplay {
 public:
  void ShowHint(int32_t) override {}
  void ShowScreen(int32_t file, int32_t argument) override { shown.push_back(file * 100 + argument); }
  void ClearScreens() override {}
  uint8_t IsEmpty() override { return empty; }
  void SetShowCountdown(int32_t) override {}
  std::vector<int32_t> shown;
  uint8_t empty = 1;
};

class LevelEnds : public LevelEndListener {
 public:
  void SelectArchiveFileBySetting(uint8_t mark, int32_t delay_ms, uint8_t select_next) override {
    calls.push_back(mark * 100 + delay_ms * 10 + select_next);
  }
  std::vector<int32_t> calls;
};

class CommandListTest : public world_test::WorldTest {
 protected:
  // The sample world with two effects, a flash light, the character "hero" (kind 4, in room_a) and the
  // fading entity "lamp"; `more` adds files.
  void Build(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {}) {
    StartWorld([&](archive_builder::ArchiveBuilder& b) {
      if (more) more(b);
      world_files::EffectSlot effect;
      b.Add(guest_data::kEffectPoolFileName, world_files::EffectPoolBytes({effect, effect}), archive_builder::kStored, 7);
      world_files::FlashSlot flash;
      flash.hold_ms = 1000;
      b.Add(guest_data::kFlashPoolFileName, world_files::FlashPoolBytes({flash}), archive_builder::kStored, 7);
    });
    World& world = MakeWorld();
    ASSERT_TRUE(LoadParts(world));
    holder_.display = &screens_;
    world.camera = new Camera(&world);
    world.camera->region = world.FindEntityByName("room_a");
    ASSERT_TRUE(world.LoadEffects(renderer_));
    ASSERT_TRUE(world.LoadFlashLights());
    hero_ = new ScriptedCharacter(3, &world);
    hero_->kind = 4;
    hero_->visible = 1;
    hero_->x = 2 * U;
    hero_->y = U;
    hero_->facing = 1;
    fader_ = new FadingEntity(0, &world);
    fader_->name = Copy("lamp");
    fader_->x = 3 * U;
    fader_->y = 2 * U;
    fader_->z = U;
    ASSERT_TRUE(world.level->AddEntity(hero_));
    ASSERT_TRUE(world.level->AddEntity(fader_));
    world.level->FinishLoading();
    SetLevelEndListener(&ends_);
  }
  void TearDown() override {
    SetLevelEndListener(nullptr);
    world_test::WorldTest::TearDown();
  }
  static char* Copy(const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
  }
  // A running list of the commands, as read from their file.
  static std::unique_ptr<CommandList> ListOf(const std::vector<Command>& commands) {
    const archive_builder::Bytes bytes = world_files::CommandListBytes(commands);
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    std::vector<CommandRecord> records;
    EXPECT_TRUE(ReadCommandListFile(stream, &records));
    auto list = std::make_unique<CommandList>(records);
    list->Start();
    return list;
  }
  // One step of the list as the character's controller: the list's step, then its commands.
  void Step(CommandList& list) {
    hero_->SetTimeOrLink(&list);
    hero_->LatchCommands();
  }
  static std::vector<uint8_t> SavedState(CommandList& list) {
    MemoryStream out;
    out.Open(kStreamReadWrite, 0, nullptr);
    list.SaveState(out);
    return std::vector<uint8_t>(out.buffer(), out.buffer() + out.size());
  }

  Screens screens_;
  LevelEnds ends_;
  ScriptedCharacter* hero_ = nullptr;
  FadingEntity* fader_ = nullptr;
};

TEST_F(CommandListTest, EachCommandTypeActsOnTheCharacterAndTheWorld) {
  Build();
  World& world = *world_;
  struct Case {
    const char* what;
    Command command;
    int32_t active_steps;  // updates in which the command reports itself active
  };
  const Case cases[] = {
      {"press", {0, 0, {W(5), W(50)}}, 2},
      {"press for no time", {0, 0, {W(6), W(0)}}, 0},
      {"wait", {2, 0, {W(100)}}, 5},
      {"sound", {3, 0, {W(7)}}, 0},
      {"effect at the character", {4, 0, {W(1), S(""), S("")}}, 0},
      {"flash at an entity", {5, 0, {W(0), S("lamp"), S("")}}, 0},
      {"complete", {6, 0, {}}, 0},
      {"hide", {7, 0, {W(0)}}, 0},
      {"screen", {10, 0, {W(12), W(3)}}, 2},
      {"fade the world", {12, 0, {W(50), W(40), S("")}}, 2},
      {"fade an entity back", {11, 0, {W(50), W(40), S("lamp")}}, 2},
      {"option", {13, 0, {S("hero"), S("exit"), W(0)}}, 0},
      {"switch on", {14, 0, {S("exit")}}, 0},
  };
  hero_->name = Copy("hero");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CommandList> list = ListOf({c.command, {2, -1, {W(1000)}}});
    std::vector<uint32_t> bits;
    int32_t active = 0;
    for (int step = 0; step < 6; ++step) {
      screens_.empty = step < 3 ? 0 : 1;  // the screen stays up until the third step
      Step(*list);
      bits.push_back(hero_->current());
      // The command starts in the first step and is updated from the second; the wait after it starts
      // in the step it reports finished.
      if (list->current == 0 && list->busy != 0 && step > 0) ++active;
    }
    EXPECT_EQ(active, c.active_steps);
    switch (c.command.type) {
      case 0: {
        // Pressed in the steps 1 to the hold time in steps (at least one).
        const uint32_t bit = 1u << c.command.operands[0].word;
        const int pressed = c.active_steps + 1;
        for (int step = 0; step < 6; ++step)
          EXPECT_EQ(bits[step] & bit, step >= 1 && step <= pressed ? bit : 0u) << step;
        break;
      }
      case 3:
        EXPECT_EQ(SavedState(*list)[10], 0xFF);  // the sound is used up
        break;
      case 4:
        EXPECT_EQ(world.effectTimers[1], 60);  // the world's step is not run here
        EXPECT_FLOAT_EQ(world.effects[1]->position[0], 2.0f + hero_->w / 2 / 65536.0f);
        EXPECT_FLOAT_EQ(world.effects[1]->position[2], -1.0f);
        break;
      case 5:
        EXPECT_GE(world.flashTimers[0], 0);
        EXPECT_FLOAT_EQ(world.flashes[0]->light->position.x, 3.0f);
        EXPECT_FLOAT_EQ(world.flashes[0]->light->position.z, 1.0f);
        break;
      case 6:
        // Updated again in every step in which the later wait stays active.
        EXPECT_EQ(ends_.calls, (std::vector<int32_t>(5, 101)));
        break;
      case 7:
        EXPECT_EQ(hero_->shown, 0);
        hero_->shown = 1;
        break;
      case 10:
        EXPECT_EQ(screens_.shown, (std::vector<int32_t>{1203}));
        break;
      case 12:
        EXPECT_FLOAT_EQ(world.commandValue, 0.4f);
        break;
      case 11:
        EXPECT_EQ(fader_->fades, (std::vector<float>{1.0f - 0.4f * (2 / 3.0f), 1.0f - 0.4f * (1 / 3.0f), 1.0f}));
        break;
      case 13:
        EXPECT_EQ(hero_->placed, (std::vector<std::string>{"exit -1"}));
        break;
      case 14:
        EXPECT_EQ(world.FindEntityByName("exit")->visible, 1);
        break;
      default:
        break;
    }
  }
}

TEST_F(CommandListTest, EffectsAtAMissingEntityWaitForIt) {
  Build();
  std::unique_ptr<CommandList> list = ListOf({{4, 0, {W(0), S("nobody"), S("")}}, {5, 0, {W(0), S("lamp"), S("Tip")}}});
  Step(*list);
  Step(*list);
  EXPECT_EQ(world_->effectTimers[0], -1);
  EXPECT_EQ(world_->flashTimers[0], -1);
  // Both slots stay set: the commands try again in the next step.
  const std::vector<uint8_t> state = SavedState(*list);
  EXPECT_EQ(state[10], 0);
  EXPECT_EQ(state[14], 0);
}

TEST_F(CommandListTest, CommandsStartByTheClockOrWhenNothingIsBusy) {
  Build();
  // A wait of 3 steps; a second wait with start -1 follows it; a press at step 10 whatever is busy.
  std::unique_ptr<CommandList> list =
      ListOf({{2, -1, {W(50)}}, {2, -1, {W(50)}}, {0, 167, {W(1), W(16)}}, {2, -1, {W(17)}}});
  std::vector<int32_t> current;
  for (int step = 0; step < 12; ++step) {
    Step(*list);
    current.push_back(list->current);
  }
  EXPECT_EQ(current, (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 3}));
  EXPECT_EQ(list->clock, 12);
  EXPECT_EQ(list->IsOnLastCommand(), 0);  // the last wait reports active in the step it started
  Step(*list);
  EXPECT_EQ(list->IsOnLastCommand(), 1);
}

TEST_F(CommandListTest, ALoopRunsItsSectionAgainFromTheLoadedStateAndStopsAtIndexZeroWithoutAMarker) {
  Build();
  // Press bit 2 once, then the section [marker, press bit 3 for two steps], looped twice more.
  std::unique_ptr<CommandList> list = ListOf({{0, -1, {W(2), W(0)}}, {8, -1, {}}, {0, -1, {W(3), W(34)}},
                                              {9, -1, {W(2)}}, {2, -1, {W(17)}}});
  int presses3 = 0, presses2 = 0;
  for (int step = 0; step < 40 && list->IsOnLastCommand() == 0; ++step) {
    Step(*list);
    presses2 += hero_->IsCommandActive(2) ? 1 : 0;
    presses3 += hero_->IsCommandActive(3) ? 1 : 0;
  }
  EXPECT_EQ(presses2, 1);
  EXPECT_EQ(presses3, 3 * 2);
  // Without a marker the rewind stops at the first command, which is not run again.
  std::unique_ptr<CommandList> plain = ListOf({{0, -1, {W(2), W(0)}}, {0, -1, {W(3), W(0)}}, {9, -1, {W(1)}}});
  presses2 = presses3 = 0;
  for (int step = 0; step < 20 && plain->IsOnLastCommand() == 0; ++step) {
    Step(*plain);
    presses2 += hero_->IsCommandActive(2) ? 1 : 0;
    presses3 += hero_->IsCommandActive(3) ? 1 : 0;
  }
  EXPECT_EQ(presses2, 1);
  EXPECT_EQ(presses3, 2);
}

TEST_F(CommandListTest, AStoppedListAndACharacterOutOfPlayDoNotAdvance) {
  Build();
  std::unique_ptr<CommandList> list = ListOf({{2, -1, {W(1000)}}});
  list->running = 0;
  Step(*list);
  hero_->visible = 0;
  list->running = 1;
  Step(*list);
  hero_->visible = 1;
  hero_->health = 0;
  Step(*list);
  EXPECT_EQ(list->clock, 0);
  EXPECT_EQ(list->current, -1);
  hero_->health = 1;
  Step(*list);
  EXPECT_EQ(list->clock, 1);
}

TEST_F(CommandListTest, TheSavedStateRestoresClockPositionAndEveryCommand) {
  Build();
  const std::vector<Command> commands = {{0, -1, {W(4), W(100)}}, {2, -1, {W(100)}}, {14, -1, {S("exit")}}};
  std::unique_ptr<CommandList> list = ListOf(commands);
  for (int step = 0; step < 8; ++step) Step(*list);
  const std::vector<uint8_t> saved = SavedState(*list);
  for (int step = 0; step < 10; ++step) Step(*list);
  EXPECT_NE(SavedState(*list), saved);
  MemoryStream in(kStreamRead, static_cast<int>(saved.size()), saved.data());
  list->LoadState(in);
  EXPECT_EQ(SavedState(*list), saved);
  EXPECT_EQ(list->clock, 8);
  // The switch (done after step 14) is done again in the restored run; a state saved after it keeps it
  // done: "exit" switched off again stays off.
  Entity* exit = world_->FindEntityByName("exit");
  for (int step = 0; step < 10; ++step) Step(*list);
  ASSERT_EQ(exit->visible, 1);
  const std::vector<uint8_t> done = SavedState(*list);
  exit->SetOn(0);
  MemoryStream later(kStreamRead, static_cast<int>(done.size()), done.data());
  list->LoadState(later);
  EXPECT_EQ(SavedState(*list), done);
  for (int step = 0; step < 3; ++step) Step(*list);
  EXPECT_EQ(exit->visible, 0);
  // A state whose position lies beyond the list is held to its last command.
  std::vector<uint8_t> wrong = saved;
  wrong[0] = 9;
  MemoryStream bad(kStreamRead, static_cast<int>(wrong.size()), wrong.data());
  list->LoadState(bad);
  EXPECT_EQ(list->current, 2);
}

TEST_F(CommandListTest, TheCharactersListEndsWithNothingPointingAtIt) {
  Build([](archive_builder::ArchiveBuilder& b) {
    b.Add("script.cmd", world_files::CommandListBytes({{2, -1, {W(34)}}}), archive_builder::kStored, 7);
  });
  ScriptedCharacter hero(3, world_.get());
  hero.visible = 1;
  hero.CreateCommandList(Id("script.cmd"));
  ASSERT_NE(hero.commandList, nullptr);
  EXPECT_EQ(hero.link(), hero.commandList);
  EXPECT_EQ(hero.commandList->running, 1);
  // Started in the first step, the two-step wait reports finished in the third.
  for (int step = 0; step < 2; ++step) {
    hero.LatchCommands();
    EXPECT_EQ(hero.IsCommandListDone(), 0);
  }
  hero.LatchCommands();
  EXPECT_EQ(hero.IsCommandListDone(), 1);
  hero.DestroyCommandList();
  EXPECT_EQ(hero.commandList, nullptr);
  EXPECT_EQ(hero.link(), nullptr);
  hero.LatchCommands();  // nothing is left to call
}

TEST_F(CommandListTest, MalformedFilesAreDataFaultsNamingTheFile) {
  archive_builder::Bytes cut = world_files::CommandListBytes({{13, -1, {S("hero"), S("exit"), W(1)}}});
  cut.resize(cut.size() - 6);
  struct Case {
    const char* what;
    archive_builder::Bytes bytes;
    const char* fault;
    size_t whole;
  };
  const Case cases[] = {
      {"a type above 14", world_files::CommandListBytes({{2, -1, {W(1)}}, {15, -1, {}}}), "command 1 has type 15", 1},
      {"more commands than bytes", world_files::CommandListBytes({{6, -1, {}}}, 2), "2 commands do not fit", 0},
      {"a string cut short", cut, "runs past the end", 0},
      {"no count", {3, 0}, "ends inside a number", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Build([&](archive_builder::ArchiveBuilder& b) { b.Add("bad.cmd", c.bytes, archive_builder::kStored, 7); });
    CommandList list(Id("bad.cmd"));
    ExpectFault("bad.cmd", c.fault);
    EXPECT_EQ(list.commandCount, static_cast<int32_t>(c.whole));
  }
}

}  // namespace
