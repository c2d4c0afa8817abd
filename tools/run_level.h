#pragma once
// One level of a game folder built and stepped headless, as the level state does it: the engine started on
// the folder, the world made from the level's description and built by the level construction, then fixed
// steps with the player's buttons held as an input script says. What a run prints (a line per step or per
// second, and the hash of the world's snapshot) depends only on the folder, the level, the input and the
// seed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/character/level_end_request.h"
#include "tools/run_level_input.h"

class Application;
class Character;
class LevelInfo;
class World;
struct WorldHolder;
class WorldDisplay;

class RunLevel : public LevelEndListener {
 public:
  RunLevel();
  ~RunLevel() override;
  RunLevel(const RunLevel&) = delete;
  RunLevel& operator=(const RunLevel&) = delete;

  // Starts the engine on the game folder, on the kernel's virtual clock. False (see error()) when the
  // folder or one of the files the engine reads at start is missing or damaged.
  bool Start(const std::string& game_dir);
  // The level descriptions of the folder (its ".lvl" files, in file order): --level N is the Nth, from 0.
  std::vector<std::string> LevelNames() const;
  // Builds the world of level `level` whole, after seeding the game's rand. False (see error()) when there
  // is no such level or one of its files is damaged.
  bool Build(int level, uint32_t seed);
  // The pad button each command of the input presses, from the level's binding file. False (see error())
  // for a command no button gives.
  bool Bind(const std::vector<HeldCommands>& input);
  // One fixed step with these commands held, and the frame after it prepared; drawn and presented as the
  // level state presents it when drawing is on, so that what the device records ends with each step.
  void Step(const std::vector<uint32_t>& commands);
  // Off at first: a run prints the same either way, and draws only when something is to look at its frames.
  void set_drawing(bool on) { drawing_ = on; }
  // One world step alone, nothing held or drawn: what the benchmark times.
  void StepWorld();

  // "step S player X Y action ID NAME opponent ID entities N" (positions in units, four decimals).
  std::string TraceLine() const;
  // FNV-1a (64 bits) of the world's snapshot records, as 16 hex digits.
  std::string StateHash() const;

  World* world() const { return world_.get(); }
  // The character the player faces: its opponent when it has one, else the first character of the other
  // side that an AI controls.
  Character* Opponent() const;
  // The step in which a character completed the level (the level's end was asked for), or 0.
  int64_t completedStep() const { return completed_step_; }
  // The step in which the player was defeated (the level is lost: the level state ends it), or 0.
  int64_t defeatedStep() const { return defeated_step_; }
  // "completed at step S" or "defeated at step S", whichever came first; "" while the level goes on.
  std::string EndLine() const;
  const std::string& error() const { return error_; }
  // True (see error()) once a data fault was reported: a game file the run read is damaged or missing.
  bool Faulted();

 private:
  // A completed level is only noted: the run goes on to its last step, as the level state's end delay would.
  void SelectArchiveFileBySetting(uint8_t mark, int32_t delay_ms, uint8_t select_next) override;

  std::unique_ptr<Application> application_;
  std::unique_ptr<WorldHolder> holder_;
  std::unique_ptr<WorldDisplay> display_;
  std::unique_ptr<LevelInfo> info_;
  std::unique_ptr<World> world_;
  std::vector<int> codes_[32];  // the buttons of each command
  int64_t step_ = 0;
  int64_t completed_step_ = 0;
  int64_t defeated_step_ = 0;
  bool drawing_ = false;
  std::string error_;
};
