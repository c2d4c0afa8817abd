// The host's audio output over SDL: SDL's audio start-up runs once and stays for the process, whether the
// device opens or not (starting it again after a failed open took the window's keyboard events with it).
#include "platform/sdk/audio/audio_output.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

namespace {

void Silence(void*, int16_t* frames, uint32_t count) {
  for (uint32_t i = 0; i < 2 * count; ++i) frames[i] = 0;
}

TEST(AudioOutputTest, TheAudioStartUpStaysBetweenOutputsWhetherTheDeviceOpensOrNot) {
  for (int round = 0; round < 2; ++round) {
    std::string error;
    std::unique_ptr<sdk::audio::AudioOutput> output = sdk::audio::AudioOutput::Open(&Silence, nullptr, &error);
    if (SDL_GetNumAudioDrivers() == 0) GTEST_SKIP() << "SDL has no audio driver: " << error;
    output.reset();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << round;
  }
}

}  // namespace
