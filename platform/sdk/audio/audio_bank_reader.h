#pragma once
// Readers of the audio engine's three files: the global-settings file, the wave bank and the sound bank
// (byte layouts in BANK_FORMAT.md). Each reads a whole file held in memory and checks every count, offset
// and name against it; the views point into that memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace audio_bank {

// Names are fixed 32-byte fields, NUL-padded: 1 to 31 bytes of text.
inline constexpr size_t kNameBytes = 32;
inline constexpr uint16_t kVersion = 1;
inline constexpr char kSettingsMagic[4] = {'O', 'A', 'G', 'S'};
inline constexpr char kWaveBankMagic[4] = {'O', 'A', 'W', 'B'};
inline constexpr char kSoundBankMagic[4] = {'O', 'A', 'S', 'B'};
inline constexpr size_t kSettingsHeaderBytes = 12;
inline constexpr size_t kGlobalVariableBytes = kNameBytes + 4;
inline constexpr size_t kCueVariableBytes = kNameBytes + 12;
inline constexpr size_t kBankHeaderBytes = 8 + kNameBytes;
inline constexpr size_t kWaveEntryBytes = kNameBytes + 16;
inline constexpr size_t kCueEntryBytes = 2 * kNameBytes + 8;
inline constexpr uint16_t kMaxChannels = 6;
inline constexpr uint32_t kMinSampleRate = 1000;
inline constexpr uint32_t kMaxSampleRate = 192000;
inline constexpr float kMaxCueVolume = 16.0f;
// The one defined cue flag.
inline constexpr uint32_t kCueLoops = 1;

struct GlobalVariableDef {
  std::string_view name;
  float initial;
};
struct CueVariableDef {
  std::string_view name;
  float initial, minimum, maximum;
};
struct SettingsView {
  std::vector<GlobalVariableDef> globals;
  std::vector<CueVariableDef> cue_variables;
};

struct WaveView {
  std::string_view name;
  uint16_t channels;
  uint32_t sample_rate;
  uint32_t frame_count;
  const uint8_t* pcm;  // frame_count * channels signed 16-bit samples, little-endian, unaligned
};
struct WaveBankView {
  std::string_view name;
  std::vector<WaveView> waves;
};

struct CueDef {
  std::string_view name;
  std::string_view wave_name;
  float volume;
  bool loops;
};
struct SoundBankView {
  std::string_view wave_bank_name;
  std::vector<CueDef> cues;
};

// Empty on success; otherwise what is wrong with the file (and *out is left empty).
std::string ReadSettings(const uint8_t* data, size_t size, SettingsView* out);
std::string ReadWaveBank(const uint8_t* data, size_t size, WaveBankView* out);
std::string ReadSoundBank(const uint8_t* data, size_t size, SoundBankView* out);

// Sample `index` (frame * channels + channel) of a wave.
int16_t WaveSample(const WaveView& wave, size_t index);

}  // namespace audio_bank
