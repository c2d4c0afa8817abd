// The host's audio output over SDL: SDL's audio start-up runs once and stays for the process, whether the
// device opens or not (starting it again after a failed open took the window's keyboard events with it).
#include "platform/sdk/audio/audio_output.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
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

// What an open writes to the process's standard error, read back from a file put in its place.
std::string StandardErrorOfAnOpen() {
  std::fflush(stderr);
  const std::string path = testing::TempDir() + "audio-output-stderr-" + std::to_string(getpid());
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return "cannot capture";
  const int saved = dup(2);
  dup2(fileno(file), 2);
  std::string error;
  sdk::audio::AudioOutput::Open(&Silence, nullptr, &error).reset();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(file);
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

// The sound library's own complaints (a machine without a sound card) stay out of the terminal: the
// program's one line says what it means. (With a device that opens there is nothing to complain of.)
TEST(AudioOutputTest, TheSoundLibrarysOwnErrorsStayOutOfTheTerminal) {
  for (int round = 0; round < 2; ++round) EXPECT_EQ(StandardErrorOfAnOpen(), "") << round;
}

}  // namespace
