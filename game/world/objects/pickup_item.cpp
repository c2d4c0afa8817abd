/*
 * Gives a taken item's effect to the character in two stages. Activate pushes the character and
 * takes the item out of play, while the effect and the count wait for OnRelease. The kind read
 * from the record selects both the effect and the counter in the world's results.
 */
#include "game/world/objects/pickup_item.h"

#include "game/character/character.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/services/progress_data.h"
#include "game/world/level_info.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kPushDistance = 0xBD70;  // 0.74
constexpr int32_t kTakeAction = 174;
// The counters of the results record, by kind: words 3 to 9.
constexpr int32_t kFirstCounter = 3;
constexpr int32_t kMaxHealthColumn = 5;

}  // namespace

bool PickupItem::Read(MemoryStream& stream) {
  if (!GlowingPickup::Read(stream)) return false;
  uint32_t word = 0;
  if (!record_reader::ReadWord(stream, &word)) return false;
  kind = static_cast<int32_t>(word);
  return true;
}

void PickupItem::SyncRender(Renderer*) { PlaceMesh(0, 0x3333, guest_data::kPickupScaleY, true); }

void PickupItem::Activate(intptr_t a, intptr_t, intptr_t) {
  // An argument that is not a character skips the push, but the item still leaves play.
  if (Character* character = AsCharacter(ArgumentEntity(a)))
    character->PushedByObject(this, kPushDistance, kTakeAction);
  RemoveFromPlay();
}

void PickupItem::OnRelease(Character* character) {
  // The range check also protects the counter index below: kinds 0 to 6 map to words 3 to 9. A
  // world without results gets neither count nor effect.
  if (character == nullptr || world == nullptr || kind < 0 || kind > 6) return;
  int32_t* counters = world->stats != nullptr ? world->stats->words : nullptr;
  if (counters == nullptr) return;
  int32_t& count = counters[kFirstCounter + kind];
  switch (kind) {
    case 1:
      // At full health nothing is added, yet the item still sounds and counts.
      if (character->health < character->maxHealth) ++character->health;
      PlaySound(21);
      ++count;
      world->ShowHud();
      break;
    case 2:
      ++character->maxHealth;
      character->health = character->maxHealth;
      // Other characters keep the raised maximum and the refilled health, but the item is not
      // counted for them.
      if (character->IsKind4() == 0) break;
      PlaySound(23);
      ++count;
      if (ProgressData* progress = world->progress) {
        // The level's own stored value is in the sum; this level's count stands for it.
        const int32_t level = world->levelInfo != nullptr ? world->levelInfo->index : -1;
        // If the stored sum is 7, of which this level holds 1, and the count has just become 3,
        // the total is 7 + 3 - 1 = 9. The test is for equality, so a total beyond 9 awards
        // nothing.
        const int32_t total = static_cast<int32_t>(progress->SumColumn(kMaxHealthColumn, -1)) + count -
                              static_cast<int32_t>(progress->GetStat(level, kMaxHealthColumn));
        if (total == 9) world->AwardAchievement(9);
      }
      break;
    case 3:
      character->StartSafeFallTimer();
      ++count;
      break;
    case 4:
      character->displaySwitch = character->displaySwitch == 0 ? 1 : 0;
      ++count;
      if (count == 2) world->AwardAchievement(7);
      break;
    case 5:
      // The last health point goes through Kill instead of being subtracted.
      if (character->health < 2) {
        character->Kill();
      } else {
        PlaySound(99);
        character->LoseHealthPoint();
      }
      ++count;
      break;
    default:  // kinds 0 and 6
      ++count;
      break;
  }
}
