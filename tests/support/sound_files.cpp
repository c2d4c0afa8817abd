/*
 * Builds the sound manager's four audio files in memory, with tones computed from a sine instead
 * of recorded ones. A SoundSet is filled first, then SoundFiles turns it into named byte blocks
 * and AddSoundFiles stores those in an archive uncompressed. Cues refer to waves by name, so a
 * wave's name and the name its cues give must stay the same.
 */
#include "tests/support/sound_files.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/framework/guest_data.h"

namespace sound_files {

// The count goes out lowest byte first. A name must be at most 127 characters, the most its signed
// length byte can hold.
Bytes CueNameListBytes(const std::vector<std::string>& names) {
  Bytes out;
  const uint32_t count = static_cast<uint32_t>(names.size());
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(count >> shift));
  for (const std::string& name : names) {
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

SoundSet EmptySoundSet() {
  SoundSet set;
  set.globals = {{guest_data::kSpeedOfSoundVariableName, 343.5f}};
  set.cue_variables = {{guest_data::kDistanceVariableName, 0.0f, 0.0f, 100000.0f},
                       {guest_data::kDopplerPitchVariableName, 1.0f, 0.0f, 4.0f},
                       {guest_data::kOrientationAngleVariableName, 0.0f, -180.0f, 180.0f}};
  set.wave_bank_name = "sample";
  return set;
}

// The wave starts at phase zero, and `amplitude` is its peak in 16-bit sample units.
std::vector<int16_t> Tone(uint32_t frames, float frequency, int16_t amplitude) {
  std::vector<int16_t> samples(frames);
  for (uint32_t i = 0; i < frames; ++i)
    samples[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / 44100.0)));
  return samples;
}

SoundSet SampleSoundSet() {
  SoundSet set = EmptySoundSet();
  const float pitches[6] = {330.0f, 440.0f, 523.25f, 659.25f, 784.0f, 880.0f};
  for (int i = 0; i < 6; ++i)
    set.waves.push_back({"tone_" + std::to_string(i), 1, 44100, Tone(6615, pitches[i], 6000)});  // 0.15 s
  // A stereo wave: a tone on the left, a fifth above on the right.
  audio_bank::Wave stereo{"stereo", 2, 44100, {}};
  // 8820 frames last 0.2 s. Samples are interleaved left then right, so the wave holds 17640
  // values for them.
  const std::vector<int16_t> left = Tone(8820, 392.0f, 6000), right = Tone(8820, 587.33f, 6000);
  for (size_t i = 0; i < left.size(); ++i) {
    stereo.samples.push_back(left[i]);
    stereo.samples.push_back(right[i]);
  }
  set.waves.push_back(std::move(stereo));
  // Half a second at 110 Hz is 55 whole cycles, so the end meets the start without a click.
  set.waves.push_back({"hum", 1, 44100, Tone(22050, 110.0f, 4000)});  // loops
  // The sounds the game keeps going while something lasts loop.
  const int loops[] = {17, 25, 38, 79, 88, 90, 91, 92};
  for (int n = 0; n < 100; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "sound_%03d", n);
    bool looping = false;
    for (int l : loops) looping = looping || l == n;
    // Looping is tested first: 79 ends in 9 but gets "hum", while 9 gets "stereo" and 10 gets
    // "tone_4".
    const std::string wave = looping ? "hum" : n % 10 == 9 ? "stereo" : "tone_" + std::to_string(n % 6);
    set.cues.push_back({name, wave, 0.8f, looping});
    // Pushed in step with the cues, so a name's position is its sound number.
    set.cue_names.push_back(name);
  }
  return set;
}

std::vector<std::pair<std::string, Bytes>> SoundFiles(const SoundSet& set) {
  return {{guest_data::kAudioSettingsFileName, audio_bank::WriteSettings(set.globals, set.cue_variables)},
          {guest_data::kWaveBankFileName, audio_bank::WriteWaveBank(set.wave_bank_name, set.waves)},
          {guest_data::kSoundBankFileName, audio_bank::WriteSoundBank(set.wave_bank_name, set.cues)},
          {guest_data::kCueNameListFileName, CueNameListBytes(set.cue_names)}};
}

void AddSoundFiles(archive_builder::ArchiveBuilder& builder, const SoundSet& set, int archive) {
  for (const auto& [name, bytes] : SoundFiles(set)) builder.Add(name, bytes, archive_builder::kStored, archive);
}

}  // namespace sound_files
