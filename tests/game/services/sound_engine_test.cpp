// The sound manager as the engine runs it: started on the sample game's sounds, updated by Engine::Frame,
// and heard through SDL's file-writing audio driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "game/framework/guest_data.h"
#include "platform/quor/log_control.h"
#include "tests/game/services/sound_test_fixture.h"

namespace {

namespace control = sdk::audio::control;

class SoundEngineFrameTest : public sound_test::SoundEngineTest {
 protected:
  // One engine frame with a step due: the clock moves one 16 ms step first.
  void Frame() {
    control::AdvanceTime(16);
    GetEngine()->Frame();
    Drain();
  }
};

TEST_F(SoundEngineFrameTest, APositionalSoundGetsItsMatrixAndStatesFromTheEnginesFrames) {
  quor::log::control::BeginCapture();
  Start(sound_files::SampleSoundSet());
  quor::log::control::EndCapture();
  EXPECT_FALSE(quor::log::control::Captured("without sound"));
  const float listener[3] = {0, 0, -15}, front[3] = {0, 0, 1};
  manager_->SetListener(listener, front, 25.0f);
  const float at[3] = {10, 0, 0};
  SoundSlot* slot = manager_->PlaySoundAt(3, at, 0, -1.0f);  // tone_3, 150 ms
  ASSERT_NE(slot, nullptr);
  Frame();
  const control::CueRecord started = Cue("sound_003");
  EXPECT_EQ(started.states, (std::vector<uint32_t>{kAudioCuePrepared, kAudioCuePlaying}));
  ASSERT_EQ(started.matrix.size(), 6u);
  EXPECT_EQ(started.matrix_src, 1u);
  // Ahead and to the right: between the front-right and back-right speakers, nearer the front.
  const std::vector<float>& m = started.matrix;
  EXPECT_EQ(m[0], 0.0f);
  EXPECT_EQ(m[2], 0.0f);
  EXPECT_EQ(m[4], 0.0f);
  EXPECT_GT(m[1], m[5]);
  EXPECT_GT(m[5], 0.0f);
  // Both speakers share the distance curve's volume, which also feeds the low frequencies.
  const float distance = std::sqrt(325.0f);
  const float volume = 1.0f - distance / 25.0f / 2.0f;
  EXPECT_NEAR(std::hypot(m[1], m[5]), volume, 1e-5);
  EXPECT_NEAR(m[3], volume, 1e-5);
  EXPECT_NEAR(started.variables.at(guest_data::kDistanceVariableName), distance, 1e-4);
  EXPECT_FLOAT_EQ(started.variables.at(guest_data::kDopplerPitchVariableName), 1.0f);
  // The emitter faces +z; the listener lies behind it and to its left: the angle in the variable's unit.
  const float angle = std::acos(-15.0f / distance);
  EXPECT_NEAR(started.variables.at(guest_data::kOrientationAngleVariableName),
              angle * guest_data::kSoundAngleUnitFactor, 1e-3);

  // Facing the source puts it on the centre speaker; facing away puts it behind.
  const float at_source[3] = {1, 0, 0}, away[3] = {-1, 0, 0};
  const float origin[3] = {0, 0, 0};
  manager_->SetListener(origin, at_source, 25.0f);
  Frame();
  std::vector<float> ahead = Cue("sound_003").matrix;
  EXPECT_GT(ahead[2], 0.0f);
  EXPECT_EQ(ahead[0] + ahead[1] + ahead[4] + ahead[5], 0.0f);
  manager_->SetListener(origin, away, 25.0f);
  Frame();
  std::vector<float> behind = Cue("sound_003").matrix;
  EXPECT_EQ(behind[2], 0.0f);
  EXPECT_GT(behind[4] + behind[5], 0.0f);
  manager_->SetListener(listener, front, 25.0f);

  // The source moves; the next frame's matrix follows it.
  slot->position[0] = -10;
  Frame();
  EXPECT_GT(Cue("sound_003").matrix[0], 0.0f) << "now to the left";
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_EQ(Cue("sound_003").states.back(), kAudioCueStopped);
  Frame();
  EXPECT_EQ(slot->sound, -1);
  EXPECT_TRUE(Cue("sound_003").destroyed);
}

// SDL's disk driver writes what the device would have played; the cue's samples are found in it at the
// cue's volume times the front gain.
TEST_F(SoundEngineFrameTest, ACuePlayedThroughTheAudioOutputIsHeard) {
  const std::string path = data_test::Root() + "-audio.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  control::SetOutputMode(control::OutputMode::kOn);
  const sound_files::SoundSet set = sound_files::SampleSoundSet();
  Start(set);
  ASSERT_TRUE(control::OutputOpen(manager_->engine()));
  ASSERT_NE(manager_->PlaySound(0), nullptr);  // tone_0, 150 ms at volume 0.8
  Frame();
  const std::vector<int16_t>& wave = set.waves[0].samples;
  const float gain = set.cues[0].volume * guest_data::kSoundFrontGain;
  std::vector<int16_t> expected;
  for (int16_t s : wave) expected.push_back(static_cast<int16_t>(std::nearbyint(s * gain)));
  // Silence until the cue starts: its first sound is the wave's first sample that is not 0.
  size_t lead = 0;
  while (lead < expected.size() && expected[lead] == 0) ++lead;
  // The device pulls in real time: wait until the file holds the cue's first sound and the whole wave after
  // it (however slowly a loaded machine gets there), then stop.
  std::vector<int16_t> out;
  size_t first = 0;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    const archive_builder::Bytes raw = archive_builder::ReadFile(path);
    out.assign(raw.size() / 2, 0);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    first = 0;
    while (first < out.size() / 2 && out[first * 2] == 0) ++first;
    if (first < out.size() / 2 && (first + expected.size()) * 2 <= out.size()) break;
  }
  Stop();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::filesystem::remove(path);
  ASSERT_LT(first, out.size() / 2) << "the output (" << out.size() / 2 << " frames) is silent";
  ASSERT_GE(first, lead);
  const size_t start = first - lead;
  ASSERT_LE((start + expected.size()) * 2, out.size());
  size_t matching = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const int left = out[(start + i) * 2], right = out[(start + i) * 2 + 1];
    matching += std::abs(left - expected[i]) <= 1 && std::abs(right - expected[i]) <= 1;
  }
  EXPECT_EQ(matching, expected.size());
}

}  // namespace
