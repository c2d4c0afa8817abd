/*
 * Drives the sound manager from the game's side and checks what its audio thread does to the cues.
 * A play call takes a slot at once and queues the preparation; Drain lets that run, and Update
 * queues one frame's work, which starts prepared cues, places positional ones and frees the slots
 * of stopped ones, and waits for it. A Gate holds the audio thread where a test needs calls to
 * overtake queued work. The scripted audio engine records what reached each cue, so the tests read
 * its records beside the slots. The last test calls the static ApplyCueDsp on an engine of its
 * own, without a game.
 */
#include "game/services/sound_manager.h"

#include <gtest/gtest.h>

#include "platform/quor/log_control.h"

#include <chrono>
#include <thread>
#include <vector>

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "tests/game/services/sound_test_fixture.h"

namespace {

using sound_test::control::Call;
using sound_test::Gate;
using sound_test::SoundEngineTest;
namespace control = sdk::audio::control;

constexpr float kOrigin[3] = {0, 0, 0};
constexpr float kAhead[3] = {0, 0, 1};

class SoundManagerTest : public SoundEngineTest {};

TEST_F(SoundManagerTest, PlaysNothingUntilTheAudioThreadHasTheEngine) {
  // Creation is held before the start, and the start is told not to wait: its Drain would queue
  // behind the held creation and give up after five seconds.
  control::HoldCreate(true);
  Start(sound_test::TestSoundSet(), false);
  EXPECT_EQ(manager_->PlaySound(0), nullptr);
  EXPECT_EQ(manager_->PlaySoundAt(0, kOrigin, 0, 1.0f), nullptr);
  EXPECT_EQ(manager_->PlaySoundIfIdle(0), nullptr);
  EXPECT_STREQ(manager_->GetSoundName(0), "");
  control::HoldCreate(false);
  Drain();
  EXPECT_NE(manager_->PlaySound(0), nullptr);
  EXPECT_STREQ(manager_->GetSoundName(1), "wide");
}

TEST_F(SoundManagerTest, TheAudioThreadPinsItselfToHardwareThreadTwo) {
  Start();
  // Setting it again reports the hardware thread it had.
  EXPECT_EQ(Sys_SetThreadProcessor(manager_->audio_thread(), 2), 2);
}

TEST_F(SoundManagerTest, SoundNumbersOutsideTheListPlayNothing) {
  Start();
  // The test set has five names, 0 to 4, so 5 is the first number past the end and -1 the last
  // before the beginning.
  for (int32_t sound : {-1, 5, 1000}) {
    EXPECT_EQ(manager_->PlaySound(sound), nullptr) << sound;
    EXPECT_STREQ(manager_->GetSoundName(sound), "") << sound;
  }
  EXPECT_EQ(manager_->used_slot_count(), 0);
}

TEST_F(SoundManagerTest, AFullPoolGivesNullAndTheLowestFreedSlotIsReused) {
  Start();
  std::vector<SoundSlot*> slots;
  // Slots are taken on the calling thread, so five plays in a row fill the pool without the audio
  // thread having done anything.
  for (int i = 0; i < 5; ++i) slots.push_back(manager_->PlaySound(3));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SlotIndex(slots[i]), i);
  EXPECT_EQ(manager_->PlaySound(3), nullptr);
  Update();  // prepared cues start
  // Slot 3 is stopped before slot 1, so that getting slot 1 back first shows the choice to go by
  // position and not by the order of release.
  manager_->StopSound(slots[3]);
  manager_->StopSound(slots[1]);
  Update();  // stopping -> stopped
  EXPECT_EQ(manager_->PlaySound(0), nullptr) << "a stopped slot stays taken until an update sees it stopped";
  Update();  // freed
  EXPECT_EQ(manager_->PlaySound(0), slots[1]);
  EXPECT_EQ(manager_->PlaySound(0), slots[3]);
}

TEST_F(SoundManagerTest, EachUpdateTrimsOneFreeSlotFromTheTop) {
  Start();
  SoundSlot* slots[3] = {manager_->PlaySound(3), manager_->PlaySound(3), manager_->PlaySound(3)};
  Update();
  for (SoundSlot* slot : slots) manager_->StopSound(slot);
  Update();
  // The count is a high-water mark and not the number of sounds. One update can free several
  // slots, as the pool test shows, yet the mark comes down by one each time: 3, then 2, 1 and 0,
  // where it stays.
  EXPECT_EQ(manager_->used_slot_count(), 3);
  std::vector<int32_t> counts;
  for (int i = 0; i < 4; ++i) {
    Update();
    counts.push_back(manager_->used_slot_count());
  }
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 1, 0, 0}));
}

TEST_F(SoundManagerTest, PlayIfIdleBeforeThePreparationStartsASecondInstance) {
  Start();
  SoundSlot* first = nullptr;
  SoundSlot* second = nullptr;
  {
    // With the audio thread held, the first hum has a slot but no prepared cue when
    // PlaySoundIfIdle looks for it. The search passes over it and a second slot is taken.
    Gate gate(manager_->audio_thread());
    first = manager_->PlaySound(2);
    second = manager_->PlaySoundIfIdle(2);
  }
  Drain();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(manager_->PlaySoundIfIdle(2), first) << "once prepared, the first instance is found";
  EXPECT_EQ(manager_->FindPlayingSound(2), first);
  // Two and not three: the call that found the first instance made no cue.
  EXPECT_EQ(control::LiveCueCount(), 2);
}

TEST_F(SoundManagerTest, APositionalScaleNotAboveZeroTakesTheListenersDefault) {
  Start();
  manager_->SetListener(kOrigin, kAhead, 40.0f);
  const float at[3] = {3, 0, 4};
  for (float scale : {0.0f, -1.0f, 7.5f}) {
    SoundSlot* slot = manager_->PlaySoundAt(3, at, 12, scale);
    ASSERT_NE(slot, nullptr);
    // The scale is settled when the sound is played: 0 and -1 become the listener's 40, while 7.5
    // is kept.
    EXPECT_EQ(slot->distance_scale, scale > 0 ? scale : 40.0f) << scale;
    EXPECT_EQ(slot->start_offset, 12u);
    Drain();
    Update();
    // The manager has one emitter, filled anew for the sound being placed. Stopping everything at
    // the end of a round leaves a single sound to fill it in the next.
    EXPECT_EQ(manager_->emitter().curve_distance_scaler, slot->distance_scale) << scale;
    manager_->StopAll();
  }
}

TEST_F(SoundManagerTest, ARefusedPositionalSoundKeepsItsOwnLevelsAndIsLoggedOnce) {
  Start();
  // The two sounds lie on opposite sides, so hum's levels would be plainly wrong for blip.
  const float right[3] = {10, 0, 0}, left[3] = {-10, 0, 0};
  manager_->SetListener(kOrigin, kAhead, 25.0f);
  manager_->PlaySoundAt(2, right, 0, -1.0f);  // "hum", placed with the default scale of 25
  Drain();
  Update();
  ASSERT_GE(Cue("hum").matrix_calls, 1);
  // A default scale of 0: the next sound's calculation is refused; it must not take hum's levels.
  manager_->SetListener(kOrigin, kAhead, 0.0f);
  quor::log::control::BeginCapture();
  // Hum took its scale of 25 when it was played and keeps it, so the listener's 0 reaches only
  // this sound.
  SoundSlot* refused = manager_->PlaySoundAt(3, left, 0, -1.0f);  // "blip"
  ASSERT_NE(refused, nullptr);
  Drain();
  Update();
  // A second update meets the same refusal again, which is what makes the single log line below
  // mean something.
  Update();
  quor::log::control::EndCapture();
  EXPECT_EQ(Cue("blip").matrix_calls, 0) << "the channel map's silence stays";
  int lines = 0;
  for (const auto& line : quor::log::control::CapturedLines()) lines += line.text.find("\"blip\" were refused") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_GE(Cue("hum").matrix_calls, 2) << "the other sound goes on";
}

TEST_F(SoundManagerTest, ChannelMapsRouteStereoAndMonoToTheFrontAndPositionalSoundsNowhere) {
  Start();
  const float g = guest_data::kSoundFrontGain;
  // Worked out for the six outputs: "wide" sends input 0 to output 0 and input 1 to output 1,
  // "click" sends its one input to both, and outputs 2 to 5 have volume 0. A positional sound
  // starts with 0 on all six and is heard only once a calculated matrix replaces the map.
  struct Case {
    int32_t sound;
    bool positional;
    const char* cue;
    uint8_t second_input;
    float front_volume;
  } cases[] = {{1, false, "wide", 1, g}, {0, false, "click", 0, g}, {3, true, "blip", 0, 0.0f}};
  for (const Case& c : cases) {
    if (c.positional) manager_->PlaySoundAt(c.sound, kOrigin, 0, 1.0f);
    else manager_->PlaySound(c.sound);
    Drain();
    const auto record = Cue(c.cue);
    ASSERT_EQ(record.channel_map.size(), 6u) << c.cue;
    for (uint8_t out = 0; out < 6; ++out) {
      const AudioChannelMapEntry& e = record.channel_map[out];
      EXPECT_EQ(e.output_channel, out);
      EXPECT_EQ(e.input_channel, out == 1 ? c.second_input : 0) << c.cue << " output " << int(out);
      EXPECT_EQ(e.volume, out < 2 ? c.front_volume : 0.0f) << c.cue << " output " << int(out);
    }
  }
}

TEST_F(SoundManagerTest, APreparedCuePlaysAtTheNextUpdateAndAStoppedOneFreesItsSlot) {
  Start();
  SoundSlot* slot = manager_->PlaySound(0);
  Drain();
  // Preparing does not start a cue. The record holds a single state until an update has run.
  EXPECT_EQ(Cue("click").states, (std::vector<uint32_t>{kAudioCuePrepared}));
  Update();
  EXPECT_EQ(Cue("click").states, (std::vector<uint32_t>{kAudioCuePrepared, kAudioCuePlaying}));
  // The wave has 4410 samples at 44100 a second, which is 100 ms: after 99 it still plays, and one
  // more ends it.
  control::AdvanceTime(99);
  Update();
  EXPECT_EQ(Cue("click").states.back(), kAudioCuePlaying) << "the 100 ms wave has not ended";
  control::AdvanceTime(1);
  Update();  // ends by itself in this update's work
  EXPECT_EQ(Cue("click").states.back(), kAudioCueStopped);
  // The slot outlasts its sound by one update. The cue stops during one update's work, and the
  // next one sees the stopped state, destroys the cue and clears the slot.
  EXPECT_EQ(slot->sound, 0);
  Update();
  EXPECT_EQ(slot->sound, -1);
  EXPECT_EQ(slot->cue, nullptr);
  EXPECT_TRUE(Cue("click").destroyed);

  // A state other than 4 or 32 leaves the cue alone; 32 however it came frees the slot.
  control::HoldNewCuesPreparing(true);
  slot = manager_->PlaySound(3);
  Update();
  Update();
  EXPECT_EQ(Cue("blip").play_calls, 0);
  ASSERT_TRUE(control::SetCueState(Cue("blip").id, kAudioCueStopped));
  Update();
  EXPECT_EQ(slot->sound, -1);
}

TEST_F(SoundManagerTest, CuesThatCannotBePreparedFreeTheirSlots) {
  Start();
  control::FailNext(Call::kPrepare);
  SoundSlot* failed = manager_->PlaySound(0);
  // Number 4 is in the name list, so the call itself succeeds and gives a slot. The missing cue
  // shows only on the audio thread, which is why a caller can hold a slot that empties by itself.
  SoundSlot* absent = manager_->PlaySound(4);  // not in the sound bank
  Drain();
  EXPECT_EQ(failed->sound, -1);
  EXPECT_EQ(absent->sound, -1);
  EXPECT_EQ(control::LiveCueCount(), 0);
  // The first of the two emptied slots is handed out again at once, with no update between.
  EXPECT_EQ(manager_->PlaySound(3), failed);
}

TEST_F(SoundManagerTest, StopAllFreesEverySlotAndAPlayQueuedBeforeItDoesNotRunTwice) {
  Start();
  SoundSlot* a = manager_->PlaySound(0);
  manager_->PlaySound(1);
  Update();
  // StopAll is finished when it returns, unlike StopSound, which needs updates before its slot is
  // free. The checks below rely on that and neither update nor drain.
  manager_->StopAll();
  EXPECT_EQ(manager_->used_slot_count(), 0);
  EXPECT_EQ(control::LiveCueCount(), 0);
  EXPECT_EQ(a->sound, -1);
  {
    // Two plays for the same slot now wait in the queue with a StopAll between them. The first
    // must notice that its play is over although the slot is in use again; otherwise blip would
    // sound too, or hum would be prepared twice.
    Gate gate(manager_->audio_thread());
    EXPECT_EQ(manager_->PlaySound(3), a);
    manager_->StopAll();
    EXPECT_EQ(manager_->PlaySound(2), a);  // the same slot, its first play still queued
  }
  Drain();
  EXPECT_EQ(control::LiveCueCount(), 1);
  EXPECT_FALSE(control::FindCue("blip").has_value()) << "the play of a freed slot is dropped";
  EXPECT_EQ(Cue("hum").states, (std::vector<uint32_t>{kAudioCuePrepared}));
}

TEST_F(SoundManagerTest, StopSoundIgnoresNullForeignAndStaleHandles) {
  Start();
  SoundSlot* playing = manager_->PlaySound(2);
  Update();
  SoundSlot foreign;
  // A slot that looks in use but lies outside the pool: only its address tells it from a real one.
  // The third pointer below is inside the pool but not at the start of a slot.
  foreign.sound = 2;
  manager_->StopSound(nullptr);
  manager_->StopSound(&foreign);
  manager_->StopSound(reinterpret_cast<SoundSlot*>(reinterpret_cast<uintptr_t>(playing) + 4));
  Update();
  Update();
  EXPECT_EQ(Cue("hum").stop_calls, 0);

  // A kept handle whose sound ended is not handed out again, so stopping it cannot stop a newer sound.
  SoundSlot* kept = manager_->PlaySound(0);
  // The count is the caller's hold on the slot. While it is above 0 the slot may lose its sound
  // but is not given to another play.
  ++kept->keep_count;
  Update();
  control::AdvanceTime(200);
  Update();
  Update();
  ASSERT_EQ(kept->sound, -1);
  SoundSlot* newer = manager_->PlaySound(3);
  EXPECT_NE(newer, kept);
  manager_->StopSound(kept);
  Update();
  EXPECT_EQ(Cue("blip").stop_calls, 0);
  --kept->keep_count;
  EXPECT_EQ(manager_->PlaySound(3), kept) << "let go, the slot is used again";
}

TEST_F(SoundManagerTest, OnlyOneUpdateIsInFlight) {
  Start();
  {
    Gate gate(manager_->audio_thread());
    // The first frame queues an update; the other two find it still waiting and add nothing, so a
    // slow audio thread does not gather a backlog.
    for (int i = 0; i < 3; ++i) manager_->Frame();
  }
  Drain();
  EXPECT_EQ(control::DoWorkCount(), 1);
  Update();
  EXPECT_EQ(control::DoWorkCount(), 2);
}

TEST_F(SoundManagerTest, DestroyingWithAnUpdateInFlightQueuesNoSecondUpdate) {
  Start();
  const int files[4] = {GetArchiveManager()->FindFile(guest_data::kWaveBankFileName),
                        GetArchiveManager()->FindFile(guest_data::kSoundBankFileName),
                        GetArchiveManager()->FindFile(guest_data::kAudioSettingsFileName),
                        GetArchiveManager()->FindFile(guest_data::kCueNameListFileName)};
  auto* second = new SoundManager(files[0], files[1], files[2], files[3]);
  sound_test::Drain(second->audio_thread());
  second->PlaySound(2);
  const int works_before = control::DoWorkCount();
  // Kept by pointer so that opening and closing can be apart: the event's handle must stay valid
  // until the audio thread has left its wait, which is certain only after the join.
  auto gate = std::make_unique<Gate>(second->audio_thread());
  second->Frame();
  const SysHandle thread = second->audio_thread();
  // The destructor waits for the audio thread, which sits in the gate. Deleting on this thread
  // would never return, as this thread is the one that opens the gate.
  std::thread destroyer([second] { delete second; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  uint32_t code = 0;
  EXPECT_TRUE(Sys_GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, kSysStillActive) << "the thread runs until its current call returns";
  gate->Open();
  destroyer.join();
  gate.reset();
  // One more than before: the held update ran, and destruction added none.
  EXPECT_EQ(control::DoWorkCount(), works_before + 1);
  gSoundManager = manager_;  // the engine's manager again
}

TEST(SoundManagerDsp, ApplyStopsAtTheFirstCallThatFails) {
  control::SetOutputMode(control::OutputMode::kOff);
  sound_files::SoundSet set = sound_test::TestSoundSet();
  // The distance variable stays, so the last case below gets one variable further than the others.
  set.cue_variables.erase(set.cue_variables.begin() + 1);  // no Doppler variable
  const auto settings = audio_bank::WriteSettings(set.globals, set.cue_variables);
  const auto waves = audio_bank::WriteWaveBank(set.wave_bank_name, set.waves);
  const auto sounds = audio_bank::WriteSoundBank(set.wave_bank_name, set.cues);
  AudioEngine* engine = nullptr;
  ASSERT_EQ(AudioEngine_Create(0, &engine), kAudioOk);
  const AudioRuntimeParameters parameters = {0, settings.data(), static_cast<uint32_t>(settings.size()), 0, 0, nullptr,
                                             nullptr};
  ASSERT_EQ(AudioEngine_Initialize(engine, &parameters), kAudioOk);
  AudioWaveBank* wave_bank = nullptr;
  AudioSoundBank* sound_bank = nullptr;
  ASSERT_EQ(AudioEngine_CreateInMemoryWaveBank(engine, waves.data(), static_cast<uint32_t>(waves.size()), 0, 0, &wave_bank), kAudioOk);
  ASSERT_EQ(AudioEngine_CreateSoundBank(engine, sounds.data(), static_cast<uint32_t>(sounds.size()), 0, 0, &sound_bank), kAudioOk);
  float matrix[6] = {0.5f, 0.25f, 0, 0, 0, 0};
  Audio3DDspSettings dsp{};
  dsp.matrix_coefficients = matrix;
  dsp.src_channel_count = 1;
  dsp.dst_channel_count = 6;
  dsp.emitter_to_listener_distance = 12.0f;
  dsp.doppler_factor = 1.5f;
  dsp.emitter_to_listener_angle = 1.0f;

  // The counts show how far each call got. The matrix is set first, then the distance, then the
  // Doppler variable: a refused matrix leaves 0 and 0, a refused distance 1 and 0, and a missing
  // Doppler variable 1 and 1. What was set before the failure stays set.
  struct Case {
    const char* what;
    bool fail_matrix, fail_variable;
    AudioResult result;
    int matrix_calls;
    size_t variables;
  } cases[] = {
      {"matrix refused", true, false, kAudioErrorScripted, 0, 0},
      {"first variable refused", false, true, kAudioErrorScripted, 1, 0},
      {"no Doppler variable", false, false, kAudioErrorInvalidVariable, 1, 1},
  };
  for (const Case& c : cases) {
    AudioCue* cue = nullptr;
    // A new cue for each case, so that its counts start at 0 and its record is the last in the
    // list.
    ASSERT_EQ(AudioEngine_SoundBankPrepare(sound_bank, 0, 0, 0, &cue), kAudioOk);
    if (c.fail_matrix) control::FailNext(Call::kSetMatrix);
    if (c.fail_variable) control::FailNext(Call::kSetVariable);
    EXPECT_EQ(SoundManager::ApplyCueDsp(&dsp, cue), c.result) << c.what;
    const auto record = control::Cues().back();
    EXPECT_EQ(record.matrix_calls, c.matrix_calls) << c.what;
    EXPECT_EQ(record.variables.size(), c.variables) << c.what;
    if (c.variables > 0) {
      EXPECT_EQ(record.variables.at(guest_data::kDistanceVariableName), 12.0f);
    }
    AudioEngine_CueDestroy(cue);
  }
  EXPECT_EQ(SoundManager::ApplyCueDsp(nullptr, nullptr), kAudioErrorPointer);
  // No fixture cleans up after this test, so it shuts its engine down and resets the shared audio
  // control itself.
  AudioEngine_ShutDown(engine);
  control::Reset();
}

}  // namespace
