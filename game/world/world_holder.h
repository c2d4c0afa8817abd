#pragma once
// What the level state that owns a world gives it: the holder with the in-game display, which the world
// asks to show hints and screens.

#include <cstdint>

class State;
class World;

// The in-game display as the world uses it.
class WorldDisplay {
 public:
  virtual ~WorldDisplay() = default;
  // Clears the display's screens and shows the hint screen with the message id.
  virtual void ShowHint(int32_t message_id) = 0;
  // Clears the display's screens and shows that screen file with the argument.
  virtual void ShowScreen(int32_t screen_file_id, int32_t argument) = 0;
  virtual void ClearScreens() = 0;
  virtual uint8_t IsEmpty() = 0;
  // Steps the display keeps showing its status element.
  virtual void SetShowCountdown(int32_t steps) = 0;
};

// Fields in order: the owning state, its world, the display and the state's render-thread object.
struct WorldHolder {
  State* state = nullptr;
  World* world = nullptr;
  WorldDisplay* display = nullptr;
  void* renderThread = nullptr;
};
