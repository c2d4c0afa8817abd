#pragma once
// Drives the running engine as a player would, frame by frame on the virtual clock, through the
// controller stand-in of user 0.

#include <cstdint>
#include <functional>
#include <string>

class ScreenManager;

namespace engine_driver {

// One engine frame; the clock moves on one step.
void Frame();
void RunFrames(int frames);
// Frames until `done` holds, at most `limit`; whether it held.
bool RunUntil(const std::function<bool()>& done, int limit);
// The controller's buttons down for two frames, then up for two.
void Press(uint16_t buttons);
// The top state's id.
int CurrentState();
// The name of the top screen of `screens`; "" for none.
std::string TopName(const ScreenManager* screens);

}  // namespace engine_driver
