/*
 * Serialises settings, wave banks and sound banks into byte vectors that the caller owns. Each
 * writer appends in file order: the header with its counts, then fixed-size entries, and for wave
 * banks the samples of all waves at the end.
 */
#include "platform/sdk/audio/audio_bank_writer.h"

#include <cstring>

namespace audio_bank {

namespace {

constexpr size_t kNameField = 32;

void U16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void U32(Bytes& out, uint32_t v) {
  // Low byte first: 0x12345678 is written as 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void F32(Bytes& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(out, bits);
}
void Name(Bytes& out, const std::string& name) {
  // Keeps room for at least one NUL, so the field is 32 bytes whatever the name: "ab" gets 30
  // NULs, a 40-character name is cut to 31 and gets one.
  const size_t n = name.size() < kNameField - 1 ? name.size() : kNameField - 1;
  out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
  out.insert(out.end(), kNameField - n, 0);
}
void Header(Bytes& out, const char* magic, size_t count) {
  out.insert(out.end(), magic, magic + 4);
  U16(out, 1);
  U16(out, static_cast<uint32_t>(count));
}

}  // namespace

Bytes WriteSettings(const std::vector<GlobalVariable>& globals, const std::vector<CueVariable>& cue_variables) {
  Bytes out;
  Header(out, "OAGS", globals.size());
  U16(out, static_cast<uint32_t>(cue_variables.size()));
  // Fills the settings header up to its 12 bytes.
  U16(out, 0);
  for (const GlobalVariable& g : globals) {
    Name(out, g.name);
    F32(out, g.value);
  }
  for (const CueVariable& v : cue_variables) {
    Name(out, v.name);
    F32(out, v.initial);
    F32(out, v.minimum);
    F32(out, v.maximum);
  }
  return out;
}

Bytes WriteWaveBank(const std::string& name, const std::vector<Wave>& waves) {
  Bytes out;
  Header(out, "OAWB", waves.size());
  Name(out, name);
  // The first samples start right after the table: with two waves, at 40 + 2 * 48 = 136.
  uint32_t offset = static_cast<uint32_t>(out.size() + waves.size() * (kNameField + 16));
  for (const Wave& w : waves) {
    Name(out, w.name);
    U16(out, w.channels);
    U16(out, 16);
    U32(out, w.sample_rate);
    // A wave without channels counts 0 frames instead of dividing by zero. Five stereo samples
    // count as 2 frames, but the offset still moves on by all 10 bytes.
    U32(out, static_cast<uint32_t>(w.channels == 0 ? 0 : w.samples.size() / w.channels));
    U32(out, offset);
    offset += static_cast<uint32_t>(w.samples.size() * 2);
  }
  // Must keep the order of the entries, whose offsets were summed up in that order.
  for (const Wave& w : waves)
    for (int16_t s : w.samples) U16(out, static_cast<uint16_t>(s));
  return out;
}

Bytes WriteSoundBank(const std::string& wave_bank_name, const std::vector<Cue>& cues) {
  Bytes out;
  Header(out, "OASB", cues.size());
  Name(out, wave_bank_name);
  for (const Cue& c : cues) {
    Name(out, c.name);
    Name(out, c.wave);
    F32(out, c.volume);
    U32(out, c.loops ? 1 : 0);
  }
  return out;
}

}  // namespace audio_bank
