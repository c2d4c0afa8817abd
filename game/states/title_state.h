#pragma once
// Top-level state 0, the first the engine enters and the one a sign-in change sends the game back to. On
// its first visit it plays the splash sequence (full-screen screens faded in, held and faded out, with the
// logo movie in one slot) while the game's background loader preloads the common files; then the title
// prompt waits for A or START from a signed-in user's controller, a one-second countdown fills the loading
// bar, and the front end is asked for. Later visits show the prompt at once.

#include <cstdint>
#include <optional>
#include <string>

#include "game/framework/state_machine.h"
#include "game/states/loading_bar.h"
#include "game/states/loading_page.h"
#include "game/states/level_state_base.h"
#include "game/states/top_state_manager.h"

class BackgroundLoader;
class Engine;
class Renderer;
class ScreenManager;
struct MoviePlayer;

struct SplashEntry {
  ScreenManager* screens = nullptr;  // owned, a game screen manager; null for the movie slot
  int32_t fadeIn = 0;
  int32_t hold = 0;
  int32_t fadeOut = 0;
  uint8_t crossFadeToNext = 0;  // the next entry fades in while this one fades out
};

// The string ids of the start prompt (text file 17, string 0) and of the sign-in notice (text file 4,
// string 16).
inline constexpr uint32_t kPromptStringId = 4352;
inline constexpr uint32_t kSignInNoticeStringId = 1040;

class TitleState : public State, public BackgroundLoaderOwner, public LoadingBarOwner, public LoadingPageSource {
 public:
  static constexpr int kMaxSplashes = 6;
  static constexpr int32_t kPromptWaiting = 60;
  static constexpr int32_t kSequenceRunning = -1;

  TitleState(StateMachine* owner, Engine* engine);
  ~TitleState() override;

  void Enter() override;
  void Exit() override;
  void Update() override;
  void Render(Renderer* renderer) override;
  int GetId() const override { return kTitleStateId; }
  BackgroundLoader* GetBackgroundLoader() override { return loader; }
  // The loading bar, made by the first frame after the splash sequence; null until then.
  LoadingBar* GetLoadingBar() override { return loadingBar; }
  void SetLoadingBarProgress(float value) override;
  void DrawLoadingBar(Renderer* renderer) override;

  void BuildSplashSequence();
  // A file id of -1 adds an entry without screens, which plays like the movie slot.
  void AddSplash(int32_t screen_file, uint32_t argument, int32_t fade_in, int32_t hold, int32_t fade_out,
                 uint8_t cross_fade_to_next);
  void StepSplash();
  // The entry's opacity at `frame` steps: rising over fadeIn, full (W) over hold, falling over fadeOut.
  static float SplashAlpha(const SplashEntry& entry, int32_t frame);

  // Fields in order.
  Engine* engine;
  BackgroundLoader* loader = nullptr;     // owned
  LoadingBar* loadingBar = nullptr;  // owned
  int32_t splashIndex = kSequenceRunning;
  int32_t splashFrame = 0;
  int32_t splashCount = 0;
  SplashEntry splashes[kMaxSplashes];
  MoviePlayer* moviePlayer = nullptr;
  int32_t countdown = kSequenceRunning;
  std::optional<std::string> promptText;
  std::optional<std::string> signInNoticeText;
  int32_t pulseCounter = 0;

 private:
  // The last entry has ended: the prompt takes over.
  void EndSequence();
  void DrawSplash(Renderer* renderer);
  void DrawPrompt(Renderer* renderer);
  void RenderMovieFrame(Renderer* renderer);
  void DeleteSplashScreens();
};

// The archive file id of the console locale's splash screen file; -1 when the locale has none.
int32_t FindLocaleScreenFile();
// The next keystroke of any controller: true when it is A or START (down, up or repeat); `slot`, when
// given, receives the keystroke's user slot whatever its key.
bool PollStartKey(int32_t* slot);
