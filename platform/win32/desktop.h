#pragma once
// The desktop the launcher's dialogs appear on (internal to platform/win32).

namespace win32::detail {

// DISPLAY or WAYLAND_DISPLAY names a display.
bool HasDisplay();
// Makes SDL use only the display servers the environment names (unless the player chose a video
// driver), so a display that answers nowhere gives no window rather than one drawn off screen.
void ChooseVideoDrivers();

}  // namespace win32::detail
