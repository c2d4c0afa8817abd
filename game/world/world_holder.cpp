/*
 * Builds a level's world part by part, then runs, saves and loads it together with its display.
 * LevelBuildStep is called until it returns true, and the call that completes the world also makes
 * the display, so the maker must be installed before then. Each later Step updates the world first
 * and the display after it.
 */
#include "game/world/world_holder.h"

#include "game/framework/game_operator_new.h"
#include "game/world/level_construction.h"
#include "game/world/world.h"

namespace {

WorldDisplayMaker gDisplayMaker = nullptr;

}  // namespace

void SetWorldDisplayMaker(WorldDisplayMaker maker) { gDisplayMaker = maker; }

WorldHolder::WorldHolder(LevelInfo* level, ProgressData* progress, MemoryStream* saved_state) : ownsContents(true) {
  world = GameNew<World>(this, level, progress, saved_state);
}

WorldHolder::~WorldHolder() {
  if (!ownsContents) return;
  if (world != nullptr) {
    // The world goes before the display because it reaches the display through its holder, and
    // that pointer must still be valid during Destroy.
    world->Destroy();
    GameDelete(world);
    world = nullptr;
  }
  GameDelete(display);
  display = nullptr;
}

bool WorldHolder::LevelBuildStep() {
  if (world == nullptr) return false;
  // A world that is already built returns here, so further calls do not make a second display.
  if (world->IsLevelBuilt() != 0) return true;
  BuildLevelStep(world);
  if (world->IsLevelBuilt() == 0) return false;
  CreateHud();
  return true;
}

void WorldHolder::CreateHud() {
  if (world == nullptr) return;
  if (gDisplayMaker != nullptr) {
    // A second call replaces the display. The old one is freed only when the holder owns it;
    // otherwise its owner must still do that.
    if (ownsContents) GameDelete(display);
    display = gDisplayMaker(world);
  }
  world->skipDrawFrames = 1;
}

void WorldHolder::Step(Renderer* renderer) {
  if (world != nullptr) world->Update();
  if (display != nullptr) display->Update(renderer);
}

void WorldHolder::SaveState(Stream& stream) {
  if (world != nullptr) world->SaveState(stream);
}

void WorldHolder::LoadState(Stream& stream) {
  if (world != nullptr) world->LoadState(stream);
}

void WorldHolder::SetFeedbackEnabled(uint8_t on) {
  if (world != nullptr) world->SetFeedbackEnabled(on);
}
