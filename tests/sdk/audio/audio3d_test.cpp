#include "platform/sdk/audio/audio3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Listener at the origin looking ahead; a mono emitter with a linear curve from 1 at distance 0 to 0 at a
// scaled distance of 2, scaler 10, front ahead.
class SdkAudio3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Audio3D_Initialize(63, 343.5f, &instance_), kAudioOk);
    emitter_.front = {0, 0, 1};
    emitter_.top = {0, 1, 0};
    emitter_.channel_count = 1;
    emitter_.volume_curve = &curve_;
    emitter_.low_frequency_curve = &curve_;
    emitter_.curve_distance_scaler = 10.0f;
    emitter_.doppler_scaler = 1.0f;
    dsp_.matrix_coefficients = matrix_;
    dsp_.src_channel_count = 1;
    dsp_.dst_channel_count = 6;
  }
  AudioResult Calculate(Audio3DVector at, uint32_t flags = 0x3D) {
    emitter_.position = at;
    return Audio3D_Calculate(&instance_, &listener_, &emitter_, flags, &dsp_);
  }
  void ExpectMatrix(const float (&expected)[6]) {
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(matrix_[c], expected[c], 1e-5) << "output " << c;
  }

  Audio3DInstance instance_{};
  Audio3DCurvePoint points_[2] = {{0.0f, 1.0f}, {2.0f, 0.0f}};
  Audio3DCurve curve_{points_, 2};
  Audio3DListener listener_{{0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
  Audio3DEmitter emitter_{};
  float matrix_[6] = {};
  Audio3DDspSettings dsp_{};
};

// Channel order: front left, front right, centre, low frequency, back left, back right.
TEST_F(SdkAudio3DTest, ASourceAheadSoundsFromTheCentre) {
  ASSERT_EQ(Calculate({0, 0, 5}), kAudioOk);
  ExpectMatrix({0, 0, 0.75f, 0.75f, 0, 0});
  EXPECT_FLOAT_EQ(dsp_.emitter_to_listener_distance, 5.0f);
  EXPECT_NEAR(dsp_.emitter_to_listener_angle, 3.14159265f, 1e-6) << "the listener is behind the emitter's front";
  EXPECT_FLOAT_EQ(dsp_.doppler_factor, 1.0f);
}

TEST_F(SdkAudio3DTest, ASourceBehindIsSharedByTheBackPair) {
  ASSERT_EQ(Calculate({0, 0, -4}), kAudioOk);
  const float each = 0.8f * std::sqrt(0.5f);  // volume 1 - 0.4 / 2, half way between 110 and 250 degrees
  ExpectMatrix({0, 0, 0, 0.8f, each, each});
  EXPECT_NEAR(dsp_.emitter_to_listener_angle, 0.0f, 1e-6);
}

TEST_F(SdkAudio3DTest, ASourceToTheRightPansBetweenTheRightSpeakers) {
  ASSERT_EQ(Calculate({10, 0, 0}), kAudioOk);
  // 90 degrees lies 60 of the 80 degrees from front right (30) to back right (110); volume 0.5.
  ExpectMatrix({0, 0.5f * std::cos(0.75f * 1.5707963f), 0, 0.5f, 0, 0.5f * std::sin(0.75f * 1.5707963f)});
  EXPECT_NEAR(dsp_.emitter_to_listener_angle, 1.5707963f, 1e-6);
  // Turning the listener to face the source brings it to the centre.
  listener_.front = {1, 0, 0};
  ASSERT_EQ(Calculate({10, 0, 0}), kAudioOk);
  ExpectMatrix({0, 0, 0.5f, 0.5f, 0, 0});
}

TEST_F(SdkAudio3DTest, DopplerFollowsTheSpeedsAlongTheLine) {
  emitter_.velocity = {0, 0, -34.35f};  // towards the listener at a tenth of the speed of sound
  ASSERT_EQ(Calculate({0, 0, 5}), kAudioOk);
  EXPECT_NEAR(dsp_.doppler_factor, 10.0f / 9.0f, 1e-5);
  EXPECT_NEAR(dsp_.emitter_velocity_component, 34.35f, 1e-4);
  listener_.velocity = {0, 0, -34.35f};  // the listener moving away as fast: no shift
  ASSERT_EQ(Calculate({0, 0, 5}), kAudioOk);
  EXPECT_NEAR(dsp_.doppler_factor, 1.0f, 1e-6);
  listener_.velocity = {0, 0, 34.35f};  // both closing in
  ASSERT_EQ(Calculate({0, 0, 5}), kAudioOk);
  EXPECT_NEAR(dsp_.doppler_factor, (343.5f + 34.35f) / (343.5f - 34.35f), 1e-5);
  ASSERT_EQ(Calculate({0, 0, 5}, 0x01), kAudioOk);
  EXPECT_NEAR(dsp_.doppler_factor, (343.5f + 34.35f) / (343.5f - 34.35f), 1e-5) << "not asked for: left as it was";
}

TEST_F(SdkAudio3DTest, BeyondTheCurveAndAtTheListenerTheEdgesHold) {
  ASSERT_EQ(Calculate({0, 0, 30}), kAudioOk);
  ExpectMatrix({0, 0, 0, 0, 0, 0});
  ASSERT_EQ(Calculate({0, 0, 0}), kAudioOk);
  ExpectMatrix({0, 0, 1, 1, 0, 0});
  EXPECT_EQ(dsp_.emitter_to_listener_distance, 0.0f);
  EXPECT_EQ(dsp_.emitter_to_listener_angle, 0.0f);
}

TEST_F(SdkAudio3DTest, RefusesWhatItCannotCalculate) {
  Audio3DInstance blank{};
  EXPECT_EQ(Audio3D_Calculate(&blank, &listener_, &emitter_, 0x3D, &dsp_), kAudioErrorNotInitialized);
  EXPECT_EQ(Audio3D_Calculate(&instance_, nullptr, &emitter_, 0x3D, &dsp_), kAudioErrorPointer);
  emitter_.curve_distance_scaler = 0.0f;
  EXPECT_EQ(Calculate({0, 0, 5}), kAudioErrorInvalidArgument);
  emitter_.curve_distance_scaler = 10.0f;
  dsp_.dst_channel_count = 2;
  EXPECT_EQ(Calculate({0, 0, 5}), kAudioErrorInvalidArgument);
  EXPECT_EQ(Audio3D_Initialize(0x40, 343.5f, &blank), kAudioErrorInvalidArgument);
  EXPECT_EQ(Audio3D_Initialize(63, 0.0f, &blank), kAudioErrorInvalidArgument);
}

}  // namespace
