#pragma once
// Writes the audio engine's settings file, wave banks and sound banks (layouts in BANK_FORMAT.md), for the
// sample game and the tests. Depends on nothing but the standard library, so that the tools can build it.

#include <cstdint>
#include <string>
#include <vector>

namespace audio_bank {

using Bytes = std::vector<uint8_t>;

struct GlobalVariable {
  std::string name;
  float value;
};
struct CueVariable {
  std::string name;
  float initial, minimum, maximum;
};
struct Wave {
  std::string name;
  uint16_t channels = 1;
  uint32_t sample_rate = 44100;
  std::vector<int16_t> samples;  // interleaved frames
};
struct Cue {
  std::string name;
  std::string wave;
  float volume = 1.0f;
  bool loops = false;
};

// Names longer than 31 bytes are cut to fit their field.
Bytes WriteSettings(const std::vector<GlobalVariable>& globals, const std::vector<CueVariable>& cue_variables);
Bytes WriteWaveBank(const std::string& name, const std::vector<Wave>& waves);
Bytes WriteSoundBank(const std::string& wave_bank_name, const std::vector<Cue>& cues);

}  // namespace audio_bank
