// The world's pooled particle effects and flash lights: loaded once from their files, started at points
// of the level that the camera shows, timed per step and handed to the renderer per frame.
#include <cmath>
#include <vector>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/render/renderer.h"
#include "game/world/camera.h"
#include "game/world/level_info.h"
#include "game/world/pool_files.h"
#include "game/world/world.h"

namespace {

// The level whose effect slots 43 to 84 exist, and whose effects emit for their whole duration.
constexpr int32_t kLongEffectLevel = 22;
// The margin around the camera's region within which effects start.
constexpr int32_t kShownMargin = 0x20000;
// The capacity of one frame's region light list.
constexpr int32_t kFlashListCapacity = kRegionExtraLightCapacity;

// Converts at 60 steps a second and drops the fraction: 1000 ms gives 60 steps, 100 ms gives 6 and
// 16 ms gives 0. Callers must therefore handle 0 for a short positive time.
int32_t MsToSteps(int64_t ms) { return static_cast<int32_t>(ms * 60 / 1000); }

ParticleEngine* SharedBatch(Renderer* renderer) {
  return renderer != nullptr ? renderer->particleEngines[0] : nullptr;
}

Renderer* EngineRendererOrNull() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

MemoryStream OpenNamedFile(const char* name) {
  return MemoryStream::OpenArchiveFile(GetArchiveManager()->FindFile(name));
}

}  // namespace

// Reads the table of entries first, then builds one slot for each. The result only reports whether
// the table was read whole; slots are made for the entries that were read in either case.
bool World::LoadEffects(Renderer* renderer) {
  MemoryStream stream = OpenNamedFile(guest_data::kEffectPoolFileName);
  std::vector<EffectPoolEntry> entries;
  const bool whole = ReadEffectPoolFile(stream, &entries);
  effectCount = static_cast<int32_t>(entries.size());
  effects = new EffectSlot*[entries.size()];
  effectTimers = new int32_t[entries.size()];
  const bool long_effects = levelInfo != nullptr && levelInfo->index == kLongEffectLevel;
  for (size_t i = 0; i < entries.size(); ++i) {
    const EffectPoolEntry& e = entries[i];
    auto* slot = new EffectSlot;
    slot->system = new ParticleSystem;
    // Each record is found by its own offset, so the position left by the previous read does not
    // matter.
    stream.Seek(e.recordOffset, kSeekSet);
    slot->system->Read(renderer, stream, SharedBatch(renderer));
    // A loaded system emits nothing until StartEffectAt raises this scale to one.
    slot->system->emissionScale = guest_data::kZero;
    slot->defaultDuration = e.defaultDuration;
    slot->radius = static_cast<float>(e.radius) * guest_data::kFixedScale;
    slot->period = e.period;
    if (slot->radius > guest_data::kZero && MsToSteps(e.period) <= 0)
      DataLog("World: effect slot %zu circles once in %u ms, under one step; it stays still", i, e.period);
    // The emission is scaled once, from the default duration. A different duration given to
    // StartEffectAt later does not change it.
    if (long_effects)
      slot->system->ScaleEmission(static_cast<float>(e.defaultDuration) * guest_data::kLongEffectEmissionFactor);
    effects[i] = slot;
    // Both -1 and 0 mean idle for an effect, as UpdateEffects skips everything that is not
    // positive.
    effectTimers[i] = -1;
  }
  return whole;
}

bool World::LoadFlashLights() {
  MemoryStream stream = OpenNamedFile(guest_data::kFlashPoolFileName);
  std::vector<FlashPoolEntry> entries;
  const bool whole = ReadFlashPoolFile(stream, &entries);
  flashCount = static_cast<int32_t>(entries.size());
  flashes = new FlashLightSlot*[entries.size()];
  flashTimers = new int32_t[entries.size()];
  for (size_t i = 0; i < entries.size(); ++i) {
    const FlashPoolEntry& e = entries[i];
    auto* slot = new FlashLightSlot;
    slot->light = new Light;
    stream.Seek(e.recordOffset, kSeekSet);
    slot->light->Read(stream);
    // The file's colour is kept apart because UpdateFlashLights overwrites the light's colour on
    // each step. Scaling the light's own colour would multiply the factors together and leave it
    // black after the first 0.
    for (int c = 0; c < 4; ++c) slot->baseColour[c] = slot->light->colour[c];
    slot->attack = e.attack;
    slot->hold = e.hold;
    slot->release = e.release;
    flashes[i] = slot;
    // Only -1 means idle for a flash light; 0 is the first step of a running one.
    flashTimers[i] = -1;
  }
  return whole;
}

namespace {

// The camera shows the point: it lies within 2.0 of the camera's current region.
bool IsShown(const World& world, int32_t px, int32_t py) {
  // The point is passed as a range of no width. Without a current region nothing counts as shown,
  // so no effect or flash light starts.
  Entity* region = world.GetCurrentRegion();
  return region != nullptr && region->OverlapsRange(px, px, py, py, kShownMargin);
}

bool IsPoolSlot(World& world, int32_t slot, int32_t count, bool flash) {
  if (slot >= 0 && slot < count) return true;
  // The insert succeeds only the first time for a pair of pool and slot, so a bad slot asked for
  // on every step is logged once.
  if (world.refusedPoolSlots.insert({flash, slot}).second)
    DataLog("World: %s slot %d is not one of the pool's %d", flash ? "flash-light" : "effect", slot, count);
  return false;
}

}  // namespace

// Starting a slot that still runs moves it and restarts its timer, so one slot plays in one place
// at a time. The slot is checked before the point, so a bad number is logged even when the point
// is not shown.
EffectSlot* World::StartEffectAt(int32_t slot, int32_t duration, int32_t px, int32_t py, int32_t pz) {
  if (!IsPoolSlot(*this, slot, effectCount, false) || !IsShown(*this, px, py)) return nullptr;
  EffectSlot* e = effects[slot];
  IntsToVector3ScaleA(e->position, px, py, pz);
  // The previous position stays, so the system spreads from where it was.
  e->system->SetPosition({e->position[0], e->position[1], e->position[2]}, 1);
  const int64_t ms = duration == -1 ? int64_t{e->defaultDuration} : int64_t{duration};
  const int32_t steps = MsToSteps(ms);
  // A time under one step still gets 4 steps: 500 ms gives 30, but 10 ms comes out as 0 and
  // becomes 4.
  effectTimers[slot] = steps > 0 ? steps : 4;
  e->system->emissionScale = guest_data::kOne;
  return e;
}

FlashLightSlot* World::StartFlashLightAt(int32_t slot, int32_t px, int32_t py, int32_t pz) {
  if (!IsPoolSlot(*this, slot, flashCount, true) || !IsShown(*this, px, py)) return nullptr;
  FlashLightSlot* f = flashes[slot];
  float position[3];
  IntsToVector3ScaleA(position, px, py, pz);
  f->light->SetPosition({position[0], position[1], position[2]});
  // Only the timer and the position are set here. The colour follows in the next
  // UpdateFlashLights, which starts from step 0.
  flashTimers[slot] = 0;
  return f;
}

void World::UpdateEffects() {
  for (int32_t i = 0; i < effectCount; ++i) {
    if (effectTimers[i] <= 0) continue;
    const int32_t t = --effectTimers[i];
    EffectSlot* e = effects[i];
    const int32_t period = MsToSteps(e->period);
    // A period under one step has no turn to follow: such an effect stays where it started.
    if (e->radius > guest_data::kZero && period > 0) {
      // The timer counts down, so the angle runs backward. With a period of 1000 ms, or 60 steps,
      // t 75 gives phase 15, a quarter of kEffectTurn.
      const int32_t phase = t % period;
      const float angle = static_cast<float>(phase) * guest_data::kEffectTurn / static_cast<float>(period);
      const float dx = e->radius * std::cos(angle);
      const float dz = e->radius * std::sin(angle);
      // The offset is added to the stored start position, not to the system's current one, so the
      // circle does not drift. It lies in x and z, and y stays.
      e->system->SetPosition({e->position[0] + dx, e->position[1], e->position[2] + dz}, 1);
    }
    // The system stays in its slot and merely stops emitting, ready for the next start.
    if (t == 0) e->system->emissionScale = guest_data::kZero;
  }
}

void World::UpdateFlashLights() {
  for (int32_t i = 0; i < flashCount; ++i) {
    const int32_t t = flashTimers[i];
    if (t == -1) continue;
    flashTimers[i] = t + 1;
    FlashLightSlot* f = flashes[i];
    const int64_t a = MsToSteps(f->attack);
    const int64_t h = MsToSteps(f->hold);
    const int64_t r = MsToSteps(f->release);
    float factor = guest_data::kZero;
    // With attack 100, hold 200 and release 100 ms the phases last 6, 12 and 6 steps: t 3 gives
    // 0.5, t 6 to 17 give 1, t 21 gives 0.5 and t 24 ends it. A phase of 0 steps is never entered,
    // so neither division is by zero.
    if (t < a) {
      factor = static_cast<float>(t) / static_cast<float>(a);
    } else if (t < a + h) {
      factor = guest_data::kOne;
    } else if (t < a + h + r) {
      factor = static_cast<float>(a + h + r - t) / static_cast<float>(r);
    } else {
      // This replaces the advanced timer written above. The factor is still zero, so the last pass
      // also turns the light black.
      flashTimers[i] = -1;
    }
    for (int c = 0; c < 4; ++c) f->light->colour[c] = f->baseColour[c] * factor;
  }
}

// Slots not named here are used in every level. Without level info the level is -1, which matches
// none of the level tests.
uint8_t World::IsEffectUsedInLevel(int32_t slot) const {
  const int32_t level = levelInfo != nullptr ? levelInfo->index : -1;
  switch (slot) {
    case 5:
      return level == 4 ? 1 : 0;
    case 6:
      return level == 6 ? 1 : 0;
    case 7:
      return level == 18 ? 1 : 0;
    case 16:
    case 17:
      return level == 19 || level == 20 ? 1 : 0;
    default:
      break;
  }
  if (slot >= 8 && slot <= 15) return IsPlayerNotKind4();
  if (slot >= 43 && slot <= 84) return level == kLongEffectLevel ? 1 : 0;
  return 1;
}

// The effects must be loaded first. A slot the level does not use keeps its system but is not
// registered with the batch; StartEffectAt does not make this test itself.
void World::RegisterEffectEmitters() {
  ParticleEngine* batch = SharedBatch(EngineRendererOrNull());
  if (batch == nullptr) return;
  for (int32_t i = 0; i < effectCount; ++i) {
    if (IsEffectUsedInLevel(i) != 0) batch->RegisterSystem(effects[i]->system);
  }
}

void World::AddActiveFlashLightsToRegion() {
  if (regionTable == nullptr) return;
  Light* list[kFlashListCapacity];
  int32_t n = 0;
  for (int32_t i = 0; i < flashCount; ++i) {
    if (flashTimers[i] == -1) continue;
    // Tested before storing, so exactly kFlashListCapacity running lights fit without a message.
    // Lights are taken in slot order, and the higher slots are the ones left out.
    if (n == kFlashListCapacity) {
      DataLog("World: more than %d flash lights run at once; the rest are not drawn", kFlashListCapacity);
      break;
    }
    list[n++] = flashes[i]->light;
  }
  // The list lives on the stack, so its pointers are valid only during this call. It is handed
  // over even when n is 0.
  regionTable->DrawCurrentRegionB(list, n);
}
