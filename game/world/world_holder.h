#pragma once
// One world of a level state with its in-game display and its render thread. The world asks the display
// to show hints and screens.

#include <atomic>
#include <cstdint>

#include "platform/sdk/sys/sys.h"

class LevelInfo;
class LevelStateBase;
class MemoryStream;
class ProgressData;
class Renderer;
class Stream;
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
  // One step of the display's own animation.
  virtual void Update(Renderer* /*renderer*/) {}
  // Drawn over the world's scene on the render thread; its screens too when draw_screens is set.
  virtual void Draw(Renderer* /*renderer*/, uint8_t /*draw_screens*/) {}
  // The fade over the picture that the gameplay state computes each step.
  virtual void SetFadeLevel(float /*level*/) {}
};

// Fields in order: the owning state, its world, the display and the state's render-thread object. A holder
// made by its default constructor owns nothing (the caller fills in and frees its world and display); one
// made for a level owns both.
struct WorldHolder {
  WorldHolder() = default;
  // A new world for the level, starting from the saved state when there is one; the world stays null when
  // it cannot be allocated.
  WorldHolder(LevelInfo* level, ProgressData* progress, MemoryStream* saved_state);
  // Destroys and frees the world and the display it owns; the owner stops the render thread first.
  ~WorldHolder();
  WorldHolder(const WorldHolder&) = delete;
  WorldHolder& operator=(const WorldHolder&) = delete;

  // One part of the level's construction; true once the world is built (the display is made by the step
  // that completes it).
  bool LevelBuildStep();
  // The display for the world; its first frame is not drawn.
  void CreateHud();
  void Step(Renderer* renderer);
  void SaveState(Stream& stream);
  void LoadState(Stream& stream);
  void SetFeedbackEnabled(uint8_t on);

  // The world's render thread (built with the level states). The main thread hands it one frame at a
  // time and holds the frame token from QueueFrame until the thread has drawn that frame; while the thread
  // runs it owns the main graphics device.
  void StartRenderThread();
  // Joins the thread, then the calling thread owns the device again (also when no thread ran).
  void StopRenderThread();
  // Waits until the frame being drawn is done; with keep_token the caller then holds the token.
  void WaitForFrame(uint8_t keep_token);
  // Waits for the previous frame, prepares this one's transforms and queues it to the thread; nothing
  // without a running thread.
  void QueueFrame(Renderer* renderer);
  // One queued frame, on the render thread.
  void RenderFrame(Renderer* renderer);

  LevelStateBase* owner = nullptr;
  World* world = nullptr;
  WorldDisplay* display = nullptr;
  SysHandle renderThread = kSysNullHandle;
  std::atomic<uint8_t> running{0};
  SysHandle frameSemaphore = kSysNullHandle;
  bool ownsContents = false;
};

// Makes the in-game display of a world; the display is built beside the states and installs its maker
// here. Without one a world runs with no display.
using WorldDisplayMaker = WorldDisplay* (*)(World* world);
void SetWorldDisplayMaker(WorldDisplayMaker maker);
