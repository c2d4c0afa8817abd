#pragma once
// Drives the running engine as a player would, frame by frame on the virtual clock, through the
// controller stand-in of user 0.

#include <cstdint>
#include <functional>
#include <string>

class ScreenManager;
class World;

namespace engine_driver {

// The controller's buttons the drives press.
inline constexpr uint16_t kPadUp = 0x0001;
inline constexpr uint16_t kPadDown = 0x0002;
inline constexpr uint16_t kPadLeft = 0x0004;
inline constexpr uint16_t kPadRight = 0x0008;
inline constexpr uint16_t kPadStart = 0x0010;
inline constexpr uint16_t kPadA = 0x1000;
inline constexpr uint16_t kPadB = 0x2000;
inline constexpr uint16_t kPadX = 0x4000;

// The console as an engine finds it when it starts: the game's generator at its first seed, the virtual
// clock at 1 s, no users, notifications, live session nor online rows, and controller 0 connected with
// nothing held. The caller then signs its
// profile in (and offers its storage).
void BeginConsole();
// The title's state and what BeginConsole set, back as the other tests expect them, once the engine is gone.
void EndConsole();

// One engine frame; the clock moves on one step.
void Frame();
void RunFrames(int frames);
// Frames until `done` holds, at most `limit`; whether it held.
bool RunUntil(const std::function<bool()>& done, int limit);
// The same for what another thread does (a level's load, an online call): at least `limit` frames, and as
// many more as a loaded machine runs while that thread is still at it, up to a minute.
bool RunUntilThreadDone(const std::function<bool()>& done, int limit);
// The controller's buttons down for two frames, then up for two.
void Press(uint16_t buttons);
// The top state's id.
int CurrentState();
// On the loading page of a built level: A, every half second, until play starts (at most 30 times);
// whether it did.
bool StartPlay();
// The name of the top screen of `screens`; "" for none.
std::string TopName(const ScreenManager* screens);
// The name of the front end's top screen.
std::string FrontEndScreen();
// The gameplay state's world; null when there is none.
World* WorldInPlay();

}  // namespace engine_driver
