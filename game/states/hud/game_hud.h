#pragma once
// The in-game display over a played level: the remaining time at the bottom, the player's health pips on
// the left and those of the character in contact on the right (each filled pip topped by an animated
// sprite), a flash after the player loses health, the picture's fade and a stack of hint screens. The parts
// slide in from the bottom when something changes, or while the player holds the show command, and slide
// out again after 300 steps.

#include <cstdint>

#include "game/world/world_holder.h"

class Renderer;
class ScreenManager;
class Sprite;
class World;

class GameHud : public WorldDisplay {
 public:
  static constexpr int32_t kPipSpriteCount = 30;

  explicit GameHud(World* world);
  ~GameHud() override;
  GameHud(const GameHud&) = delete;
  GameHud& operator=(const GameHud&) = delete;

  // Once per step.
  void Update(Renderer* renderer) override;
  // Once per drawn frame over the world's scene; the screens too when draw_screens is set.
  void Draw(Renderer* renderer, uint8_t draw_screens) override;
  void SetFadeLevel(float level) override { fadeLevel = level; }

  // The world's requests.
  void ShowHint(int32_t value) override;
  void ShowScreen(int32_t screen_file_id, int32_t argument) override;
  void ClearScreens() override { CloseScreens(); }
  uint8_t IsEmpty() override { return IsScreenStackEmpty(); }
  void SetShowCountdown(int32_t steps) override;
  void CloseScreens();
  uint8_t IsScreenStackEmpty() const;

  // Fields in order.
  World* world;
  int32_t timeTimer = 300;
  int32_t timePosition = 720;
  int32_t playerHealth = -1;
  int32_t playerMaximum = -1;
  int32_t leftTimer = 300;
  int32_t rightTimer = 0;
  int32_t contactHealth = -1;
  int32_t contactMaximum = -1;
  int32_t leftPosition = 720;
  int32_t rightPosition = 720;
  ScreenManager* screenManager = nullptr;  // owned
  int32_t messageTimer = -1;
  uint8_t messageHidesDisplay = 0;
  Sprite* flashSprite = nullptr;  // owned
  int32_t flashCounter = -1;
  float fadeLevel;
  Sprite** pipSprites = nullptr;  // owned, kPipSpriteCount of them
  int32_t pipSpriteCount = kPipSpriteCount;

 private:
  void DrawPipRow(Renderer* renderer, int32_t x, int32_t y, int32_t maximum, int32_t health, char filled,
                  char empty, int32_t phase, int32_t step_x);
};

// Installs the HUD as the display of every world a level state builds.
void InstallGameHud();
