/*
 * Keeps the sign-in slots, notification listeners and screen records in one in-memory state behind
 * a single mutex. The functions in quor::kernel change or inspect that state, and the global
 * functions below them are the title's view of it. A sign-in change or system screen goes through
 * PostLocked into the queue of each listener whose areas match, and XNotifyGetNext takes it out
 * again. The mutex is not recursive, so helpers ending in Locked expect it to be held, and code
 * holding it must not call a function that locks.
 */
#include "platform/quor/kernel/xam_user.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/quor/kernel/xam.h"
#include "platform/quor/kernel/xam_user_control.h"

namespace quor::kernel {
namespace {

constexpr Handle kFirstListenerHandle = 0x60000000;
// A listener nobody reads must not grow without end.
constexpr size_t kMaxQueued = 256;

struct User {
  uint32_t state = kXamUserNotSignedIn;
  std::string name;
  uint64_t xuid = 0;
  // Contexts and properties belong to the signed-in user: signing out replaces the whole slot and
  // drops them.
  std::map<uint32_t, uint32_t> contexts;
  std::map<uint32_t, std::vector<uint8_t>> properties;
};

struct Listener {
  uint64_t areas = 0;
  std::deque<std::pair<uint32_t, uint32_t>> queue;
};

struct Users {
  std::mutex mutex;
  std::array<User, kXamMaxUsers> users;
  std::map<Handle, Listener> listeners;
  // Not rewound by ResetUsers, so a handle from before a reset finds no listener instead of
  // somebody else's.
  Handle next = kFirstListenerHandle;
  std::vector<ShownSigninUi> signin_shown;
  std::vector<ShownGamerCard> gamer_cards;
  bool hold_signin = false;
  bool signin_open = false;
  // Statuses for coming XamShowSigninUI calls, used up one per call from the front.
  std::deque<uint32_t> signin_failures;
};

Users& U() {
  static Users users;
  return users;
}

// Only the connection id counts as online; every other id, known or not, goes to listeners of the
// system area.
uint64_t AreaOf(uint32_t id) { return id == kXamNotifyConnectionChanged ? kXamNotifyAreaOnline : kXamNotifyAreaSystem; }

// Bit i stands for slot i: with slots 0 and 2 signed in, the mask is 1 + 4 = 5. Local and online
// sign-ins count alike.
uint32_t SignedInMaskLocked() {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < kXamMaxUsers; ++i)
    if (U().users[i].state != kXamUserNotSignedIn) mask |= 1u << i;
  return mask;
}

void PostLocked(uint32_t id, uint32_t parameter) {
  for (auto& [handle, listener] : U().listeners) {
    if ((listener.areas & AreaOf(id)) == 0) continue;
    // A full queue loses its oldest entry, so a slow reader still gets the latest news.
    if (listener.queue.size() >= kMaxQueued) listener.queue.pop_front();
    listener.queue.emplace_back(id, parameter);
  }
}

}  // namespace

void SetUserSignin(uint32_t user, uint32_t state, std::string name, uint64_t xuid) {
  if (user >= kXamMaxUsers) return;
  std::lock_guard lock(U().mutex);
  User& u = U().users[user];
  // Must be read before the state is overwritten; the comparison at the end needs the old value.
  const bool was_online = u.state == kXamUserSignedInOnline;
  // States above 2 are taken as online.
  u.state = state > kXamUserSignedInOnline ? kXamUserSignedInOnline : state;
  if (u.state == kXamUserNotSignedIn) {
    // Wipes name, id, contexts and properties together, so the next user of the slot inherits
    // nothing.
    u = User{};
  } else {
    // An empty name keeps the one already there; a slot that has none gets a default, such as
    // "Player2" for slot 1.
    if (!name.empty()) u.name = std::move(name);
    if (u.name.empty()) u.name = "Player" + std::to_string(user + 1);
    // The order is the given id, then the slot's present id, then a default made from the slot
    // number: slot 2 gets 0x0009000000000003. A signed-in user therefore never has id 0 unless the
    // slot is signed out.
    u.xuid = xuid != 0 ? xuid : (u.xuid != 0 ? u.xuid : 0x0009000000000001ull + user);
  }
  // Sent even when the state is the same as before. The mask is computed after the update, so it
  // already includes this change.
  PostLocked(kXamNotifySigninChanged, SignedInMaskLocked());
  // Going from state 0 to 1 sends only the sign-in notification; 1 to 2 or 2 to 0 crosses the
  // online line and sends this one as well.
  if (was_online != (u.state == kXamUserSignedInOnline)) PostLocked(kXamNotifyConnectionChanged, 0);
}

void SignInLocalProfile(std::string name) { SetUserSignin(0, kXamUserSignedInOnline, std::move(name)); }

void PostNotification(uint32_t id, uint32_t parameter) {
  std::lock_guard lock(U().mutex);
  PostLocked(id, parameter);
}

size_t QueuedNotificationCount() {
  std::lock_guard lock(U().mutex);
  size_t count = 0;
  // One notification waiting at two listeners counts as two.
  for (const auto& [handle, listener] : U().listeners) count += listener.queue.size();
  return count;
}

std::optional<uint32_t> UserContext(uint32_t user, uint32_t context_id) {
  if (user >= kXamMaxUsers) return std::nullopt;
  std::lock_guard lock(U().mutex);
  auto it = U().users[user].contexts.find(context_id);
  if (it == U().users[user].contexts.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<uint8_t>> UserProperty(uint32_t user, uint32_t property_id) {
  if (user >= kXamMaxUsers) return std::nullopt;
  std::lock_guard lock(U().mutex);
  auto it = U().users[user].properties.find(property_id);
  if (it == U().users[user].properties.end()) return std::nullopt;
  return it->second;
}

std::vector<ShownSigninUi> SigninUisShown() {
  std::lock_guard lock(U().mutex);
  return U().signin_shown;
}

void HoldSigninUi(bool hold) {
  std::lock_guard lock(U().mutex);
  // Affects only screens shown later; lifting the hold does not close one that is already open.
  U().hold_signin = hold;
}

void CloseSigninUi() {
  std::lock_guard lock(U().mutex);
  // Without an open screen nothing is posted, so the title never gets a second close for the same
  // screen.
  if (!U().signin_open) return;
  U().signin_open = false;
  PostLocked(kXamNotifySystemUi, 0);
}

void FailNextSigninUi(uint32_t status) {
  std::lock_guard lock(U().mutex);
  U().signin_failures.push_back(status);
}

std::vector<ShownGamerCard> GamerCardsShown() {
  std::lock_guard lock(U().mutex);
  return U().gamer_cards;
}

void ResetUsers() {
  std::lock_guard lock(U().mutex);
  U().users = {};
  U().listeners.clear();
  U().signin_shown.clear();
  U().gamer_cards.clear();
  U().hold_signin = false;
  U().signin_open = false;
  U().signin_failures.clear();
}

}  // namespace quor::kernel

using namespace quor::kernel;

uint32_t XamUserGetSigninState(uint32_t user) {
  // A slot out of range reads as signed out, as this call has no error value.
  if (user >= kXamMaxUsers) return kXamUserNotSignedIn;
  std::lock_guard lock(U().mutex);
  return U().users[user].state;
}

uint32_t XamUserGetXUID(uint32_t user, uint64_t* xuid) {
  if (xuid == nullptr) return kXamInvalidParameter;
  *xuid = 0;
  if (user >= kXamMaxUsers) return kXamDeviceNotConnected;
  std::lock_guard lock(U().mutex);
  if (U().users[user].state == kXamUserNotSignedIn) return kXamDeviceNotConnected;
  *xuid = U().users[user].xuid;
  return kXamSuccess;
}

uint32_t XamUserGetName(uint32_t user, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return kXamInvalidParameter;
  buffer[0] = '\0';
  if (user >= kXamMaxUsers) return kXamDeviceNotConnected;
  std::lock_guard lock(U().mutex);
  const User& u = U().users[user];
  if (u.state == kXamUserNotSignedIn) return kXamDeviceNotConnected;
  // One byte is kept for the terminator: "Player1" with size 5 gives "Play". The size check above
  // keeps size - 1 from wrapping at 0.
  const size_t n = std::min<size_t>(u.name.size(), size - 1);
  std::memcpy(buffer, u.name.data(), n);
  buffer[n] = '\0';
  return kXamSuccess;
}

uint32_t XamUserSetContext(uint32_t user, uint32_t context_id, uint32_t value) {
  if (user >= kXamMaxUsers) return kXamInvalidParameter;
  std::lock_guard lock(U().mutex);
  if (U().users[user].state == kXamUserNotSignedIn) return kXamDeviceNotConnected;
  U().users[user].contexts[context_id] = value;
  return kXamSuccess;
}

uint32_t XamUserSetProperty(uint32_t user, uint32_t property_id, uint32_t size, const void* value) {
  constexpr uint32_t kMaxPropertyBytes = 64;
  // Checked before the lock and the sign-in state, so bad arguments give kXamInvalidParameter even
  // for an empty slot.
  if (user >= kXamMaxUsers || value == nullptr || size == 0 || size > kMaxPropertyBytes) return kXamInvalidParameter;
  std::lock_guard lock(U().mutex);
  if (U().users[user].state == kXamUserNotSignedIn) return kXamDeviceNotConnected;
  const auto* bytes = static_cast<const uint8_t*>(value);
  // Replaces the old bytes and their length, so a shorter value leaves no tail of a longer one.
  U().users[user].properties[property_id].assign(bytes, bytes + size);
  return kXamSuccess;
}

Handle XamNotifyCreateListener(uint64_t areas) {
  // At least one known area is required; further unknown bits are stored but match nothing.
  if ((areas & (kXamNotifyAreaSystem | kXamNotifyAreaOnline)) == 0) return kNullHandle;
  std::lock_guard lock(U().mutex);
  const Handle handle = U().next++;
  Listener& listener = U().listeners[handle];
  listener.areas = areas;
  // Written straight into the new queue, since PostLocked would repeat the sign-in state to the
  // other listeners.
  if ((areas & kXamNotifyAreaSystem) != 0) listener.queue.emplace_back(kXamNotifySigninChanged, SignedInMaskLocked());
  return handle;
}

bool XNotifyGetNext(Handle listener, uint32_t wanted_id, uint32_t* id, uint32_t* parameter) {
  std::lock_guard lock(U().mutex);
  auto it = U().listeners.find(listener);
  if (it == U().listeners.end()) return false;
  auto& queue = it->second.queue;
  // Searches from the oldest entry, with 0 matching any id. With ids 10, 9, 10 queued, asking for
  // 9 takes the middle one and leaves the others in order.
  auto found = std::find_if(queue.begin(), queue.end(),
                            [wanted_id](const auto& n) { return wanted_id == 0 || n.first == wanted_id; });
  if (found == queue.end()) return false;
  if (id != nullptr) *id = found->first;
  if (parameter != nullptr) *parameter = found->second;
  // The entry is used up even when both output pointers are null. It goes last because `found` is
  // invalid afterwards.
  queue.erase(found);
  return true;
}

uint32_t XamShowSigninUI(uint32_t panes, uint32_t flags) {
  std::lock_guard lock(U().mutex);
  // A queued failure comes before the open-screen test, and leaves no record and no notification.
  if (!U().signin_failures.empty()) {
    const uint32_t status = U().signin_failures.front();
    U().signin_failures.pop_front();
    return status;
  }
  // Only a held screen stays open between calls, so this refuses a second one until CloseSigninUi.
  if (U().signin_open) return kXamInvalidParameter;
  U().signin_shown.push_back(ShownSigninUi{panes, flags});
  PostLocked(kXamNotifySystemUi, 1);
  // While held, only the opening (1) is posted now and CloseSigninUi posts the closing (0);
  // otherwise both are queued before this call returns.
  if (U().hold_signin) {
    U().signin_open = true;
  } else {
    // The program's one profile is signed in already: there is nothing to choose.
    PostLocked(kXamNotifySystemUi, 0);
  }
  return kXamSuccess;
}

uint32_t XamShowGamerCardUI(uint32_t user, uint64_t xuid) {
  if (user >= kXamMaxUsers) return kXamInvalidParameter;
  std::lock_guard lock(U().mutex);
  // Recorded whether or not the slot is signed in, and no notification is sent.
  U().gamer_cards.push_back(ShownGamerCard{user, xuid});
  return kXamSuccess;
}
