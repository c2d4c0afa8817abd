/*
 * Drives a light from the same step count that picks the flame's texture frame. Reading keeps the
 * light's original colour and ranges, and each update scales those originals by two sine waves
 * rather than changing the last result, so the flicker cannot drift. The waves' rates ease toward
 * targets redrawn every 30 steps for colour and every 60 for range. The base class shows the frame
 * and advances the count last.
 */
#include "game/world/objects/level_object_27.h"

#include <cmath>

#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/world/level.h"
#include "game/world/objects/ambient_sound_source.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kColourRateStart = 0xE7AD;
constexpr int32_t kRangeRateStart = 0x10147;
// Redrawn targets lie in [0.8, 0.8 + spread) (16.16).
constexpr int32_t kRateTargetFloor = 52428;
constexpr int32_t kColourRateSpread = 13763;
constexpr int32_t kRangeRateSpread = 655;

// F4 x (F5 + sin(rate x t x F1 x F2)): a wave in [0, 1], each step rounded to single precision.
float Wave(int32_t rate, int32_t t) {
  using namespace guest_data;
  // Multiplied in 64 bits because 32 would overflow early: 59309 x 40000 is already 2372360000.
  const auto phase = static_cast<float>(int64_t{rate} * t);
  const float angle = (phase * kFlickerPhaseScale) * kDecorationFixedScale;
  const float s = std::sin(angle);
  return kFlickerWaveHalf * (kDecorationSpeedDefault + s);
}

}  // namespace

LevelObject27::LevelObject27(int32_t type_code, World* world) : LevelObject26(type_code, world) {}

LevelObject27::~LevelObject27() { DropObjectLight(light); }

bool LevelObject27::Read(MemoryStream& stream) {
  if (!LevelObject26::Read(stream)) return false;
  if (!ReadObjectLight(stream, *this, &light)) return false;
  if (light != nullptr) {
    for (int i = 0; i < 4; ++i) baseColour[i] = light->colour[i];
    baseInnerRange = light->innerRange;
    baseOuterRange = light->outerRange;
    PlaceLightAtEntity(light, *this);
  }
  colourRate = colourRateTarget = kColourRateStart;
  rangeRate = rangeRateTarget = kRangeRateStart;
  if (firstRenderObject != nullptr) firstRenderObject->SetColourScale(guest_data::kFlameMeshParameter);
  // A random start frame, so that flames side by side do not flicker alike; a rate of 0 has only frame 0.
  const int32_t start_frame = GameRand() % frameCount;
  // Inverts FrameAt: frame 3 at rate 10 gives 18 steps, and 10 x 18 / 60 is 3 again. Truncation
  // can land one frame early, as rate 7 gives 25 steps and frame 2.
  stepCount = frameRate != 0 ? static_cast<int32_t>(int64_t{start_frame} * 60 / frameRate) : 0;

  Level* level = world != nullptr ? world->level : nullptr;
  if (level != nullptr) {
    auto* sound =
        new AmbientSoundSource(world, guest_data::kFlameSoundNumber, x, y, guest_data::kFlameSoundScale);
    // A level with no room left for it plays the flame silent.
    if (!level->AddEntity(sound)) sound->Destroy(1);
  }
  return true;
}

void LevelObject27::ResolveLinks() {
  ResolveLink();
  if (light != nullptr && world != nullptr) world->AddLightToRegions(light);
}

void LevelObject27::Update() {
  using namespace guest_data;
  const int32_t t = stepCount;
  if (t % 60 == 0) rangeRateTarget = kRateTargetFloor + GameRand() % kRangeRateSpread;
  // Closes a quarter of the gap: from 59309 toward 52428 the first step is -1720, giving 57589.
  // Gaps under 4 truncate to 0 and stay.
  colourRate += (colourRateTarget - colourRate) / 4;
  const float k = std::fma(Wave(colourRate, t), kFlickerColourDepth, kFlickerColourBase);
  // Drawn after the easing above, so a new colour target first counts on the next step.
  if (t % 30 == 0) colourRateTarget = kRateTargetFloor + GameRand() % kColourRateSpread;
  rangeRate += (rangeRateTarget - rangeRate) / 4;
  const float m = std::fma(Wave(rangeRate, t), kFlickerRangeDepth, kDecorationSpeedDefault);
  const float s = kDecorationSpeedDefault / m;
  if (light != nullptr) {
    for (int i = 0; i < 4; ++i) light->colour[i] = baseColour[i] * k;
    light->SetRange(s * baseOuterRange, s * baseInnerRange);
  }
  LevelObject26::Update();
}
