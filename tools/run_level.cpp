#include "tools/run_level.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/data_fault_control.h"
#include "game/data/input_binding.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "game/framework/input_event_set.h"
#include "game/render/renderer.h"
#include "game/world/level.h"
#include "game/world/level_construction.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/log.h"
#include "platform/quor/title_state.h"
#include "tests/support/game_folder.h"

namespace {

// A data fault is recorded and reported by the runner instead of ending the title.
void KeepFault() {}

// The world's display: nothing is shown headless.
class SilentDisplay : public WorldDisplay {
 public:
  void ShowHint(int32_t) override {}
  void ShowScreen(int32_t, int32_t) override {}
  void ClearScreens() override {}
  uint8_t IsEmpty() override { return 1; }
  void SetShowCountdown(int32_t) override {}
};

// Units with four decimals, from the 16.16 value, in integers so every build prints the same.
std::string Units(int32_t fixed) {
  const int64_t v = fixed;
  const int64_t magnitude = v < 0 ? -v : v;
  const int64_t whole = magnitude >> 16;
  const int64_t fraction = ((magnitude & 0xFFFF) * 10000) >> 16;
  char text[32];
  std::snprintf(text, sizeof text, "%s%" PRId64 ".%04" PRId64, v < 0 ? "-" : "", whole, fraction);
  return text;
}

}  // namespace

RunLevel::RunLevel() = default;

RunLevel::~RunLevel() {
  if (GetLevelEndListener() == this) SetLevelEndListener(nullptr);
  world_.reset();
  info_.reset();
  holder_.reset();
  application_.reset();
  data_fault_control::SetQuitHandler(nullptr);
  quor::app::ResetTitleState();
}

void RunLevel::SelectArchiveFileBySetting(uint8_t /*mark*/, int32_t /*delay_ms*/, uint8_t /*select_next*/) {
  if (completed_step_ == 0) completed_step_ = step_;
}

std::string RunLevel::EndLine() const {
  if (completed_step_ != 0 && (defeated_step_ == 0 || completed_step_ <= defeated_step_))
    return "completed at step " + std::to_string(completed_step_);
  if (defeated_step_ != 0) return "defeated at step " + std::to_string(defeated_step_);
  return std::string();
}

bool RunLevel::Faulted() {
  if (data_fault_control::FaultCount() == 0) return false;
  // The first fault names the damaged file; those after it follow from it (a cut index, then every file
  // that is not found).
  error_ = data_fault_control::FirstFault();
  return true;
}

bool RunLevel::Start(const std::string& game_dir) {
  std::error_code ignored;
  if (!std::filesystem::is_directory(game_dir, ignored)) {
    error_ = game_dir + ": no such folder";
    return false;
  }
  // What the engine logs at start is for the host's log; a run prints only its own lines and errors.
  for (const char* category : {"game", "core", "kernel", "gfx", "gfxutil", "audio", "online", "ui"})
    quor::log::Category(category).SetMaxLevel(quor::log::kError);
  data_fault_control::ResetFaults();
  data_fault_control::SetQuitHandler(&KeepFault);
  // Nothing in a run reads the wall clock: the kernel's clock moves one step's time per step.
  quor::kernel::UseVirtualClock(0);
  test_support::UseGameFolder(game_dir);
  application_ = std::make_unique<Application>();
  if (!application_->Init() || GetEngineOrNull() == nullptr) {
    error_ = game_dir + ": the engine did not start";
    return false;
  }
  return !Faulted();
}

std::vector<std::string> RunLevel::LevelNames() const {
  std::vector<std::string> names;
  const ArchiveManager* archives = GetArchiveManager();
  if (archives == nullptr) return names;
  for (uint32_t id = 0; id < archives->GetFileCount(); ++id) {
    const std::string name = archives->GetFileName(static_cast<int>(id));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lvl") == 0) names.push_back(name);
  }
  return names;
}

bool RunLevel::Build(int level, uint32_t seed) {
  const std::vector<std::string> levels = LevelNames();
  if (level < 0 || static_cast<size_t>(level) >= levels.size()) {
    error_ = "the game folder has no level " + std::to_string(level) + " (" + std::to_string(levels.size()) +
             " level description" + (levels.size() == 1 ? "" : "s") + ")";
    return false;
  }
  // A world built before goes first: one world at a time, as a level state holds it.
  world_.reset();
  holder_.reset();
  display_.reset();
  info_.reset();
  step_ = 0;
  completed_step_ = 0;
  defeated_step_ = 0;
  SetLevelEndListener(this);  // a character completing the level tells the run, as it tells the level state
  SeedGameRand(seed);
  info_ = std::make_unique<LevelInfo>(GetArchiveManager()->FindFile(levels[static_cast<size_t>(level)].c_str()));
  if (Faulted()) return false;
  display_ = std::make_unique<SilentDisplay>();
  holder_ = std::make_unique<WorldHolder>();
  holder_->display = display_.get();
  world_ = std::make_unique<World>(holder_.get(), info_.get(), nullptr, nullptr);
  holder_->world = world_.get();
  if (Faulted()) return false;
  // The virtual clock stands still while building, so one call builds it all; more are harmless.
  for (int calls = 0; calls < 1000 && world_->IsLevelBuilt() == 0 && !IsLevelBuildFailed(world_.get()); ++calls)
    BuildLevelStep(world_.get());
  if (Faulted()) return false;
  if (world_->IsLevelBuilt() == 0) {
    error_ = levels[static_cast<size_t>(level)] + ": the level was not built";
    return false;
  }
  return true;
}

bool RunLevel::Bind(const std::vector<HeldCommands>& input) {
  for (auto& codes : codes_) codes.clear();
  const InputBinding* binding = world_ != nullptr ? world_->inputBinding : nullptr;
  if (binding != nullptr) {
    for (int code = 0; code < kBindingCodeCount; ++code) {
      if (binding->enabled[code] == 0) continue;
      for (uint8_t command : binding->bindings[code])
        if (command < kBindingCommandCount) codes_[command].push_back(code);
    }
  }
  for (const HeldCommands& held : input) {
    for (uint32_t command : held.commands) {
      if (codes_[command].empty()) {
        error_ = "input line " + std::to_string(held.line) + ": no button of the level's binding file \"" +
                 guest_data::kBindingFileName + "\" gives command " + std::to_string(command);
        return false;
      }
    }
  }
  return true;
}

void RunLevel::Step(const std::vector<uint32_t>& commands) {
  InputEventSet& input = GetEngine()->input_events();
  bool held[kBindingCodeCount] = {};
  for (uint32_t command : commands) {
    if (command < kBindingCommandCount && !codes_[command].empty()) held[codes_[command].front()] = true;
  }
  for (int code = 0; code < kBindingCodeCount; ++code) {
    if (held[code] != input.IsHeld(code)) {
      if (held[code]) {
        input.Press(code);
      } else {
        input.Release(code);
      }
    }
  }
  StepWorld();
  Renderer* renderer = GetEngine()->renderer();
  world_->Render(renderer);
  if (!drawing_ || renderer == nullptr) return;
  world_->Draw(renderer);
  renderer->Present();
}

void RunLevel::StepWorld() {
  // 1/60 s a step: the clock reads step x 1000 / 60 ms after the step.
  ++step_;
  quor::kernel::AdvanceVirtualClock(static_cast<uint32_t>(step_ * 1000 / 60 - (step_ - 1) * 1000 / 60));
  GetEngine()->input_events().BeginStep();
  world_->Update();
  // The player's defeat arms its timed sound: from then on the level state ends the level, lost.
  const Character* player = world_->player;
  if (defeated_step_ == 0 && player != nullptr && player->GetTimedSoundStart() != -1) defeated_step_ = step_;
}

Character* RunLevel::Opponent() const {
  const Character* player = world_->player;
  if (player != nullptr && player->opponent != nullptr) return player->opponent;
  const Level* level = world_->level;
  for (int32_t i = 0; level != nullptr && i < level->entityCount; ++i) {
    Entity* e = level->entities[i];
    if (e == nullptr || e->typeCode != kCharacterTypeCode || e == player) continue;
    auto* c = dynamic_cast<Character*>(e);
    if (c != nullptr && c->HasSideIndex() != 0 && c->side != 0 && (player == nullptr || c->side != player->side))
      return c;
  }
  return nullptr;
}

std::string RunLevel::TraceLine() const {
  std::string line = "step " + std::to_string(step_);
  const Character* player = world_->player;
  if (player != nullptr) {
    const int32_t id = player->GetCurrentActionId();
    const char* name = id >= 0 && id < 191 ? guest_data::kActionNames[id] : nullptr;
    line += " player " + Units(player->x) + " " + Units(player->y) + " action " + std::to_string(id) + " " +
            (name != nullptr ? name : "-");
  } else {
    line += " player - - action - -";
  }
  const Character* opponent = Opponent();
  line += " opponent " + (opponent != nullptr ? std::to_string(opponent->GetCurrentActionId()) : std::string("-"));
  int32_t in_play = 0;
  const Level* level = world_->level;
  for (int32_t i = 0; level != nullptr && i < level->entityCount; ++i)
    if (level->entities[i] != nullptr && level->entities[i]->visible != 0) ++in_play;
  line += " entities " + std::to_string(in_play);
  return line;
}

std::string RunLevel::StateHash() const {
  MemoryStream out;
  out.Open(kStreamReadWrite, 0, nullptr);
  out.Reserve(1024);
  world_->SaveState(out);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int i = 0; i < out.size(); ++i) {
    hash ^= out.buffer()[i];
    hash *= 0x100000001b3ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}
