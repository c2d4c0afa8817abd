#pragma once
// Test and runtime control of the console's users: sign-ins, the notification queue, what the
// presence calls and the screens received.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quor::kernel {

// Signs a user in (state 1 or 2) or out (state 0) at a slot; queues the sign-in notification, and
// the connection notification when the slot's online state changed.
void SetUserSignin(uint32_t user, uint32_t state, std::string name = {}, uint64_t xuid = 0);
// The program's one local profile, signed in to the (local) online service at slot 0.
void SignInLocalProfile(std::string name);

// Queues a notification to every listener of its area.
void PostNotification(uint32_t id, uint32_t parameter);
// Notifications queued and not yet taken, over all listeners.
size_t QueuedNotificationCount();

std::optional<uint32_t> UserContext(uint32_t user, uint32_t context_id);
// The bytes last set for a property.
std::optional<std::vector<uint8_t>> UserProperty(uint32_t user, uint32_t property_id);

struct ShownSigninUi {
  uint32_t panes = 0;
  uint32_t flags = 0;
};
std::vector<ShownSigninUi> SigninUisShown();
// The sign-in screen stays open until CloseSigninUi while held; otherwise it closes at once.
void HoldSigninUi(bool hold);
void CloseSigninUi();
// The next sign-in screens fail to open with this status.
void FailNextSigninUi(uint32_t status);

struct ShownGamerCard {
  uint32_t user = 0;
  uint64_t xuid = 0;
};
std::vector<ShownGamerCard> GamerCardsShown();

// No users, listeners, records or holds.
void ResetUsers();

}  // namespace quor::kernel
