/*
 * Runs the title in phases chosen by one counter, `countdown`: -1 while the splash list plays, 60
 * while the prompt waits for a key, 59 down to 1 while the loading bar fills, and 0 once the front
 * end has been asked for. Update moves the phases on, and Render draws what `countdown`,
 * `splashIndex`, `splashFrame` and `moviePlayer` describe. The movie slot is shared between them:
 * StepSplash makes the player, and the render that meets the movie's end releases it and advances
 * the index. Enter must build the list before StepSplash runs, and EndSequence sets the index to
 * -1, which switches Render from splashes to bar and prompt.
 */
#include "game/states/title_state.h"

#include <cmath>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/render/renderer.h"
#include "game/services/background_loader.h"
#include "game/services/live_services.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/services/storage_support.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "platform/quor/kernel/xam.h"
#include "platform/sdk/movie/movie.h"
#include "platform/sdk/online/online_user.h"
#include "platform/sdk/sys/sys_user.h"

namespace {

constexpr int kSkipButton = 19;
constexpr int32_t kTitleSound = 5;
// The first row is the text colour, the second row the second colour. Within a row the two ends
// differ only in the top byte, 0xFF against 0xAA, so the pulse leaves the hue alone.
constexpr uint32_t kPromptColours[2][2] = {{0xFF88FE8C, 0xAA88FE8C}, {0xFF175719, 0xAA175719}};
constexpr uint32_t kNoticeColour = 0xFF88FE8C;
constexpr uint32_t kNoticeSecondColour = 0xFF175719;
constexpr uint32_t kCentredBothWays = 36;
// The listener the front end sets: z and the default distance scale as the 16.16 values -15 and 25.
constexpr int32_t kListenerZ = -15 * 65536;
constexpr int32_t kListenerDistanceScale = 25 * 65536;

// An id without a string is expanded as an empty text, so the expansion is not handed a null
// pointer.
std::string Expanded(uint32_t string_id) {
  const char* text = GetString(string_id);
  return ExpandStorageText(text != nullptr ? text : "");
}

// The range check comes before the shift because callers may pass -1 for no user, and shifting a
// 32-bit value by a negative count or by 32 and more is undefined. Slot 2 tests bit value 4.
bool IsSignedIn(int32_t slot) {
  return slot >= 0 && slot < 32 && (GetNotificationPumpState().gSignedInBits & (1u << slot)) != 0;
}

// Takes at most one waiting keystroke off the queue; finding none is fine, so the result is
// ignored.
void DropKeystroke() {
  XamKeystroke ignored;
  Sys_InputGetKeystroke(kXamAnyUser, kXamInputFlagGamepad, &ignored);
}

}  // namespace

// Locales listed with a bare break have no screen file. Any other number from 1 to 36 without a
// case of its own takes entry 4, so 2 does, while 0 and 37 get none. A missing archive manager
// also gives -1, which BuildSplashSequence reads as no entry to add.
int32_t FindLocaleScreenFile() {
  const uint32_t locale = Sys_GetLocale();
  const char* name = nullptr;
  switch (locale) {
    case 1: case 24: name = guest_data::kTitleLocaleScreenFiles[0]; break;
    case 5: case 36: name = guest_data::kTitleLocaleScreenFiles[1]; break;
    case 13: name = guest_data::kTitleLocaleScreenFiles[2]; break;
    case 20: name = guest_data::kTitleLocaleScreenFiles[3]; break;
    case 4: case 6: case 7: case 8: case 15: case 17: case 21: case 22: case 28: case 30: case 34: break;
    default:
      if (locale >= 1 && locale <= 36) name = guest_data::kTitleLocaleScreenFiles[4];
      break;
  }
  ArchiveManager* archives = GetArchiveManager();
  return name != nullptr && archives != nullptr ? archives->FindFile(name) : -1;
}

// Each call consumes one keystroke, even when it is the wrong key. With nothing queued `slot` is
// not written, so the caller should set it beforehand, as Update does with -1.
bool PollStartKey(int32_t* slot) {
  XamKeystroke key;
  if (Sys_InputGetKeystroke(kXamAnyUser, kXamInputFlagGamepad, &key) != kXamSuccess) return false;
  if (slot != nullptr) *slot = key.user_index;
  return key.virtual_key == kXamKeyPadA || key.virtual_key == kXamKeyPadStart;
}

TitleState::TitleState(StateMachine* owner, Engine* engine) : State(owner), engine(engine) {}

// The loader is released before its memory is freed. The movie player goes back through the movie
// library's own release call, not through GameDelete.
TitleState::~TitleState() {
  if (loader != nullptr) {
    loader->Release();
    GameDelete(loader);
  }
  GameDelete(loadingBar);
  if (moviePlayer != nullptr) Movie_ReleaseObject(moviePlayer);
  // Screens still held when the state goes without having been left.
  DeleteSplashScreens();
}

// The value the last visit left in `countdown` picks the branch. The initial -1, or a countdown
// stopped at 37, say, builds the splash list from the start; 0, reached when Update has run the
// countdown out, goes straight to the prompt.
void TitleState::Enter() {
  if (countdown != 0) {
    // A first visit. Entered again before its countdown ended (the title asked for anew), the one loader
    // stays, and so does the running preload.
    if (loader == nullptr) loader = GameNew<BackgroundLoader>();
    // A movie left playing would otherwise play over the new list's first entry.
    if (moviePlayer != nullptr) {
      Movie_ReleaseObject(moviePlayer);
      moviePlayer = nullptr;
    }
    // AddSplash frees old screens only in the slots it fills, so a shorter new list would
    // otherwise leave some behind.
    DeleteSplashScreens();
    BuildSplashSequence();
    countdown = kSequenceRunning;
    // A loader that is still busy is left alone, so its list is not rebuilt under a running
    // preload.
    if (loader != nullptr && loader->IsIdle()) {
      loader->Finish(false);
      loader->BuildLoadList();
      loader->Start();
    }
    return;
  }
  // A key press left over from the state before would otherwise be read by the first Update as the
  // start key.
  DropKeystroke();
  countdown = kPromptWaiting;
  if (loadingBar != nullptr) {
    loadingBar->centreVisible = 1;
    loadingBar->SetProgress(guest_data::kTitleRevisitLoadingBarProgress);
  }
  // Filled only on a revisit, so a first visit's prompt comes without the notice. The text is then
  // kept for later visits.
  if (!signInNoticeText) signInNoticeText = Expanded(kSignInNoticeStringId);
  if (StorageManager* storage = engine != nullptr ? engine->storage_manager() : nullptr) storage->UnloadAll();
}

void TitleState::SetLoadingBarProgress(float value) {
  if (loadingBar != nullptr) loadingBar->SetProgress(value);
}

void TitleState::DrawLoadingBar(Renderer* renderer) {
  if (loadingBar != nullptr) loadingBar->Draw(renderer);
}

// The loader and the loading bar stay for the next visit; only the splash screens go.
void TitleState::Exit() {
  if (engine != nullptr) engine->set_front_end_reset(true);
  DeleteSplashScreens();
}

// Clearing the pointers lets the destructor run this again after Exit without a double free. A
// null pointer also marks the movie slot, so the list must be rebuilt before it is stepped again.
void TitleState::DeleteSplashScreens() {
  for (SplashEntry& entry : splashes) {
    GameDelete(entry.screens);
    entry.screens = nullptr;
  }
}

// With a locale screen the list has six entries, exactly kMaxSplashes; without one it has five and
// the movie moves from index 2 to index 1. Another AddSplash here needs a larger limit, or the
// last entry is dropped.
void TitleState::BuildSplashSequence() {
  splashCount = 0;
  const int32_t locale_file = FindLocaleScreenFile();
  if (locale_file != -1) AddSplash(locale_file, static_cast<uint32_t>(locale_file), 45, 60, 45, 0);
  ArchiveManager* archives = GetArchiveManager();
  auto file = [archives](int n) { return archives != nullptr ? archives->FindFile(guest_data::kTitleSplashScreenFiles[n]) : -1; };
  AddSplash(file(0), 0, 45, 60, 45, 0);
  AddSplash(-1, 0, 0, 0, 0, 0);  // the logo movie
  AddSplash(file(1), 0, 30, 300, 30, 0);
  // The next entry fades in during this one's 60 fade-out steps, and its own 60 fade-in steps are
  // then skipped.
  AddSplash(file(2), 0, 30, 30, 60, 1);
  AddSplash(file(3), 0, 60, 30, 30, 0);
  splashIndex = 0;
  splashFrame = 0;
}

void TitleState::AddSplash(int32_t screen_file, uint32_t argument, int32_t fade_in, int32_t hold, int32_t fade_out,
                           uint8_t cross_fade_to_next) {
  if (splashCount >= kMaxSplashes) return;
  SplashEntry& entry = splashes[splashCount];
  GameDelete(entry.screens);
  entry.screens = nullptr;
  if (screen_file != -1) {
    // The game's manager, without its background.
    entry.screens = GameNew<GameScreenManager>(false);
    // A screen file that does not load is reported as the data fault it is; the entry then shows nothing.
    if (entry.screens != nullptr) entry.screens->PushScreen(static_cast<uint32_t>(screen_file), argument);
  }
  entry.fadeIn = fade_in;
  entry.hold = hold;
  entry.fadeOut = fade_out;
  entry.crossFadeToNext = cross_fade_to_next;
  splashCount += 1;
}

// For 30, 300, 30: frame 15 gives 15/30, frames 30 to 330 are full, and frame 345 gives (360 -
// 345)/30, again a half. Past the total the result would be negative, but StepSplash leaves an
// entry as soon as its frame reaches the total.
float TitleState::SplashAlpha(const SplashEntry& entry, int32_t frame) {
  // A phase of no length is skipped rather than divided by.
  if (frame <= entry.fadeIn)
    return entry.fadeIn > 0 ? static_cast<float>(frame) / static_cast<float>(entry.fadeIn)
                            : guest_data::kScreenFullWeight;
  if (frame <= entry.fadeIn + entry.hold) return guest_data::kScreenFullWeight;
  if (entry.fadeOut <= 0) return 0.0f;
  return static_cast<float>(entry.fadeIn + entry.hold + entry.fadeOut - frame) / static_cast<float>(entry.fadeOut);
}

void TitleState::Update() {
  // This also covers 0, after the front end was requested: the index is -1 by then, so StepSplash
  // returns at once.
  if (countdown <= 0) {
    StepSplash();
    // The sequence and the movie advance at most once per drawn frame.
    owner()->set_stop_flag(true);
    return;
  }
  if (countdown == kPromptWaiting) {
    // A revisit arrives without the text, because the reset below cleared it when the last
    // countdown began.
    if (!promptText) promptText = Expanded(kPromptStringId);
    int32_t slot = -1;
    if (!PollStartKey(&slot)) return;
    if (!IsSignedIn(slot)) {
      // That controller's user is not signed in: the console's sign-in screen is asked for instead.
      NotificationPumpState& pump = GetNotificationPumpState();
      // The flag is raised once and not while system UI is up, so repeated presses do not pile up
      // requests. The countdown stays at 60 and the prompt remains.
      if (!pump.gSystemUiShowing && !pump.gSigninUiRequested) pump.gSigninUiRequested = true;
      return;
    }
    LiveServices::TrySetActiveUser(&slot);
    promptText.reset();
  } else {
    // The countdown pauses while the number of signed-in users is out of range.
    const NotificationPumpState& pump = GetNotificationPumpState();
    if (pump.gSignedInCount < pump.gMinSignedInUsers || pump.gSignedInCount > pump.gMaxSignedInUsers) return;
  }
  // Worked out before the decrement: the update that accepts the key sets 0 steps, and the one
  // that brings the countdown to 0 sets 59.
  if (loadingBar != nullptr)
    loadingBar->SetProgress(static_cast<float>(kPromptWaiting - countdown) * guest_data::kTitleCountdownProgressStep);
  countdown -= 1;
  if (countdown == 0) {
    // The front end is made only from the game's level order: without it the title has nowhere to go.
    if (owner() != nullptr && owner()->GetState(kFrontEndStateId) == nullptr) {
      QuitOnDataFault(guest_data::kLevelOrderFileName, "the level order file is missing");
      return;
    }
    RequestOwnerState(kFrontEndStateId);
    if (engine != nullptr) engine->set_front_end_reset(true);
  }
}

void TitleState::StepSplash() {
  if (splashIndex == kSequenceRunning) return;
  // The movie slot's end moves the index on from the render; past the last entry the sequence is over.
  if (splashIndex >= splashCount || splashIndex < 0) {
    EndSequence();
    return;
  }
  SplashEntry& entry = splashes[splashIndex];
  // The first call makes the player and later calls only wait, as RenderMovieFrame advances the
  // index when playback ends.
  if (entry.screens == nullptr) {
    if (moviePlayer != nullptr) return;
    Renderer* renderer = engine != nullptr ? engine->renderer() : nullptr;
    MovieCreateParams params;
    params.file_name = guest_data::kTitleLogoMovieFileName;
    params.device = renderer != nullptr ? renderer->mainDevice : nullptr;
    const int32_t status = Movie_CreatePlayer(&params, &moviePlayer);
    if (status < 0 || moviePlayer == nullptr) {
      moviePlayer = nullptr;
      QuitOnGameFolderFault(guest_data::kTitleLogoMovieName, "the logo movie does not play (status 0x%08X)",
                            static_cast<uint32_t>(status));
      // Should the quit return, the sequence goes on without the movie.
      splashIndex += 1;
      return;
    }
    MovieInfo info;
    Movie_QueryInfo(moviePlayer, &info);
    return;
  }
  splashFrame += 1;
  const bool skipped = engine != nullptr && engine->input_events().WasPressed(kSkipButton);
  // The skip button ends only the entry on show, and takes the same path as an entry that ran its
  // full length.
  if (splashFrame < entry.fadeIn + entry.hold + entry.fadeOut && !skipped) return;
  if (splashIndex >= splashCount - 1) {
    EndSequence();
  } else if (entry.crossFadeToNext != 0) {
    // The next entry has faded in underneath already.
    splashIndex += 1;
    // Starting at the end of its fade-in gives full opacity at once, so the picture does not dip
    // after the cross-fade.
    splashFrame = splashes[splashIndex].fadeIn;
  } else {
    splashIndex += 1;
    splashFrame = 0;
  }
}

void TitleState::EndSequence() {
  splashIndex = kSequenceRunning;
  PollStartKey(nullptr);  // a keystroke pending from the sequence does not pass the prompt
  promptText = Expanded(kPromptStringId);
  countdown = kPromptWaiting;
  // The listener is placed before the sound starts.
  if (SoundManager* sounds = engine != nullptr ? engine->sound_manager() : nullptr) {
    const float position[3] = {guest_data::kTitleListenerX, guest_data::kTitleListenerY, FixedToFloat(kListenerZ)};
    sounds->SetListener(position, guest_data::kTitleListenerFront, FixedToFloat(kListenerDistanceScale));
    sounds->PlaySoundIfIdle(kTitleSound);
  }
}

void TitleState::Render(Renderer* renderer) {
  if (renderer == nullptr) return;
  // The movie takes the whole frame and presents it itself, so none of the scene calls below run
  // for it.
  if (moviePlayer != nullptr) {
    RenderMovieFrame(renderer);
    return;
  }
  GfxDevice* device = renderer->mainDevice;
  renderer->BeginScene(0);
  renderer->SetPass(kPass2D);
  Gfx_Clear(device, 0, nullptr, kGfxClearTarget0 | kGfxClearDepth | kGfxClearStencil, 0xFF000000,
            renderer->clearDepth, 0);
  if (splashIndex >= 0 && splashIndex < splashCount) DrawSplash(renderer);
  if (splashIndex == kSequenceRunning) {
    // Made here rather than in Enter because loading the bar needs the renderer.
    if (loadingBar == nullptr) {
      loadingBar = GameNew<LoadingBar>();
      if (loadingBar != nullptr) loadingBar->Load(renderer);
    }
    DrawLoadingBar(renderer);
    if (countdown == kPromptWaiting) DrawPrompt(renderer);
  }
  renderer->FinishCapturePass();
  renderer->EndScene(-1);
  renderer->Present();
}

void TitleState::RenderMovieFrame(Renderer* renderer) {
  GfxDevice* device = renderer->mainDevice;
  Gfx_Clear(device, 0, nullptr, kGfxClearTarget0, 0, renderer->clearDepth, 0);
  const int32_t status = Movie_RenderNextFrame(moviePlayer);
  // The player leaves its own objects bound.
  Gfx_SetVertexShader(device, nullptr);
  Gfx_SetPixelShader(device, nullptr);
  Gfx_SetVertexDeclaration(device, nullptr);
  // A playback error counts as the end, so a broken movie cannot hold up the sequence.
  if (status < 0 || status == kMovieEnded) {
    Movie_ReleaseObject(moviePlayer);
    moviePlayer = nullptr;
    // `splashFrame` needs no reset: it was set to 0 on reaching the movie slot, and StepSplash
    // does not count frames there.
    splashIndex += 1;
    Gfx_SetViewportEnable(device, 1);
    Gfx_SetZEnable(device, 1);
  }
  renderer->Present();
}

void TitleState::DrawSplash(Renderer* renderer) {
  const SplashEntry& entry = splashes[splashIndex];
  if (entry.screens == nullptr) return;  // the movie slot before its player is made
  const float alpha = SplashAlpha(entry, splashFrame);
  const bool fading_out = splashFrame > entry.fadeIn + entry.hold;
  // The two weights add up to full. With 30, 30, 60 at frame 90 this entry has 30/60 and the next
  // gets the other half; the next is drawn first and so lies underneath.
  if (fading_out && entry.crossFadeToNext != 0 && splashIndex + 1 < splashCount) {
    if (ScreenManager* next = splashes[splashIndex + 1].screens)
      next->Draw(renderer, guest_data::kScreenFullWeight - alpha);
  }
  entry.screens->Draw(renderer, alpha);
}

// The pulse advances once per drawn prompt, so its speed follows the frame rate. One `t` blends
// both colours, which keeps them in step.
void TitleState::DrawPrompt(Renderer* renderer) {
  pulseCounter += 1;
  const float t = (guest_data::kScreenFullWeight +
                   std::sin(static_cast<float>(pulseCounter) * guest_data::kTitlePulseFrequency)) *
                  guest_data::kTitlePulseScale;
  if (promptText) {
    const uint32_t colour = Screen::LerpColour(kPromptColours[0][0], kPromptColours[0][1], t);
    const uint32_t second = Screen::LerpColour(kPromptColours[1][0], kPromptColours[1][1], t);
    renderer->DrawText(guest_data::kTitlePromptX, guest_data::kTitlePromptY, guest_data::kTitlePromptScale,
                       guest_data::kTitlePromptScale, guest_data::kScreenTextLineSpacing, promptText->c_str(),
                       guest_data::kScreenTextFont, colour, second, kCentredBothWays);
  }
  // Checked on every draw, so the notice disappears as soon as the active user is signed in; an
  // active user of -1 counts as not signed in.
  if (signInNoticeText && !IsSignedIn(LiveServices::gActiveUser.load())) {
    renderer->DrawText(guest_data::kTitleNoticeX, guest_data::kTitleNoticeY, guest_data::kTitlePromptScale,
                       guest_data::kTitlePromptScale, guest_data::kScreenTextLineSpacing, signInNoticeText->c_str(),
                       guest_data::kScreenTextFont, kNoticeColour, kNoticeSecondColour, kCentredBothWays);
  }
}
