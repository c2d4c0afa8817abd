// A level's part files through the level build: every input is cut into part files (at each "%%PART%%"),
// which become the files of an archive the build counts and then reads object by object, the level
// objects with their own classes. The build's last step (player, camera, scene, regions, pools) needs the
// engine, which this target does not make: the build is stepped one step a call and stops before it,
// and the target then resolves the links and runs the level's passes as that step would. The seeds beside
// this file are parts whose count the build must refuse: one with its count's top bit set, one shorter than
// its count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/world_fuzz_stubs.h"
#include "game/data/archive_manager.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/frame_tree.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/world/entity.h"
#include "game/world/level.h"
#include "game/world/level_construction.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "platform/quor/log.h"
#include "tests/support/archive_builder.h"

namespace {

constexpr char kPartMark[] = "%%PART%%";
constexpr size_t kPartMarkSize = sizeof kPartMark - 1;

std::vector<archive_builder::Bytes> CutParts(const uint8_t* data, size_t size) {
  std::vector<archive_builder::Bytes> parts(1);
  for (size_t i = 0; i < size;) {
    if (size - i >= kPartMarkSize && std::memcmp(data + i, kPartMark, kPartMarkSize) == 0) {
      if (parts.size() == kWorldPartCapacity) break;
      parts.emplace_back();
      i += kPartMarkSize;
      continue;
    }
    parts.back().push_back(data[i++]);
  }
  return parts;
}

uint32_t FirstWord(const archive_builder::Bytes& part) {
  if (part.size() < 4) return 0;
  return part[0] | part[1] << 8 | part[2] << 16 | static_cast<uint32_t>(part[3]) << 24;
}

// A part shorter than its 4-byte count, or whose count has its top bit set, names no number of objects:
// the build must stop at it with a data fault.
bool HasUnreadableCount(const std::vector<archive_builder::Bytes>& parts) {
  for (const archive_builder::Bytes& part : parts)
    if (part.size() < 4 || (FirstWord(part) & 0x80000000u) != 0) return true;
  return false;
}

// The next call would run the build's last step: every part's objects are read (a part's first object
// step, which checks its count, always runs).
bool NextStepFinishes(const World& world) {
  return world.buildPhase > 0 && world.buildPart + 1 >= world.levelInfo->partCount &&
         world.buildPhase >= world.partObjectCounts[world.buildPart];
}

long gClock = 0;

}  // namespace

// The build's clock moves half a slice at each reading: each call of the build performs one step.
long Sys_Clock() { return gClock += guest_data::kBuildSliceMs / 2 + 1; }
uint8_t World::IsLevelBuilt() const { return levelInfo != nullptr && buildPart == levelInfo->partCount ? 1 : 0; }

// The build's last step, never run here.
Engine* GetEngine() { std::abort(); }
void SceneRenderer::CreateOverlaySprite(Renderer*, int32_t) { std::abort(); }
void SceneRenderer::PrepareLevelMeshes(Renderer*) { std::abort(); }
void LiveServices::SetPresence(const int32_t*, const uint32_t*, const uint32_t*) { std::abort(); }
bool World::LoadEffects(Renderer*) { std::abort(); }
bool World::LoadFlashLights() { std::abort(); }
bool World::LoadHints() { std::abort(); }

// What the objects would reach of the camera, the region table, the scene and the renderer, which that
// step makes; none of them is made here. A frame effect is made only on a model's frame, and no model is.
void RegionTable::AddLight(Light*) { std::abort(); }
bool SceneRenderer::AddDrawable(Drawable*) { std::abort(); }
void Renderer::GetViewProjection(GfxMatrix*) const { std::abort(); }
void Renderer::UpdateViewProjection() { std::abort(); }
ViewCamera* World::GetSceneCamera() const { return nullptr; }
MeshContainer* Frame::FirstContainer() const { std::abort(); }
Effect* LoadEffect(Effect*, Renderer*, int, const GfxMacro*, uint32_t, GfxEffectPool*) { std::abort(); }
void Effect::Release() { std::abort(); }
uint32_t Effect::GetParameterByName(uint32_t, const char*) { std::abort(); }
int32_t Effect::SetFloat(uint32_t, float) { std::abort(); }
int32_t Effect::SetFloatArray(uint32_t, const float*, uint32_t) { std::abort(); }
int32_t Effect::SetMatrix(uint32_t, const GfxMatrix*) { std::abort(); }
int32_t Effect::Begin(uint32_t*, uint32_t) { std::abort(); }
int32_t Effect::BeginPass(uint32_t) { std::abort(); }
int32_t Effect::EndPass() { std::abort(); }
int32_t Effect::End() { std::abort(); }
// The world has no progress record, and no achievement is written.
uint32_t ProgressData::GetStat(int, int) const { std::abort(); }
void World::StartAchievementThread() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool set_up = [] {
    quor::log::Category("game").SetMaxLevel(quor::log::kError);
    return true;
  }();
  (void)set_up;
  const std::vector<archive_builder::Bytes> parts = CutParts(data, size);
  const bool unreadable_count = HasUnreadableCount(parts);
  archive_builder::ArchiveBuilder files;
  std::vector<int32_t> ids;
  for (size_t i = 0; i < parts.size(); ++i) ids.push_back(files.Add("part" + std::to_string(i) + ".obj", parts[i]));
  if (!files.Write(fuzz::Folder())) __builtin_trap();
  ArchiveManager archives;
  archives.LoadIndex();
  fuzz::SetArchiveManager(&archives);

  LevelInfo info;
  info.partCount = static_cast<int32_t>(parts.size());
  info.partFileIds = ids.data();
  World world(nullptr, &info, nullptr, nullptr);
  // At most a step for each count of every part, and the steps between parts.
  for (int64_t steps = 0; !IsLevelBuildFailed(&world) && !NextStepFinishes(world); ++steps) {
    if (steps > int64_t{kLevelEntityCapacity} + 2 * kWorldPartCapacity + 1) __builtin_trap();
    BuildLevelStep(&world);
  }
  const Level* level = world.level;
  if (level == nullptr) __builtin_trap();
  if (unreadable_count && !IsLevelBuildFailed(&world)) __builtin_trap();
  if (!IsLevelBuildFailed(&world)) {
    // Every object each part's count names was read (a player brings its companion, and some objects
    // add entities of their own).
    int64_t counted = 0;
    for (const archive_builder::Bytes& part : parts) counted += FirstWord(part);
    if (level->entityCount < counted) __builtin_trap();
    world_fuzz::RunLevelPasses(*world.level);
  }
  info.partFileIds = nullptr;
  info.partCount = 0;
  fuzz::SetArchiveManager(nullptr);
  return 0;
}
