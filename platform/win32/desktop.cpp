/*
 * Reads the environment to tell whether a display is named and to hold SDL to the display servers
 * found there.
 */
#include "platform/win32/desktop.h"

#include <cstdlib>
#include <string>

#include <SDL.h>

namespace win32::detail {
namespace {

// A variable that is set but empty counts as not set.
bool Named(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool HasDisplay() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY"); }

void ChooseVideoDrivers() {
  if (Named("SDL_VIDEODRIVER")) return;
  std::string drivers;
  if (Named("WAYLAND_DISPLAY")) drivers = "wayland";
  // With both variables set the list is "wayland,x11", which SDL tries in that order.
  if (Named("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace win32::detail
