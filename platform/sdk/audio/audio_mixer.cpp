// Mixing of the playing cues: each input channel through the cue's coefficients to the six outputs, at the
// cue's volume, folded down to stereo (centre to both sides, the back pair to its side, no low frequencies).

#include <cmath>
#include <vector>

#include "platform/sdk/audio/audio_engine_internal.h"

namespace sdk::audio {

namespace {

constexpr float kCentreShare = 0.70710678f;

void MixCue(AudioCue& cue, uint32_t rate, float* out, uint32_t frames) {
  const audio_bank::WaveView& wave = *cue.wave;
  if (wave.frame_count == 0) return;
  const double step = static_cast<double>(wave.sample_rate) / rate;
  const uint16_t channels = wave.channels;
  float left[kAudioMaxOutputChannels], right[kAudioMaxOutputChannels];
  for (uint32_t s = 0; s < channels; ++s) {
    const float* m = &cue.matrix[s * kAudioMaxOutputChannels];
    left[s] = (m[0] + kCentreShare * m[2] + m[4]) * cue.volume;
    right[s] = (m[1] + kCentreShare * m[2] + m[5]) * cue.volume;
  }
  uint64_t mixed = 0;
  for (uint32_t f = 0; f < frames; ++f) {
    if (cue.mix_position >= wave.frame_count) {
      if (!cue.loops) break;
      cue.mix_position = std::fmod(cue.mix_position, static_cast<double>(wave.frame_count));
    }
    const size_t frame = static_cast<size_t>(cue.mix_position);
    for (uint32_t s = 0; s < channels; ++s) {
      const float sample = audio_bank::WaveSample(wave, frame * channels + s);
      out[f * 2] += sample * left[s];
      out[f * 2 + 1] += sample * right[s];
    }
    cue.mix_position += step;
    ++mixed;
  }
  State().records[static_cast<size_t>(cue.record)].frames_mixed += mixed;
}

}  // namespace

void MixCues(const std::vector<AudioCue*>& cues, uint32_t rate, float* out, uint32_t frames) {
  for (AudioCue* cue : cues) {
    // A cue stopping as authored sounds until the next DoWork ends it.
    if ((cue->state == kAudioCuePlaying || cue->state == kAudioCueStopping) && cue->wave != nullptr)
      MixCue(*cue, rate, out, frames);
  }
}

void MixEngine(AudioEngine* engine, int16_t* out, uint32_t frames) {
  std::vector<float> sum(size_t{frames} * 2, 0.0f);
  {
    std::lock_guard lock(StandInMutex());
    MixCues(engine->cues, kOutputRate, sum.data(), frames);
  }
  for (size_t i = 0; i < sum.size(); ++i) {
    const float v = std::nearbyint(sum[i]);
    out[i] = static_cast<int16_t>(v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v);
  }
}

}  // namespace sdk::audio
