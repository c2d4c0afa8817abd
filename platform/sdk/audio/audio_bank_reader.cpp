/*
 * Turns a settings file, wave bank or sound bank held in memory into a view, copying neither names
 * nor samples, so the bytes must outlive the view. Each reader clears its output, checks the
 * header and then that the counted entries fit in the size, and only after that walks the
 * fixed-size entries. Entries collect in a local view that is moved to the caller once the last
 * one has passed, so a failure part way leaves no partial result. Failures come back as a sentence
 * naming the entry by its index from 0.
 */
#include "platform/sdk/audio/audio_bank_reader.h"

#include <cmath>
#include <cstring>

namespace audio_bank {

namespace {

// Assembles the value byte by byte, low byte first, so neither alignment nor the host's byte order
// matters: 0x34 0x12 reads as 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before the shift, since shifting a top byte of 0x80 or more by 24 would
  // not fit in a signed int.
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
float F32(const uint8_t* p) {
  const uint32_t bits = U32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A name field: text up to the first NUL, which must come before the field ends; empty names are refused.
bool Name(const uint8_t* field, std::string_view* out) {
  // The caller guarantees that all 32 bytes are readable. A name of 31 characters and a NUL
  // passes; 32 characters without one are refused. Bytes after the NUL are not looked at.
  const void* nul = std::memchr(field, 0, kNameBytes);
  if (nul == nullptr || nul == field) return false;
  *out = std::string_view(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(nul) - field);
  return true;
}

// Checks magic and version; the count at offset 6.
std::string Header(const uint8_t* data, size_t size, const char (&magic)[4], size_t header_bytes, const char* what,
                   uint16_t* count) {
  // The size test comes first because the reads below need at least 8 bytes; the callers also
  // count on it when they subtract the header size.
  if (data == nullptr || size < header_bytes) return std::string(what) + " is shorter than its header";
  if (std::memcmp(data, magic, 4) != 0) return std::string(what) + " does not begin with its format mark";
  if (U16(data + 4) != kVersion) return std::string(what) + " has version " + std::to_string(U16(data + 4)) + ", not 1";
  *count = U16(data + 6);
  return {};
}

std::string Entry(const char* what, size_t index, const char* fault) {
  return std::string(what) + " " + std::to_string(index) + ": " + fault;
}

}  // namespace

std::string ReadSettings(const uint8_t* data, size_t size, SettingsView* out) {
  *out = {};
  uint16_t globals = 0;
  std::string fault = Header(data, size, kSettingsMagic, kSettingsHeaderBytes, "the settings file", &globals);
  if (!fault.empty()) return fault;
  const uint16_t cue_variables = U16(data + 8);
  // The size must match exactly, so the loops need no bounds checks of their own. Two global and
  // one cue variable ask for 12 + 2 * 36 + 44 = 128 bytes.
  const size_t expected = kSettingsHeaderBytes + globals * kGlobalVariableBytes + cue_variables * kCueVariableBytes;
  if (size != expected)
    return "the settings file is " + std::to_string(size) + " bytes, its counts ask for " + std::to_string(expected);
  SettingsView view;
  const uint8_t* p = data + kSettingsHeaderBytes;
  for (size_t i = 0; i < globals; ++i, p += kGlobalVariableBytes) {
    GlobalVariableDef def{};
    if (!Name(p, &def.name)) return Entry("global variable", i, "the name is empty or not terminated");
    def.initial = F32(p + kNameBytes);
    if (!std::isfinite(def.initial)) return Entry("global variable", i, "the value is not a finite number");
    view.globals.push_back(def);
  }
  for (size_t i = 0; i < cue_variables; ++i, p += kCueVariableBytes) {
    CueVariableDef def{};
    if (!Name(p, &def.name)) return Entry("cue variable", i, "the name is empty or not terminated");
    def.initial = F32(p + kNameBytes);
    def.minimum = F32(p + kNameBytes + 4);
    def.maximum = F32(p + kNameBytes + 8);
    // Has to come before the range test: comparisons with NaN are false, so a NaN would slip
    // through it.
    if (!std::isfinite(def.initial) || !std::isfinite(def.minimum) || !std::isfinite(def.maximum))
      return Entry("cue variable", i, "a value is not a finite number");
    if (def.minimum > def.maximum || def.initial < def.minimum || def.initial > def.maximum)
      return Entry("cue variable", i, "the initial value lies outside its range");
    view.cue_variables.push_back(def);
  }
  *out = std::move(view);
  return {};
}

std::string ReadWaveBank(const uint8_t* data, size_t size, WaveBankView* out) {
  *out = {};
  uint16_t count = 0;
  std::string fault = Header(data, size, kWaveBankMagic, kBankHeaderBytes, "the wave bank", &count);
  if (!fault.empty()) return fault;
  WaveBankView view;
  if (!Name(data + 8, &view.name)) return "the wave bank's name is empty or not terminated";
  // Only the entry table is checked here, as samples may follow it. Two entries need 40 + 2 * 48 =
  // 136 bytes.
  if ((size - kBankHeaderBytes) / kWaveEntryBytes < count)
    return "the wave bank's " + std::to_string(count) + " entries run past its end";
  const uint8_t* p = data + kBankHeaderBytes;
  for (size_t i = 0; i < count; ++i, p += kWaveEntryBytes) {
    WaveView wave{};
    if (!Name(p, &wave.name)) return Entry("wave", i, "the name is empty or not terminated");
    wave.channels = U16(p + kNameBytes);
    const uint16_t bits = U16(p + kNameBytes + 2);
    wave.sample_rate = U32(p + kNameBytes + 4);
    wave.frame_count = U32(p + kNameBytes + 8);
    const uint32_t offset = U32(p + kNameBytes + 12);
    if (wave.channels < 1 || wave.channels > kMaxChannels) return Entry("wave", i, "the channel count is not 1 to 6");
    if (bits != 16) return Entry("wave", i, "the samples are not 16-bit");
    if (wave.sample_rate < kMinSampleRate || wave.sample_rate > kMaxSampleRate)
      return Entry("wave", i, "the sample rate is outside 1000 to 192000");
    // Counted in 64 bits, because a large frame count times 6 channels times 2 bytes overflows 32.
    const uint64_t bytes = uint64_t{wave.frame_count} * wave.channels * 2;
    // Offsets count from the start of the file. Testing the offset first keeps the subtraction
    // from wrapping: in a 1000-byte bank, offset 900 leaves room for 50 mono frames, not 51.
    if (offset > size || bytes > size - offset) return Entry("wave", i, "the samples run past the end of the bank");
    wave.pcm = data + offset;
    view.waves.push_back(wave);
  }
  *out = std::move(view);
  return {};
}

std::string ReadSoundBank(const uint8_t* data, size_t size, SoundBankView* out) {
  *out = {};
  uint16_t count = 0;
  std::string fault = Header(data, size, kSoundBankMagic, kBankHeaderBytes, "the sound bank", &count);
  if (!fault.empty()) return fault;
  SoundBankView view;
  if (!Name(data + 8, &view.wave_bank_name)) return "the sound bank's wave bank name is empty or not terminated";
  // 0xFFFF is the invalid cue index.
  if (count == 0xFFFF) return "the sound bank has 65535 cues, one more than a bank may hold";
  if ((size - kBankHeaderBytes) / kCueEntryBytes < count)
    return "the sound bank's " + std::to_string(count) + " cues run past its end";
  const uint8_t* p = data + kBankHeaderBytes;
  for (size_t i = 0; i < count; ++i, p += kCueEntryBytes) {
    CueDef cue{};
    if (!Name(p, &cue.name)) return Entry("cue", i, "the name is empty or not terminated");
    // Only the form of the wave name is checked; whether the wave bank holds such a wave is not
    // looked up here.
    if (!Name(p + kNameBytes, &cue.wave_name)) return Entry("cue", i, "the wave name is empty or not terminated");
    cue.volume = F32(p + 2 * kNameBytes);
    const uint32_t flags = U32(p + 2 * kNameBytes + 4);
    // Written as a negated range so that NaN is refused too; infinity fails the upper bound.
    if (!(cue.volume >= 0.0f && cue.volume <= kMaxCueVolume)) return Entry("cue", i, "the volume is not 0 to 16");
    if ((flags & ~kCueLoops) != 0) return Entry("cue", i, "unknown flags are set");
    cue.loops = (flags & kCueLoops) != 0;
    view.cues.push_back(cue);
  }
  *out = std::move(view);
  return {};
}

// The index is not checked: the caller keeps it below frame_count * channels. Channel 1 of frame 3
// in a stereo wave is index 7, bytes 14 and 15; the bytes FF FF give -1.
int16_t WaveSample(const WaveView& wave, size_t index) {
  return static_cast<int16_t>(U16(wave.pcm + index * 2));
}

}  // namespace audio_bank
