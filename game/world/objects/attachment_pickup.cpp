/*
 * Handles the pickup in two stages: activation sends the character to it with the take action, and
 * release removes it from play, updates the character's attachments and awards the achievement.
 */
#include "game/world/objects/attachment_pickup.h"

#include "game/character/character.h"
#include "game/framework/guest_data.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kPushDistance = 0xBD70;  // 0.74
constexpr int32_t kTakeAction = 172;
constexpr int32_t kAttachmentAchievement = 1;

}  // namespace

// The first two numbers are about -0.16 and 0.1 in 16.16.
void AttachmentPickup::SyncRender(Renderer*) { PlaceMesh(-0x28F5, 0x1999, guest_data::kAttachmentPickupScaleY, true); }

void AttachmentPickup::Activate(intptr_t a, intptr_t, intptr_t) {
  // An activation by something other than a character is ignored.
  if (Character* character = AsCharacter(ArgumentEntity(a)))
    character->PushedByObject(this, kPushDistance, kTakeAction);
}

void AttachmentPickup::OnRelease(Character* character) {
  RemoveFromPlay();
  if (character != nullptr) character->SyncAttachmentVisibility();
  if (world != nullptr) world->AwardAchievement(kAttachmentAchievement);
}
