/*
 * Checks that the audio bank readers accept what the audio bank writers produce and turn away
 * damaged copies with a telling reason. Settings, Waves and Sounds build small valid files in
 * memory; one test reads them back field by field, the other damages a fresh file in one way per
 * case and looks for a phrase in the reader's reply. An empty reply means the file was accepted.
 * The damage lands at fixed byte offsets, so the case table, the sample files and the format have
 * to change together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/sdk/audio/audio_bank_reader.h"
#include "platform/sdk/audio/audio_bank_writer.h"

namespace {

using audio_bank::Bytes;

// Stores the low byte first: PutU16(b, 4, 2) leaves 02 00 at bytes 4 and 5. The bytes must already
// exist, since indexing does not grow the vector.
void PutU16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies the float's bit pattern instead of converting its value, so -1.0f goes in as 0xBF800000,
// lowest byte first.
void PutF32(Bytes& b, size_t at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(b, at, bits);
}

Bytes Settings() { return audio_bank::WriteSettings({{"SpeedOfSound", 343.5f}}, {{"Distance", 0, 0, 100}}); }
Bytes Waves() {
  return audio_bank::WriteWaveBank("bank", {{"mono", 1, 22050, {1, -2, 3}}, {"pair", 2, 44100, {10, 20, 30, 40}}});
}
Bytes Sounds() { return audio_bank::WriteSoundBank("bank", {{"a", "mono", 0.5f, false}, {"b", "pair", 1.0f, true}}); }

TEST(SdkAudioBank, WrittenFilesReadBack) {
  audio_bank::SettingsView settings;
  const Bytes s = Settings();
  ASSERT_EQ(audio_bank::ReadSettings(s.data(), s.size(), &settings), "");
  ASSERT_EQ(settings.globals.size(), 1u);
  EXPECT_EQ(settings.globals[0].name, "SpeedOfSound");
  EXPECT_EQ(settings.globals[0].initial, 343.5f);
  ASSERT_EQ(settings.cue_variables.size(), 1u);
  EXPECT_EQ(settings.cue_variables[0].maximum, 100.0f);

  audio_bank::WaveBankView waves;
  const Bytes w = Waves();
  ASSERT_EQ(audio_bank::ReadWaveBank(w.data(), w.size(), &waves), "");
  EXPECT_EQ(waves.name, "bank");
  ASSERT_EQ(waves.waves.size(), 2u);
  EXPECT_EQ(waves.waves[0].frame_count, 3u);
  EXPECT_EQ(waves.waves[0].sample_rate, 22050u);
  EXPECT_EQ(audio_bank::WaveSample(waves.waves[0], 1), -2);
  EXPECT_EQ(waves.waves[1].channels, 2);
  EXPECT_EQ(waves.waves[1].frame_count, 2u);
  // The index counts samples across channels, not frames: 3 in {10, 20, 30, 40} is the right
  // channel of the second frame.
  EXPECT_EQ(audio_bank::WaveSample(waves.waves[1], 3), 40);

  audio_bank::SoundBankView sounds;
  const Bytes b = Sounds();
  ASSERT_EQ(audio_bank::ReadSoundBank(b.data(), b.size(), &sounds), "");
  EXPECT_EQ(sounds.wave_bank_name, "bank");
  ASSERT_EQ(sounds.cues.size(), 2u);
  EXPECT_EQ(sounds.cues[1].wave_name, "pair");
  EXPECT_TRUE(sounds.cues[1].loops);
  EXPECT_EQ(sounds.cues[0].volume, 0.5f);
}

TEST(SdkAudioBank, MalformedFilesAreRefusedWithTheReason) {
  enum Kind { kSettings, kWaves, kSounds };
  // Offsets are a header size plus a place in a record. In settings, 12 + 36 + 32 passes the
  // header, the one global (a 32-byte name and a float) and the variable's name, so 500 lands in a
  // variable whose maximum is 100. Wave and cue records start at 40. A frame count of 0x80000000
  // at two bytes a frame makes 2^32 bytes, which would wrap to 0 in 32-bit arithmetic.
  struct Case {
    const char* what;
    Kind kind;
    std::function<void(Bytes&)> damage;
    const char* reason;
  } cases[] = {
      {"empty settings", kSettings, [](Bytes& b) { b.clear(); }, "shorter than its header"},
      {"settings mark", kSettings, [](Bytes& b) { b[0] = 'X'; }, "format mark"},
      {"settings version", kSettings, [](Bytes& b) { PutU16(b, 4, 2); }, "version 2"},
      {"settings count", kSettings, [](Bytes& b) { PutU16(b, 6, 9); }, "its counts ask for"},
      {"variable range", kSettings, [](Bytes& b) { PutF32(b, 12 + 36 + 32, 500.0f); }, "outside its range"},
      {"unterminated name", kSettings, [](Bytes& b) { std::memset(b.data() + 12, 'n', 32); }, "not terminated"},
      {"wave count", kWaves, [](Bytes& b) { PutU16(b, 6, 40); }, "run past its end"},
      {"wave channels", kWaves, [](Bytes& b) { PutU16(b, 40 + 32, 7); }, "channel count"},
      {"wave bits", kWaves, [](Bytes& b) { PutU16(b, 40 + 34, 8); }, "16-bit"},
      {"wave rate", kWaves, [](Bytes& b) { PutU32(b, 40 + 36, 10); }, "sample rate"},
      {"wave frames", kWaves, [](Bytes& b) { PutU32(b, 40 + 40, 0x80000000u); }, "past the end"},
      {"wave offset", kWaves, [](Bytes& b) { PutU32(b, 40 + 44, 0xFFFFFFF0u); }, "past the end"},
      {"wave truncated", kWaves, [](Bytes& b) { b.pop_back(); }, "past the end"},
      {"cue count", kSounds, [](Bytes& b) { PutU16(b, 6, 3); }, "run past its end"},
      {"cue count invalid", kSounds, [](Bytes& b) { PutU16(b, 6, 0xFFFF); }, "65535"},
      {"cue volume", kSounds, [](Bytes& b) { PutF32(b, 40 + 64, -1.0f); }, "volume"},
      {"cue volume nan", kSounds, [](Bytes& b) { PutU32(b, 40 + 64, 0x7FC00000u); }, "volume"},
      {"cue flags", kSounds, [](Bytes& b) { PutU32(b, 40 + 68, 6); }, "unknown flags"},
      {"cue wave name", kSounds, [](Bytes& b) { b[40 + 32] = 0; }, "wave name is empty"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one case's damage does not carry over into the next.
    Bytes bytes = c.kind == kSettings ? Settings() : c.kind == kWaves ? Waves() : Sounds();
    c.damage(bytes);
    std::string reason;
    if (c.kind == kSettings) {
      audio_bank::SettingsView view;
      reason = audio_bank::ReadSettings(bytes.data(), bytes.size(), &view);
      // A refusal must also leave the view empty, not holding the entries read before the bad one.
      EXPECT_TRUE(view.globals.empty() && view.cue_variables.empty()) << c.what;
    } else if (c.kind == kWaves) {
      audio_bank::WaveBankView view;
      reason = audio_bank::ReadWaveBank(bytes.data(), bytes.size(), &view);
      EXPECT_TRUE(view.waves.empty()) << c.what;
    } else {
      audio_bank::SoundBankView view;
      reason = audio_bank::ReadSoundBank(bytes.data(), bytes.size(), &view);
      EXPECT_TRUE(view.cues.empty()) << c.what;
    }
    // Searching an empty reply finds nothing, so a reader that accepts the damaged file fails here
    // too, as does one that refuses it for another reason.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}

}  // namespace
