#pragma once
// The sound manager's four files (audio settings, wave bank, sound bank, cue-name list), for the sample game
// and the tests.

#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/audio/audio_bank_writer.h"
#include "tests/support/archive_builder.h"

namespace sound_files {

using archive_builder::Bytes;

// The game's cue-name list: a u32 count, then each name with a signed length byte.
Bytes CueNameListBytes(const std::vector<std::string>& names);

struct SoundSet {
  std::vector<audio_bank::GlobalVariable> globals;
  std::vector<audio_bank::CueVariable> cue_variables;
  std::string wave_bank_name;
  std::vector<audio_bank::Wave> waves;
  std::vector<audio_bank::Cue> cues;
  std::vector<std::string> cue_names;  // the sound numbers, in order
};

// The engine settings the sound manager needs: the speed of sound and its three cue variables.
SoundSet EmptySoundSet();
// The sample game's sounds: 100 sound numbers ("sound_000" ...) over a few short tones, some looping.
SoundSet SampleSoundSet();
// A mono tone of `frames` frames at 44100 Hz.
std::vector<int16_t> Tone(uint32_t frames, float frequency, int16_t amplitude);

// The four files under the names the engine looks for: settings, wave bank, sound bank, cue-name list.
std::vector<std::pair<std::string, Bytes>> SoundFiles(const SoundSet& set);
// Adds them to `archive`.
void AddSoundFiles(archive_builder::ArchiveBuilder& builder, const SoundSet& set, int archive);

}  // namespace sound_files
