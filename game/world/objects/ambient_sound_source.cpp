/*
 * Starts, hands over and stops one positional sound as the world's current region changes. Update
 * compares that region with the source's own each step. A held sound slot is counted in its
 * keep_count, and the hold is either given back in StopPlaying or passed to another source.
 */
#include "game/world/objects/ambient_sound_source.h"

#include "game/data/fixed_point.h"
#include "game/framework/game_rand.h"
#include "game/render/effects/record_reader.h"
#include "game/services/sound_manager.h"
#include "game/world/level.h"
#include "game/world/world.h"

AmbientSoundSource::AmbientSoundSource(World* owner, int32_t sound, int32_t px, int32_t py, int32_t scale)
    : Entity(kAmbientSoundTypeCode, owner), soundNumber(sound), distanceScale(scale) {
  x = px;
  y = py;
}

AmbientSoundSource::~AmbientSoundSource() {
  if (playingSound != nullptr && world != nullptr) StopPlaying();
}

bool AmbientSoundSource::Read(MemoryStream& stream) {
  if (!Entity::Read(stream)) return false;
  uint32_t sound = 0, scale = 0;
  if (!record_reader::ReadWord(stream, &sound) || !record_reader::ReadWord(stream, &scale)) return false;
  soundNumber = static_cast<int32_t>(sound);
  distanceScale = static_cast<int32_t>(scale);
  return true;
}

// Moves the slot and its hold from one source to the other, so keep_count does not change. The
// giver must lose its pointer, or it would later stop a sound it no longer holds.
void AmbientSoundSource::TakeOverSharedSound() {
  Level* level = world != nullptr ? world->level : nullptr;
  if (level == nullptr || level->typeLists[kSharedAmbientSoundTypeCode] == nullptr) return;
  for (int32_t i = 0; i < level->typeCounts[kSharedAmbientSoundTypeCode]; ++i) {
    auto* other = static_cast<AmbientSoundSource*>(level->typeLists[kSharedAmbientSoundTypeCode][i]);
    if (other == this || other->soundNumber != soundNumber || other->playingSound == nullptr) continue;
    playingSound = other->playingSound;
    other->playingSound = nullptr;
    other->stopCountdown = -1;
    FixedToVector4(playingSound->position, x, y);
    playingSound->distance_scale = FixedToFloat(distanceScale);
    return;
  }
}

void AmbientSoundSource::StopPlaying() {
  stopCountdown = -1;
  // The slot is stopped and released before the pointer to it is cleared.
  world->StopSound(playingSound);
  --playingSound->keep_count;
  playingSound = nullptr;
}

void AmbientSoundSource::Update() {
  if (world == nullptr) return;
  if (region == world->GetCurrentRegion()) {
    if (playingSound != nullptr || soundNumber == -1) return;
    if (typeCode == kSharedAmbientSoundTypeCode) TakeOverSharedSound();
    if (playingSound == nullptr) {
      playingSound = world->PlaySoundAt(soundNumber, x, y, distanceScale, GameRand() % 1000);
      if (playingSound != nullptr) ++playingSound->keep_count;
      stopCountdown = -1;
    }
    return;
  }
  if (playingSound == nullptr) return;
  // A code-35 source starts at 2, reaches 3 and stops in its first step outside; a code-36 source
  // counts 1, then stops at 2 in its second.
  if (stopCountdown == -1) stopCountdown = typeCode == kSharedAmbientSoundTypeCode ? 0 : 2;
  if (++stopCountdown >= 2) StopPlaying();
}
