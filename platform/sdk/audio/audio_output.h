#pragma once
// The host's audio output, through SDL2: stereo signed 16-bit frames at kOutputRate, pulled by SDL's own
// audio thread through the fill routine.

#include <cstdint>
#include <memory>
#include <string>

namespace sdk::audio {

inline constexpr uint32_t kOutputRate = 44100;

class AudioOutput {
 public:
  using Fill = void (*)(void* user, int16_t* frames, uint32_t frame_count);
  // Null (with the reason) when there is no device to open.
  static std::unique_ptr<AudioOutput> Open(Fill fill, void* user, std::string* error);
  // Stops the device; the fill routine is not running when this returns.
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

 private:
  AudioOutput() = default;
  static std::unique_ptr<AudioOutput> OpenHere(Fill fill, void* user, std::string* error);
  static void Callback(void* self, uint8_t* stream, int length);
  Fill fill_ = nullptr;
  void* user_ = nullptr;
  uint32_t device_ = 0;
};

}  // namespace sdk::audio
