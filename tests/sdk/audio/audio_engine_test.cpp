/*
 * Drives the audio engine through its public calls and checks the outcome both through those calls
 * and through the control interface, which can move time, mix frames on demand and show the record
 * of each cue. The fixture builds settings, a wave bank and a sound bank in memory, then creates
 * the engine, initialises it and loads both banks, in that order. Tests prepare a cue, play it,
 * advance the clock or mix, and destroy it; TearDown shuts the engine down and requires that no
 * engine, cue or bank is left alive.
 */
#include "platform/sdk/audio/audio_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/audio/audio_bank_writer.h"
#include "platform/sdk/audio/audio_control.h"

namespace {

namespace control = sdk::audio::control;
using audio_bank::Bytes;

// Global because the notification callback is a lambda without captures, as a plain function
// pointer requires, and so has no fixture to count in.
int g_stops_notified = 0;

// An engine on the virtual clock with waves "ramp" (mono, 441 frames = 10 ms at 44100 Hz) and "pair"
// (stereo), and cues "ramp" (volume 0.5), "pair" and "loop" (the ramp, looping).
class SdkAudioEngineTest : public ::testing::Test {
 protected:
  // The virtual clock stands still until a test calls AdvanceTime, which makes the millisecond
  // limits in the tests exact. The control state is reset before the engine exists, so records of
  // an earlier test cannot be mistaken for this one's.
  void SetUp() override {
    quor::kernel::UseVirtualClock(5000);
    control::Reset();
    std::vector<int16_t> ramp(441), pair;
    for (int i = 0; i < 441; ++i) ramp[i] = static_cast<int16_t>(i * 10);
    // Each frame of the stereo wave is the same (1000 left, -2000 right), so a mixed result does
    // not depend on the frame it came from.
    for (int i = 0; i < 441; ++i) {
      pair.push_back(1000);
      pair.push_back(-2000);
    }
    settings_ = audio_bank::WriteSettings({{"SpeedOfSound", 343.5f}}, {{"Distance", 0, 0, 50}});
    waves_ = audio_bank::WriteWaveBank("bank", {{"ramp", 1, 44100, ramp}, {"pair", 2, 44100, pair}});
    // The cue "lost" names a wave that the wave bank does not hold. The bank still loads with it;
    // the error comes only when the cue is prepared.
    sounds_ = audio_bank::WriteSoundBank(
        "bank", {{"ramp", "ramp", 0.5f, false}, {"pair", "pair", 1.0f, false}, {"loop", "ramp", 1.0f, true},
                 {"lost", "none", 1.0f, false}});
    ASSERT_EQ(AudioEngine_Create(0, &engine_), kAudioOk);
    g_stops_notified = 0;
    const AudioRuntimeParameters parameters = {0, settings_.data(), static_cast<uint32_t>(settings_.size()), 0, 0,
                                               nullptr, [](const AudioNotification* n) { g_stops_notified += n->type == kAudioNotifyCueStopped; }};
    ASSERT_EQ(AudioEngine_Initialize(engine_, &parameters), kAudioOk);
    ASSERT_EQ(AudioEngine_CreateInMemoryWaveBank(engine_, waves_.data(), static_cast<uint32_t>(waves_.size()), 0, 0, &wave_bank_), kAudioOk);
    ASSERT_EQ(AudioEngine_CreateSoundBank(engine_, sounds_.data(), static_cast<uint32_t>(sounds_.size()), 0, 0, &sound_bank_), kAudioOk);
  }
  // Runs even when SetUp stopped at a failed assertion, hence the null check. The tests mostly
  // leave their banks to the shutdown, so the counts are read after it.
  void TearDown() override {
    if (engine_ != nullptr) AudioEngine_ShutDown(engine_);
    EXPECT_EQ(control::LiveEngineCount(), 0);
    EXPECT_EQ(control::LiveCueCount(), 0);
    EXPECT_EQ(control::LiveBankCount(), 0);
    control::Reset();
    quor::kernel::UseRealClock();
  }
  // The caller destroys the returned cue, unless its sound bank goes first. A failed prepare is
  // reported but does not end the test, and then the result is null.
  AudioCue* Prepare(const char* name, uint32_t offset = 0) {
    AudioCue* cue = nullptr;
    EXPECT_EQ(AudioEngine_SoundBankPrepare(sound_bank_, AudioEngine_SoundBankGetCueIndex(sound_bank_, name), 0, offset, &cue),
              kAudioOk);
    return cue;
  }
  static uint32_t State(AudioCue* cue) {
    uint32_t state = 0;
    EXPECT_EQ(AudioEngine_CueGetState(cue, &state), kAudioOk);
    return state;
  }

  // Members rather than locals of SetUp, so the bytes given to the engine stay in place until
  // after TearDown has shut it down.
  Bytes settings_, waves_, sounds_;
  AudioEngine* engine_ = nullptr;
  AudioWaveBank* wave_bank_ = nullptr;
  AudioSoundBank* sound_bank_ = nullptr;
};

TEST_F(SdkAudioEngineTest, CuesPlayForTheirWavesLengthOnTheKernelClock) {
  AudioCue* cue = Prepare("ramp");
  AudioCue* late = Prepare("ramp", 6);  // starts 6 ms in
  AudioCue* loop = Prepare("loop");
  EXPECT_EQ(State(cue), kAudioCuePrepared);
  for (AudioCue* c : {cue, late, loop}) ASSERT_EQ(AudioEngine_CuePlay(c), kAudioOk);
  EXPECT_EQ(AudioEngine_CuePlay(cue), kAudioErrorInvalidState) << "already playing";
  // The wave lasts 10 ms, so the cue that began 6 ms in has exactly 4 left and ends now, while the
  // one started from the beginning needs the 6 ms added below.
  control::AdvanceTime(4);
  AudioEngine_DoWork(engine_);
  EXPECT_EQ(State(late), kAudioCueStopped);
  EXPECT_EQ(State(cue), kAudioCuePlaying);
  control::AdvanceTime(6);
  AudioEngine_DoWork(engine_);
  EXPECT_EQ(State(cue), kAudioCueStopped);
  EXPECT_EQ(State(loop), kAudioCuePlaying) << "a looping cue plays until stopped";
  // One notification each for the two ramp cues; the looping one has not ended yet.
  EXPECT_EQ(g_stops_notified, 2);

  // Stopped as authored it ends at the next work; at once it ends now.
  ASSERT_EQ(AudioEngine_CueStop(loop, kAudioStopAsAuthored), kAudioOk);
  EXPECT_EQ(State(loop), kAudioCueStopping);
  AudioEngine_DoWork(engine_);
  EXPECT_EQ(State(loop), kAudioCueStopped);
  AudioCue* other = Prepare("pair");
  AudioEngine_CuePlay(other);
  AudioEngine_CueStop(other, kAudioStopImmediate);
  EXPECT_EQ(State(other), kAudioCueStopped);
  // The record lists the states in the order they were entered, including the short stay in
  // stopping that an immediate stop need not show.
  EXPECT_EQ(control::FindCue("loop")->states,
            (std::vector<uint32_t>{kAudioCuePrepared, kAudioCuePlaying, kAudioCueStopping, kAudioCueStopped}));
  for (AudioCue* c : {cue, late, loop, other}) AudioEngine_CueDestroy(c);
}

TEST_F(SdkAudioEngineTest, TheMixCarriesEachChannelThroughItsCoefficientsAtTheCuesVolume) {
  AudioCue* ramp = Prepare("ramp");
  // Source channel 0 goes to output 0 at full level, and the map names no other output, so the
  // right side stays silent.
  const AudioChannelMapEntry left_only[] = {{0, 0, 1.0f}};
  const AudioChannelMap map = {1, left_only};
  ASSERT_EQ(AudioEngine_CueSetChannelMap(ramp, &map), kAudioOk);
  AudioEngine_CuePlay(ramp);
  std::vector<int16_t> out = control::MixFrames(engine_, 4);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 5, 0, 10, 0, 15, 0})) << "the ramp at volume 0.5 on the left";

  // The stereo wave: its right channel to the centre, which both sides carry at 0.7071.
  AudioCue* pair = Prepare("pair");
  // Six coefficients per source channel, one row after the other: the right channel's row starts
  // at index 6, and its 1 at index 8 feeds output 2, the centre.
  const float matrix[12] = {1, 0, 0, 0, 0, 0, /* right channel: */ 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(AudioEngine_CueSetMatrixCoefficients(pair, 2, 6, matrix), kAudioOk);
  AudioEngine_CuePlay(pair);
  out = control::MixFrames(engine_, 1);
  // Mixing resumes where the last call stopped, though the clock has not moved: the ramp's fifth
  // frame is 40, or 20 at volume 0.5. The stereo wave adds 1000 on the left, and its right
  // channel's -2000 * 0.7071 = -1414 on both sides.
  EXPECT_EQ(out[0], 20 + 1000 - 1414);
  EXPECT_EQ(out[1], -1414);
  EXPECT_EQ(control::FindCue("pair")->matrix_src, 2u);
  EXPECT_EQ(control::FindCue("ramp")->frames_mixed, 5u);

  // A cue that is not playing is not heard.
  AudioEngine_CueStop(ramp, kAudioStopImmediate);
  AudioEngine_CueStop(pair, kAudioStopImmediate);
  EXPECT_EQ(control::MixFrames(engine_, 2), (std::vector<int16_t>{0, 0, 0, 0}));
  AudioEngine_CueDestroy(ramp);
  AudioEngine_CueDestroy(pair);
}

TEST_F(SdkAudioEngineTest, VariablesAndPropertiesAreKeptPerCue) {
  AudioCue* cue = Prepare("pair");
  const uint16_t distance = AudioEngine_CueGetVariableIndex(cue, "Distance");
  ASSERT_NE(distance, kAudioInvalidIndex);
  // A value beyond the range is not an error: 80 is accepted and stored as the maximum, 50.
  EXPECT_EQ(AudioEngine_CueSetVariable(cue, distance, 80.0f), kAudioOk);
  EXPECT_EQ(control::FindCue("pair")->variables.at("Distance"), 50.0f) << "held to its range";
  EXPECT_EQ(AudioEngine_CueGetVariableIndex(cue, "Pitch"), kAudioInvalidIndex);
  EXPECT_EQ(AudioEngine_CueSetVariable(cue, kAudioInvalidIndex, 1.0f), kAudioErrorInvalidVariable);
  AudioCueProperties* properties = nullptr;
  ASSERT_EQ(AudioEngine_CueGetProperties(cue, &properties), kAudioOk);
  // The wave's properties are filled in once the cue is prepared; it has not been played here. 441
  // frames at 44100 Hz give the 10 ms.
  EXPECT_EQ(properties->playing_wave.channel_count, 2);
  EXPECT_EQ(properties->playing_wave.duration_ms, 10u);
  float speed = 0;
  EXPECT_EQ(AudioEngine_GetGlobalVariable(engine_, AudioEngine_GetGlobalVariableIndex(engine_, "SpeedOfSound"), &speed),
            kAudioOk);
  EXPECT_EQ(speed, 343.5f);
  EXPECT_EQ(AudioEngine_GetGlobalVariable(engine_, AudioEngine_GetGlobalVariableIndex(engine_, "Gravity"), &speed),
            kAudioErrorInvalidVariable);
  AudioEngine_CueDestroy(cue);
}

TEST_F(SdkAudioEngineTest, BanksOwnTheirCuesAndRefuseUnknownFormats) {
  AudioCue* missing = nullptr;
  EXPECT_EQ(AudioEngine_SoundBankPrepare(sound_bank_, AudioEngine_SoundBankGetCueIndex(sound_bank_, "lost"), 0, 0, &missing),
            kAudioErrorWaveNotFound);
  EXPECT_EQ(AudioEngine_SoundBankPrepare(sound_bank_, kAudioInvalidIndex, 0, 0, &missing), kAudioErrorInvalidCue);
  EXPECT_EQ(missing, nullptr);

  AudioCue* playing = Prepare("loop");
  AudioEngine_CuePlay(playing);
  // The cue stops within this call, with no DoWork in between. Its handle stays valid until the
  // sound bank is destroyed, which takes the cue with it, so this test does not destroy the cue
  // itself.
  ASSERT_EQ(AudioEngine_WaveBankDestroy(wave_bank_), kAudioOk);
  EXPECT_EQ(State(playing), kAudioCueStopped) << "its wave is gone";
  EXPECT_EQ(AudioEngine_SoundBankPrepare(sound_bank_, 0, 0, 0, &missing), kAudioErrorWaveNotFound)
      << "without its wave bank a cue cannot be prepared";
  ASSERT_EQ(AudioEngine_SoundBankDestroy(sound_bank_), kAudioOk);
  EXPECT_EQ(control::LiveCueCount(), 0);

  quor::log::control::BeginCapture();
  const Bytes other = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  AudioSoundBank* bank = nullptr;
  EXPECT_EQ(AudioEngine_CreateSoundBank(engine_, other.data(), static_cast<uint32_t>(other.size()), 0, 0, &bank),
            kAudioErrorInvalidData);
  EXPECT_EQ(bank, nullptr);
  quor::log::control::EndCapture();
  EXPECT_TRUE(quor::log::control::Captured("The sound bank is not in a format this engine knows"));
  AudioEngine* second = nullptr;
  ASSERT_EQ(AudioEngine_Create(0, &second), kAudioOk);
  const AudioRuntimeParameters bad = {0, other.data(), static_cast<uint32_t>(other.size()), 0, 0, nullptr, nullptr};
  EXPECT_EQ(AudioEngine_Initialize(second, &bad), kAudioErrorInvalidData);
  // An engine that failed to initialise still counts as live, so it has to be shut down or the
  // count in TearDown would not reach 0.
  AudioEngine_ShutDown(second);
}

// A long run prepares a cue for every sound played: what the control surface keeps of the ended ones
// stays bounded, while live cues keep their records and the latest ended ones can still be read.
TEST_F(SdkAudioEngineTest, ARunOfManyCuesKeepsABoundedRecordOfTheEndedOnes) {
  AudioCue* music = Prepare("loop");
  AudioEngine_CuePlay(music);
  for (int i = 0; i < 20000; ++i) {
    AudioCue* cue = Prepare(i % 2 == 0 ? "ramp" : "pair");
    ASSERT_NE(cue, nullptr);
    AudioEngine_CuePlay(cue);
    AudioEngine_CueStop(cue, kAudioStopImmediate);
    AudioEngine_CueDestroy(cue);
  }
  const std::vector<control::CueRecord> cues = control::Cues();
  EXPECT_LT(cues.size(), 5000u);
  // Ids count up from 0 in order of preparing: the music is 0 and the loop's cues are 1 to 20000.
  // The last of those, at i = 19999, is odd and so a "pair", the newest record of that name.
  EXPECT_EQ(control::FindCue("loop")->id, 0) << "the live cue keeps its record";
  EXPECT_EQ(control::FindCue("pair")->id, 20000);
  EXPECT_EQ(control::FindCue("pair")->play_calls, 1);
  // Takes the record's id, not the handle; the change shows in the state that the public call
  // returns.
  EXPECT_TRUE(control::SetCueState(0, kAudioCueStopped));
  EXPECT_EQ(State(music), kAudioCueStopped);
  AudioEngine_CueDestroy(music);
}

}  // namespace
