#pragma once
// The console's user calls: who is signed in and how, user ids and names, presence contexts and
// properties, the system notification queue, and the sign-in and gamer-card screens.

#include <cstdint>

#include "platform/quor/kernel/objects.h"

// Sign-in states.
inline constexpr uint32_t kXamUserNotSignedIn = 0;
inline constexpr uint32_t kXamUserSignedInLocally = 1;
inline constexpr uint32_t kXamUserSignedInOnline = 2;

// Notification areas and ids.
inline constexpr uint64_t kXamNotifyAreaSystem = 1;
inline constexpr uint64_t kXamNotifyAreaOnline = 2;
inline constexpr uint32_t kXamNotifySystemUi = 9;
inline constexpr uint32_t kXamNotifySigninChanged = 10;
inline constexpr uint32_t kXamNotifyStorageDevicesChanged = 11;
inline constexpr uint32_t kXamNotifyInputDevicesChanged = 18;
inline constexpr uint32_t kXamNotifyConnectionChanged = 0x02000001;

uint32_t XamUserGetSigninState(uint32_t user);
// 0, or 1167 (no user signed in at the slot) with *xuid cleared.
uint32_t XamUserGetXUID(uint32_t user, uint64_t* xuid);
// The user's name, NUL-terminated and cut to `size` bytes; 1167 when nobody is signed in there.
uint32_t XamUserGetName(uint32_t user, char* buffer, uint32_t size);
uint32_t XamUserSetContext(uint32_t user, uint32_t context_id, uint32_t value);
uint32_t XamUserSetProperty(uint32_t user, uint32_t property_id, uint32_t size, const void* value);

// A listener for the notifications of the given areas; the current sign-in state is queued to it
// at once, as the console tells a starting title. 0 when `areas` names none.
quor::kernel::Handle XamNotifyCreateListener(uint64_t areas);
// The oldest queued notification (of `wanted_id` when non-zero); false when there is none.
bool XNotifyGetNext(quor::kernel::Handle listener, uint32_t wanted_id, uint32_t* id, uint32_t* parameter);

// The sign-in screen: 0 when shown. It reports itself open and closed through notification 9.
uint32_t XamShowSigninUI(uint32_t panes, uint32_t flags);
uint32_t XamShowGamerCardUI(uint32_t user, uint64_t xuid);
