#pragma once
// The engine started on a game folder with the renderer's files and a set of sounds, on the virtual clock,
// with helpers that wait for the audio thread and hold it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/services/sound_manager.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/audio/audio_control.h"
#include "platform/sdk/sys/sys.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/renderer_files.h"
#include "tests/support/sound_files.h"

namespace sound_test {

namespace control = sdk::audio::control;

// Returns once everything queued to the thread before has run.
inline void Drain(SysHandle thread) {
  const SysHandle done = Sys_CreateEvent(false, false);
  ASSERT_TRUE(Sys_QueueUserApc([](uintptr_t event) { Sys_SetEvent(static_cast<SysHandle>(event)); }, thread, done));
  ASSERT_EQ(Sys_WaitForSingleObject(done, 5000), kSysWaitObject0);
  Sys_CloseHandle(done);
}

// Holds the thread inside a queued call until opened, so that work queued meanwhile waits behind it.
class Gate {
 public:
  explicit Gate(SysHandle thread) : open_(Sys_CreateEvent(true, false)) {
    Sys_QueueUserApc([](uintptr_t event) { Sys_WaitForSingleObject(static_cast<SysHandle>(event), kSysInfinite); },
                     thread, open_);
  }
  ~Gate() {
    Open();
    Sys_CloseHandle(open_);
  }
  void Open() { Sys_SetEvent(open_); }

 private:
  SysHandle open_;
};

// Sound numbers 0 "click" (mono, 100 ms), 1 "wide" (stereo), 2 "hum" (mono, loops), 3 "blip" (mono) and
// 4 "absent" (no such cue in the bank).
inline sound_files::SoundSet TestSoundSet() {
  sound_files::SoundSet set = sound_files::EmptySoundSet();
  set.waves.push_back({"mono", 1, 44100, sound_files::Tone(4410, 440.0f, 8000)});
  set.waves.push_back({"stereo", 2, 44100, sound_files::Tone(8820, 440.0f, 8000)});
  set.cues = {{"click", "mono", 0.5f, false}, {"wide", "stereo", 1.0f, false}, {"hum", "mono", 1.0f, true},
              {"blip", "mono", 1.0f, false}};
  set.cue_names = {"click", "wide", "hum", "blip", "absent"};
  return set;
}

class SoundEngineTest : public data_test::GameFolderTest {
 protected:
  // Returns once the audio thread's initialisation has run, unless `wait` is false.
  void Start(const sound_files::SoundSet& set = TestSoundSet(), bool wait = true) {
    StartWithFiles(sound_files::SoundFiles(set), wait);
  }
  void StartWithFiles(const std::vector<std::pair<std::string, archive_builder::Bytes>>& files, bool wait = true) {
    quor::kernel::UseVirtualClock(1008);
    archive_builder::ArchiveBuilder builder(8);
    renderer_files::AddRendererFiles(builder, {renderer_files::ConfigEntry{}}, 6);
    for (const auto& [name, bytes] : files) builder.Add(name, bytes, archive_builder::kStored, 7);
    ASSERT_TRUE(builder.Write(data_test::Root()));
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->Init());
    manager_ = GetEngine()->sound_manager();
    ASSERT_NE(manager_, nullptr);
    if (wait) sound_test::Drain(manager_->audio_thread());
  }
  void Stop() {
    application_.reset();
    manager_ = nullptr;
    quor::app::ResetTitleState();
  }
  void TearDown() override {
    Stop();
    EXPECT_EQ(control::LiveEngineCount(), 0);
    EXPECT_EQ(control::LiveCueCount(), 0);
    EXPECT_EQ(control::LiveBankCount(), 0);
    control::Reset();
    quor::kernel::UseRealClock();
    GameFolderTest::TearDown();
  }

  // One frame's update, waited for.
  void Update() {
    manager_->Frame();
    sound_test::Drain(manager_->audio_thread());
  }
  void Drain() { sound_test::Drain(manager_->audio_thread()); }
  int SlotIndex(const SoundSlot* slot) { return static_cast<int>(slot - manager_->slots()); }
  static control::CueRecord Cue(const char* name) {
    const auto record = control::FindCue(name);
    EXPECT_TRUE(record.has_value()) << name;
    return record.value_or(control::CueRecord{});
  }

  std::unique_ptr<Application> application_;
  SoundManager* manager_ = nullptr;
};

}  // namespace sound_test
