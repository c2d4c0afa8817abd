// The world's services for characters, level objects, command lists and the game states: regions of
// lights, the type-18 and type-38 object queries, the camera focus, the in-game display, the remaining
// time, the time scale and achievements. Those that read character fields are in world_characters.cpp.
#include <cstring>
#include <vector>

#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/region_table.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/world/camera.h"
#include "game/world/collision_map.h"
#include "game/world/level.h"
#include "game/world/level_info.h"
#include "game/world/level_state_services.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"

namespace {

constexpr int32_t kType18Code = 18;
constexpr int32_t kType38Code = 38;
// Numbered objects are numbered 0 to 99.
constexpr int32_t kNumberedCapacity = 100;
constexpr int32_t kSlowMotionSound = 45;
constexpr int32_t kHudShowSteps = 300;

int32_t MsToSteps(int32_t ms) { return static_cast<int32_t>(int64_t{ms} * 60 / 1000); }

int32_t CentreX(Entity* e) {
  int32_t cx = 0, cy = 0;
  e->GetCenter(&cx, &cy);
  return cx;
}

// The number a name gives after the prefix: its decimal digits, 0 when there are none; -1 for anything
// else or a number outside the table.
int32_t NameNumber(const char* digits) {
  int32_t value = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    if (value >= kNumberedCapacity) return -1;
  }
  return value;
}

}  // namespace

Entity* World::FindRegionAt(const Light* light) const {
  if (light == nullptr || collisionMap == nullptr) return nullptr;
  return collisionMap->FindSolidAt(FloatToIntScaleC(light->position.x), FloatToIntScaleC(light->position.y));
}

void World::AddLightToRegions(Light* light) {
  if (regionTable != nullptr) regionTable->AddLight(light);
}

void World::QueryType18Objects(int32_t px, int32_t py, Entity* character) {
  if (level == nullptr) return;
  Entity* nearest = nullptr;
  int64_t nearest_distance = 0;
  const int32_t from = character != nullptr ? CentreX(character) : 0;
  for (int32_t i = 0; i < level->typeCounts[kType18Code]; ++i) {
    Entity* o = level->typeLists[kType18Code][i];
    if (!o->IsAlignedWithPoint(px, py) || !o->IsXInRegion(px)) continue;
    if (character != nullptr) {
      const int64_t d = std::llabs(int64_t{CentreX(o)} - from);
      if (nearest == nullptr || d < nearest_distance) {
        nearest = o;
        nearest_distance = d;
      }
    }
    o->Activate(px, py, 0);
  }
  if (nearest != nullptr) nearest->Activate(px, py, 1);
}

Entity** World::CollectType38ObjectsByPrefix(const char* prefix, int32_t* count_out) {
  Entity* table[kNumberedCapacity] = {};
  int32_t matched = 0;
  const size_t length = prefix != nullptr ? std::strlen(prefix) : 0;
  const int32_t listed = level != nullptr ? level->typeCounts[kType38Code] : 0;
  for (int32_t i = 0; i < listed; ++i) {
    Entity* o = level->typeLists[kType38Code][i];
    if (o->name == nullptr || std::strncmp(o->name, prefix != nullptr ? prefix : "", length) != 0) continue;
    const int32_t number = NameNumber(o->name + length);
    if (number < 0) {
      DataLog("World: \"%s\" is not numbered 0 to 99 after \"%s\"; it is left out", o->name, prefix);
      continue;
    }
    table[number] = o;
    ++matched;
  }
  // A repeated number keeps the later object: the array then has more slots than are set.
  auto** result = new Entity*[static_cast<size_t>(matched)]();
  int32_t set = 0;
  for (Entity* o : table) {
    if (o != nullptr) result[set++] = o;
  }
  if (count_out != nullptr) *count_out = set;
  return result;
}

void World::FocusCameraOn(Entity* target, int32_t mode, int32_t duration, int32_t blend_steps) {
  if (camera == nullptr) return;
  camera->SetTarget(target, mode);
  cameraFocusSteps = MsToSteps(duration);
  if (blend_steps > 0) camera->BeginBlend(blend_steps);
}

void World::ShowHudScreen(int32_t screen_file_id, int32_t argument) {
  if (holder != nullptr && holder->display != nullptr) holder->display->ShowScreen(screen_file_id, argument);
}

void World::ClearHudScreens() {
  if (holder != nullptr && holder->display != nullptr) holder->display->ClearScreens();
}

uint8_t World::IsHudEmpty() {
  return holder == nullptr || holder->display == nullptr || holder->display->IsEmpty() != 0 ? 1 : 0;
}

void World::ShowHud() {
  if (holder != nullptr && holder->display != nullptr) holder->display->SetShowCountdown(kHudShowSteps);
}

int32_t World::GetRemainingTime() const {
  LevelStateServices& states = GetLevelStateServices();
  int64_t used = levelInfo != nullptr && levelInfo->countsLevelTime != 0 && stats != nullptr ? stats->words[0] : 0;
  used += states.GetElapsedTimeBefore(levelInfo != nullptr ? levelInfo->index : -1);
  const int64_t left = int64_t{states.GetTimeLimit()} - used;
  return left > 0 ? static_cast<int32_t>(left) : 0;
}

SoundSlot* World::UpdateTimeScale(int32_t scale) {
  // A second slow motion does not replace the first.
  if (timeScale != guest_data::kOne) return nullptr;
  timeScale = FixedToFloat(scale);
  return PlaySound(kSlowMotionSound);
}

void World::AwardAchievement(int32_t n) {
  if (n < 0 || n > 31) {
    DataLog("World: achievement %d is not one of 0 to 31", n);
    return;
  }
  const uint32_t bit = uint32_t{1} << n;
  if ((achievementMask & bit) != 0) return;
  achievementMask |= bit;
  StartAchievementThread();
}
