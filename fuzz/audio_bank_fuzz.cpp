// The audio stand-in's readers of its settings file, wave banks and sound banks; every sample of a wave
// that reads is touched, so a wave reaching past the file is caught.
#include <cstddef>
#include <cstdint>

#include "platform/sdk/audio/audio_bank_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  audio_bank::SettingsView settings;
  audio_bank::ReadSettings(data, size, &settings);
  audio_bank::WaveBankView waves;
  if (audio_bank::ReadWaveBank(data, size, &waves).empty()) {
    int64_t sum = 0;
    for (const audio_bank::WaveView& wave : waves.waves)
      for (size_t i = 0; i < size_t{wave.frame_count} * wave.channels; ++i) sum += audio_bank::WaveSample(wave, i);
    if (sum == INT64_MIN) __builtin_trap();
  }
  audio_bank::SoundBankView sounds;
  if (audio_bank::ReadSoundBank(data, size, &sounds).empty()) {
    for (const audio_bank::CueDef& cue : sounds.cues)
      if (cue.name.empty() || cue.wave_name.empty()) __builtin_trap();
  }
  return 0;
}
