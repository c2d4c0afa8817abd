#pragma once
// The game's process-wide hub: creates and owns the managers, runs the fixed-step frame, serialises
// file access with its lock and ends the title through one quit path.

#include <atomic>
#include <cstdint>

#include "game/data/string_table.h"
#include "game/framework/frame_clock.h"
#include "game/framework/input_event_set.h"
#include "platform/sdk/sys/sys.h"

class ArchiveManager;
class InputManager;
class Renderer;
class SoundManager;
class StorageManager;
class StateMachine;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Init();
  void Frame();
  void Destroy();

  // The quit path, from any thread: the main thread relaunches at once; another thread sets the
  // exit request (the main thread relaunches at the end of its next frame) and ends itself.
  static void Quit();
  [[noreturn]] static void Relaunch();
  // The lock of the current engine; an engine must exist.
  static void Lock();
  static void Unlock();

  void OnButtonDown(int code) { input_events_.Press(code); }
  void OnButtonUp(int code) { input_events_.Release(code); }
  bool IsInFrontEnd() const;
  bool IsInGameplay() const;

  InputEventSet& input_events() { return input_events_; }
  InputManager* input_manager() const { return input_manager_; }
  ArchiveManager* archive_manager() const { return archive_manager_; }
  StringTable& string_table() { return string_table_; }
  Renderer* renderer() const { return renderer_; }
  SoundManager* sound_manager() const { return sound_manager_; }
  StorageManager* storage_manager() const { return storage_manager_; }
  StateMachine* top_state_manager() const { return top_state_manager_; }
  FrameClock& frame_clock() { return frame_clock_; }
  FrameRateCounter& frame_rate_counter() { return frame_rate_counter_; }
  uint32_t last_step_frame_time() const { return last_step_frame_time_; }
  uint32_t main_thread_id() const { return main_thread_id_; }
  bool exit_requested() const { return exit_request_; }
  // Set by the title when it hands over to the front end, which then rebuilds its menus and clears it.
  bool front_end_reset() const { return front_end_reset_; }
  void set_front_end_reset(bool on) { front_end_reset_ = on; }

  // The engine owns the machine from here on (the top state manager, or a test's machine).
  void SetTopStateManager(StateMachine* machine);

 private:
  uint32_t last_step_frame_time_ = 0;
  StateMachine* top_state_manager_ = nullptr;
  InputEventSet input_events_;
  InputManager* input_manager_ = nullptr;
  ArchiveManager* archive_manager_ = nullptr;
  StringTable string_table_;
  Renderer* renderer_ = nullptr;
  SoundManager* sound_manager_ = nullptr;
  StorageManager* storage_manager_ = nullptr;
  FrameClock frame_clock_{1};
  FrameRateCounter frame_rate_counter_;
  SysCriticalSection lock_;
  uint32_t main_thread_id_ = 0xFFFFFFFF;
  // Set by a worker's Quit, read by the main thread's frame.
  std::atomic<bool> exit_request_{false};
  bool front_end_reset_ = false;
};

// Allocates and constructs an engine; null when the allocation fails.
Engine* CreateEngine();

Engine* GetEngine();
Engine* GetEngineOrNull();
// The engine's archive manager; an engine must exist.
ArchiveManager* GetArchiveManager();

void ShowAchievementsUI();
