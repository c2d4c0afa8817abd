/*
 * Turns the world's state into the display drawn over a played level. Update runs once a step: it
 * copies health from the player and the character in contact, restarts timers where something
 * changed, and lets the timers move the positions. Draw reads those timers and positions without
 * advancing them, so the drawn frame rate does not alter the pace. The screens are a separate
 * stack, still updated and drawn when the rest of the display is left out.
 */
#include "game/states/hud/game_hud.h"

#include <cstdio>

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/level_state_base.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kShowSteps = 300;
constexpr int32_t kFlashSteps = 120;
constexpr int32_t kMessageFadeSteps = 30;
constexpr int32_t kPipSlots = 16;
constexpr uint32_t kShowCommand = 18;
constexpr char kPlayerPip = 18, kPlayerPipEmpty = 19, kContactPip = 20, kContactPipEmpty = 21;

// Without an archive manager the answer is -1, which NewSprite and ShowScreen take as no file.
int32_t FileId(const char* name) {
  ArchiveManager* archives = GetArchiveManager();
  return archives != nullptr ? archives->FindFile(name) : -1;
}

Renderer* EngineRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

Sprite* NewSprite(int32_t file_id, Renderer* renderer) {
  auto* sprite = GameNew<Sprite>();
  if (sprite == nullptr) return nullptr;
  if (file_id >= 0) sprite->SetTexture(file_id, renderer);
  sprite->SetTexCoords(guest_data::kZero, guest_data::kZero, guest_data::kOne, guest_data::kOne);
  return sprite;
}

void FreeSprite(Sprite* sprite) {
  if (sprite == nullptr) return;
  sprite->ReleaseTexture();
  GameDelete(sprite);
}

// A part shown while its timer runs rises to its line; once the timer is out it sinks below the screen.
void Slide(int32_t& timer, int32_t& position, int32_t threshold) {
  // The threshold is compared before the move, so a part rests just past it: with 620, a position
  // of 720 stops at 616 after 26 steps. Sinking ends the same way at 732, the first value above
  // 729.
  if (timer != 0) {
    --timer;
    if (position >= threshold) position -= 4;
  } else if (position <= 729) {
    position += 4;
  }
}

WorldDisplay* MakeHud(World* world) { return GameNew<GameHud>(world); }

}  // namespace

void InstallGameHud() { SetWorldDisplayMaker(&MakeHud); }

GameHud::GameHud(World* world_in) : world(world_in), fadeLevel(guest_data::kZero) {
  Renderer* renderer = EngineRenderer();
  screenManager = MakeLevelScreenManager(nullptr);
  flashSprite = NewSprite(FileId(guest_data::kHudFlashImageName), renderer);
  pipSprites = static_cast<Sprite**>(GameOperatorNew(sizeof(Sprite*) * kPipSpriteCount));
  if (pipSprites != nullptr) {
    const int32_t first = FileId(guest_data::kHudPipImageName);
    // The frames have consecutive file ids. A first id of -1 is passed on unchanged, since adding
    // i would turn it into the usable ids 0 to 28.
    for (int32_t i = 0; i < kPipSpriteCount; ++i) pipSprites[i] = NewSprite(first >= 0 ? first + i : -1, renderer);
  }
}

GameHud::~GameHud() {
  if (pipSprites != nullptr) {
    for (int32_t i = 0; i < kPipSpriteCount; ++i) FreeSprite(pipSprites[i]);
    GameOperatorDelete(pipSprites);
  }
  FreeSprite(flashSprite);
  GameDelete(screenManager);
}

void GameHud::ShowScreen(int32_t screen_file_id, int32_t argument) {
  if (screenManager == nullptr) return;
  // Whatever is on the stack goes first, so a negative id amounts to closing all screens.
  if (!screenManager->IsEmpty()) screenManager->PopAll();
  if (screen_file_id < 0) return;
  screenManager->PushScreen(static_cast<uint32_t>(screen_file_id), static_cast<uint32_t>(argument));
}

void GameHud::CloseScreens() {
  if (screenManager != nullptr && !screenManager->IsEmpty()) screenManager->PopAll();
}

uint8_t GameHud::IsScreenStackEmpty() const { return screenManager == nullptr || screenManager->IsEmpty() ? 1 : 0; }

void GameHud::SetShowCountdown(int32_t steps) {
  timeTimer = steps;
  leftTimer = steps;
}

void GameHud::ShowHint(int32_t value) {
  const Character* player = world != nullptr ? world->player : nullptr;
  const bool with_target = player != nullptr && player->IsLevelWithTarget() != 0;
  // The sign tells the screen which case it is in: 5 is passed as -5 when the player's target test
  // holds, and then the other parts stay up during the message.
  ShowScreen(FileId(guest_data::kHudHintScreenName), with_target ? -value : value);
  messageTimer = kShowSteps;
  messageHidesDisplay = with_target ? 0 : 1;
}

void GameHud::Update(Renderer*) {
  // While this test holds, the timers, positions and flash stand still and later resume where they
  // were.
  if (world == nullptr || world->IsPlayerNotInState4() != 0) {
    if (screenManager != nullptr) screenManager->Update();
    return;
  }
  if (Character* player = world->player) {
    if (player->IsCommandActive(kShowCommand)) timeTimer = leftTimer = kShowSteps;
    const int32_t h = player->health;
    // The stored health starts at -1, so the first reading shows the row without a flash. Later a
    // drop from 5 to 3 also starts the flash, while a gain from 3 to 4 only shows the row.
    if (h != playerHealth) {
      leftTimer = kShowSteps;
      if (h < playerHealth) flashCounter = 0;
    }
    playerHealth = h;
    playerMaximum = player->maxHealth;
    if (const Character* contact = player->contact) {
      contactHealth = contact->health;
      contactMaximum = contact->maxHealth;
      if (contactHealth > 0 && contactMaximum > 0) leftTimer = rightTimer = kShowSteps;
    } else {
      // Losing the contact lowers the right row at once; its last values are kept, so it still has
      // pips while it sinks.
      rightTimer = 0;
    }
  }
  // This must follow the timer restarts above and precede the slides, or a health change would
  // lift the parts during a message that hides them.
  if (messageTimer > 0 && messageHidesDisplay != 0) timeTimer = leftTimer = rightTimer = 0;
  Slide(timeTimer, timePosition, 620);
  Slide(leftTimer, leftPosition, 625);
  Slide(rightTimer, rightPosition, 625);
  if (screenManager != nullptr) screenManager->Update();
  if (messageTimer > 0 && --messageTimer == 0) {
    if (screenManager != nullptr) screenManager->PopAll();
    // No message is -1, not 0: Draw fades for 0 to 29, so a timer left at 0 would give later
    // screens an alpha of 0.
    messageTimer = -1;
  }
  if (flashCounter != -1 && ++flashCounter >= kFlashSteps) flashCounter = -1;
}

void GameHud::DrawPipRow(Renderer* renderer, int32_t x, int32_t y, int32_t maximum, int32_t health, char filled,
                         char empty, int32_t phase, int32_t step_x) {
  const int32_t step = world != nullptr ? static_cast<int32_t>(world->stepCount) : 0;
  for (int32_t i = 0; i < kPipSlots; ++i) {
    if (i < maximum) {
      const char text[2] = {i < health ? filled : empty, 0};
      renderer->DrawTextEx(static_cast<float>(x), static_cast<float>(y), text, 0, 0x99FFFFFF);
    }
    if (i < health && pipSprites != nullptr) {
      // Each frame lasts two steps, and 197 puts neighbouring slots 17 frames apart. At step 100
      // with phase 1, slot 0 shows 51 % 30 = 21 and slot 1 shows 248 % 30 = 8.
      const int32_t frame = (step / 2 + 197 * i + phase) % pipSpriteCount;
      if (Sprite* sprite = pipSprites[frame < 0 ? frame + pipSpriteCount : frame]) {
        sprite->SetRect(x - 7, y, static_cast<int32_t>(sprite->GetTextureWidth()) - 15,
                        static_cast<int32_t>(sprite->GetTextureHeight()) - 11);
        sprite->Draw(renderer, nullptr);
      }
    }
    x += step_x;
  }
}

void GameHud::Draw(Renderer* renderer, uint8_t draw_screens) {
  using namespace guest_data;
  if (renderer == nullptr) return;
  int32_t left = 0, right = 0, bottom = 0, top = 0;
  renderer->GetHudArea(&left, &right, &bottom, &top);
  // The layout is written for 1280 by 720 and shifted to the real edges: a bottom of 700 gives dy
  // = -20, so a time line at 616 is drawn at 596.
  const int32_t dx = right - 1280;
  const int32_t dy = bottom - 720;
  if (world == nullptr || world->IsPlayerNotInState4() != 0) {
    if (fadeLevel > kZero) renderer->DrawFadeSprite(fadeLevel);
    if (screenManager != nullptr) screenManager->Draw(renderer, kOne);
    return;
  }
  if (world->progress == nullptr) {
    const int32_t t = world->GetRemainingTime();
    const auto s = static_cast<int32_t>(static_cast<double>(static_cast<float>(t) * kHudSecondsPerStep) + kHudSecondsRound);
    char text[32];
    std::snprintf(text, sizeof text, kHudTimeFormat, s / 60, s % 60);
    renderer->DrawText(kScreenMatrixTranslate2X, static_cast<float>(timePosition + dy), kOne, kOne, kZero, text, 0,
                       0xAAFFFFFF, 0xFFFFFFFF, 12);
  }
  const char glyph[2] = {kPlayerPip, 0};
  const auto w = static_cast<int32_t>(renderer->MeasureText(kOne, kOne, glyph, 0));
  DrawPipRow(renderer, left + 60, leftPosition + dy, playerMaximum, playerHealth, kPlayerPip, kPlayerPipEmpty, 1, w);
  // This row runs leftwards: with w = 20 and dx = 0 its first slot is at 1190 and the next at
  // 1170.
  DrawPipRow(renderer, dx + 1220 - w - w / 2, rightPosition + dy, contactMaximum, contactHealth, kContactPip,
             kContactPipEmpty, 3153, -w);

  float alpha = kOne;
  // The timer counts down from 300, so high values fade in and low ones fade out: 290 and 10 both
  // give ten fade steps. Only the screens use this alpha.
  if (messageTimer >= 0 && messageTimer < kMessageFadeSteps) {
    alpha = static_cast<float>(messageTimer) * kHudMessageFadeStep;
  } else if (messageTimer >= kMessageFadeSteps && kShowSteps - messageTimer < kMessageFadeSteps) {
    alpha = static_cast<float>(kShowSteps - messageTimer) * kHudMessageFadeStep;
  }
  if (flashCounter != -1 && flashSprite != nullptr) {
    const float f =
        flashCounter >= 0 && flashCounter < kFlashSteps ? static_cast<float>(kFlashSteps - flashCounter) * kHudFlashStep : kZero;
    const auto a = static_cast<uint32_t>(static_cast<int32_t>(f * kAlphaScale));
    flashSprite->colour = (a << 24) | (flashSprite->colour & 0x00FFFFFFu);
    flashSprite->SetRect(left, top, right - left, bottom - top);
    flashSprite->Draw(renderer, nullptr);
  }
  // The fade covers the time, pips and flash but not the screens, which are drawn after it.
  if (fadeLevel > kZero) renderer->DrawFadeSprite(fadeLevel);
  if (draw_screens != 0 && screenManager != nullptr) screenManager->Draw(renderer, alpha);
}
