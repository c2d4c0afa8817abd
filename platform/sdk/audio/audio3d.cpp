/*
 * Works out how a mono emitter sounds to a listener: speaker gains, filter and reverb levels and a
 * Doppler factor. Audio3D_Initialize must fill an instance first, packing the speakers of the mask
 * into consecutive channels; Audio3D_Calculate only reads it. Calculate derives one distance and
 * one angle, feeds them to the curves and the cone, and passes the resulting volume to Pan, which
 * splits it between neighbouring speakers. Nothing is kept between calls outside the caller's
 * structs.
 */
#include "platform/sdk/audio/audio3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = kPi / 180.0f;
// Where each speaker of the mask stands (the low-frequency channel has no place).
constexpr float kSpeakerAzimuths[kAudioMaxOutputChannels] = {-30.0f * kDegrees, 30.0f * kDegrees, 0.0f, 0.0f,
                                                             -110.0f * kDegrees, 110.0f * kDegrees};

Audio3DVector Sub(Audio3DVector a, Audio3DVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Audio3DVector a, Audio3DVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(Audio3DVector a) { return std::sqrt(Dot(a, a)); }
Audio3DVector Scale(Audio3DVector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Audio3DVector Cross(Audio3DVector a, Audio3DVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Audio3DVector Normalised(Audio3DVector a) {
  const float length = Length(a);
  // A zero vector stays zero instead of dividing by 0, so an emitter without a front gets a dot
  // product of 0 and an angle of a quarter turn.
  return length > 0.0f ? Scale(a, 1.0f / length) : Audio3DVector{0, 0, 0};
}

// Piecewise linear through the points, held at the ends.
float Evaluate(const Audio3DCurve* curve, float x, float missing) {
  // A missing or empty curve gives the caller's default, which differs by use: 1 leaves a level
  // alone, 0 silences it.
  if (curve == nullptr || curve->points == nullptr || curve->point_count == 0) return missing;
  const Audio3DCurvePoint* p = curve->points;
  if (x <= p[0].distance) return p[0].value;
  for (uint32_t i = 1; i < curve->point_count; ++i) {
    // Points must be in rising order of distance. Two points at one distance make a step: x
    // exactly there takes the first one's value, anything above it moves on to the next segment.
    if (x <= p[i].distance) {
      const float span = p[i].distance - p[i - 1].distance;
      const float t = span > 0.0f ? (x - p[i - 1].distance) / span : 1.0f;
      // With points (0, 1) and (1, 0), x = 0.25 gives t = 0.25 and the value 0.75.
      return p[i - 1].value + (p[i].value - p[i - 1].value) * t;
    }
  }
  return p[curve->point_count - 1].value;
}

// Inner values inside half the inner angle, outer values beyond half the outer one, linear between.
float ConeValue(const Audio3DCone* cone, float angle, float inner, float outer) {
  if (cone == nullptr) return 1.0f;
  const float half_outer = cone->outer_angle * 0.5f;
  const float half_inner = cone->inner_angle * 0.5f;
  // Testing the outer edge first keeps the division below sound: past both tests the angle lies
  // strictly between the halves, so their difference is above 0 even for a cone whose two angles
  // are equal. With half angles of 30 and 60 degrees, 45 degrees lands midway between the values.
  if (angle >= half_outer) return outer;
  if (angle <= half_inner) return inner;
  return inner + (outer - inner) * (angle - half_inner) / (half_outer - half_inner);
}

// Constant-power panning between the two speakers either side of the azimuth.
void Pan(const Audio3DInstance& instance, float azimuth, float volume, float* out) {
  int ring[kAudioMaxOutputChannels];
  int n = 0;
  for (uint32_t c = 0; c < instance.channel_count; ++c)
    if (static_cast<int32_t>(c) != instance.low_frequency_channel) ring[n++] = static_cast<int>(c);
  // A mask holding only the low-frequency speaker has nothing to pan to; the matrix stays at zero
  // here.
  if (n == 0) return;
  // A lone speaker would be paired with itself, and the cosine and sine shares would add up to as
  // much as 1.41 times the volume.
  if (n == 1) {
    out[ring[0]] = volume;
    return;
  }
  // At most six speakers: an insertion sort by azimuth.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && instance.azimuths[ring[j]] < instance.azimuths[ring[j - 1]]; --j) std::swap(ring[j], ring[j - 1]);
  for (int i = 0; i < n; ++i) {
    const int a = ring[i], b = ring[(i + 1) % n];
    float from = instance.azimuths[a], to = instance.azimuths[b];
    float at = azimuth;
    // With back speakers at 110 and -110 degrees the second becomes 250, so the pair spans 140
    // degrees.
    if (to <= from) to += 2.0f * kPi;  // the pair across the back
    // Brings the azimuth into the same turn as the pair. In plain stereo, a source at -90 degrees
    // becomes 270 between 30 and 330, so t = 0.8: the right speaker gets 0.31 of the volume and
    // the left 0.95.
    if (at < from) at += 2.0f * kPi;
    if (at < from || at > to) continue;
    const float t = (at - from) / (to - from);
    // On a speaker the whole volume goes to it (the cosine of a right angle is not exactly 0 in floats).
    if (t <= 0.0f) {
      out[a] += volume;
    } else if (t >= 1.0f) {
      out[b] += volume;
    } else {
      out[a] += volume * std::cos(t * kPi * 0.5f);
      out[b] += volume * std::sin(t * kPi * 0.5f);
    }
    // Stop at the first match: a source exactly on a speaker belongs to the pairs on both sides of
    // it and would otherwise be added twice.
    return;
  }
}

}  // namespace

AudioResult Audio3D_Initialize(uint32_t speaker_mask, float speed_of_sound, Audio3DInstance* instance) {
  if (instance == nullptr) return kAudioErrorPointer;
  // Only the six defined speaker bits may be set, which keeps the channel count within the azimuth
  // table. The negated comparison also refuses a NaN speed.
  if ((speaker_mask & ~0x3Fu) != 0 || speaker_mask == 0 || !(speed_of_sound > 0.0f)) return kAudioErrorInvalidArgument;
  *instance = {};
  instance->speaker_mask = speaker_mask;
  instance->speed_of_sound = speed_of_sound;
  instance->low_frequency_channel = -1;
  for (uint32_t bit = 0; bit < kAudioMaxOutputChannels; ++bit) {
    if ((speaker_mask & (1u << bit)) == 0) continue;
    // The index is taken before the next line advances channel_count. Mask 0xB (front pair and low
    // frequency) puts the low-frequency speaker in channel 2, although its bit is number 3.
    if ((1u << bit) == kSpeakerLowFrequency) instance->low_frequency_channel = static_cast<int32_t>(instance->channel_count);
    instance->azimuths[instance->channel_count++] = kSpeakerAzimuths[bit];
  }
  instance->initialised = 1;
  return kAudioOk;
}

// Checks everything before writing to dsp. Distance and angle are then always stored; the other
// results change only when their flag is set, so unrequested fields keep their old values.
AudioResult Audio3D_Calculate(const Audio3DInstance* instance, const Audio3DListener* listener,
                              const Audio3DEmitter* emitter, uint32_t flags, Audio3DDspSettings* dsp) {
  if (instance == nullptr || listener == nullptr || emitter == nullptr || dsp == nullptr) return kAudioErrorPointer;
  if (instance->initialised == 0) return kAudioErrorNotInitialized;
  // The matrix is indexed by the instance's channels, so the caller's destination count has to
  // match exactly.
  if (emitter->channel_count != 1 || dsp->src_channel_count != 1 || dsp->dst_channel_count != instance->channel_count ||
      !(emitter->curve_distance_scaler > 0.0f))
    return kAudioErrorInvalidArgument;
  if ((flags & kAudio3DMatrix) != 0 && dsp->matrix_coefficients == nullptr) return kAudioErrorPointer;

  const Audio3DVector to_emitter = Sub(emitter->position, listener->position);
  const float distance = Length(to_emitter);
  // Curves are read in units of the scaler: at distance 50 with a scaler of 100, x is 0.5.
  const float scaled = distance / emitter->curve_distance_scaler;
  // From the emitter towards the listener; nowhere when both stand at one point.
  const Audio3DVector to_listener = distance > 0.0f ? Scale(to_emitter, -1.0f / distance) : Audio3DVector{0, 0, 0};
  const Audio3DVector emitter_front = Normalised(emitter->front);
  // Rounding can carry the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  const float angle = distance > 0.0f ? std::acos(std::clamp(Dot(emitter_front, to_listener), -1.0f, 1.0f)) : 0.0f;
  dsp->emitter_to_listener_distance = distance;
  dsp->emitter_to_listener_angle = angle;

  if ((flags & kAudio3DMatrix) != 0) {
    float* m = dsp->matrix_coefficients;
    // Pan writes to two speakers at most, so the rest must already hold 0.
    std::fill(m, m + dsp->dst_channel_count, 0.0f);
    const Audio3DCone* cone = emitter->cone;
    const float volume = Evaluate(emitter->volume_curve, scaled, 1.0f) *
                         ConeValue(cone, angle, cone ? cone->inner_volume : 1, cone ? cone->outer_volume : 1);
    // Azimuth of the emitter in the listener's frame; ahead when both stand at one point.
    const Audio3DVector front = Normalised(listener->front);
    // In these left-handed axes, top (+y) crossed with front (+z) gives right (+x).
    const Audio3DVector right = Normalised(Cross(listener->top, front));
    const float azimuth = distance > 0.0f ? std::atan2(Dot(to_emitter, right), Dot(to_emitter, front)) : 0.0f;
    Pan(*instance, azimuth, volume, m);
    // The low-frequency channel follows its own curve alone; volume curve, cone and panning do not
    // touch it.
    if (instance->low_frequency_channel >= 0)
      m[instance->low_frequency_channel] = Evaluate(emitter->low_frequency_curve, scaled, 0.0f);
  }
  const Audio3DCone* cone = emitter->cone;
  if ((flags & kAudio3DLpfDirect) != 0)
    dsp->lpf_direct_coefficient = Evaluate(emitter->lpf_direct_curve, scaled, 1.0f) *
                                  ConeValue(cone, angle, cone ? cone->inner_lpf : 1, cone ? cone->outer_lpf : 1);
  if ((flags & kAudio3DLpfReverb) != 0) dsp->lpf_reverb_coefficient = Evaluate(emitter->lpf_reverb_curve, scaled, 1.0f);
  if ((flags & kAudio3DReverb) != 0)
    dsp->reverb_level = Evaluate(emitter->reverb_curve, scaled, 0.0f) *
                        ConeValue(cone, angle, cone ? cone->inner_reverb : 1, cone ? cone->outer_reverb : 1);
  if ((flags & kAudio3DDoppler) != 0) {
    // Each speed along the line between them, held below half the speed of sound.
    const float limit = instance->speed_of_sound * 0.5f;
    // Both speeds are measured along the emitter-to-listener line, so a positive listener speed is
    // a retreat and a positive emitter speed an approach.
    const float scaler = emitter->doppler_scaler;
    const float listener_speed = std::clamp(Dot(listener->velocity, to_listener) * scaler, -limit, limit);
    const float emitter_speed = std::clamp(Dot(emitter->velocity, to_listener) * scaler, -limit, limit);
    dsp->listener_velocity_component = listener_speed;
    dsp->emitter_velocity_component = emitter_speed;
    const float c = instance->speed_of_sound;
    // At 340 for sound, an emitter approaching a still listener at 34 gives 340 / 306, about 1.11.
    // The clamps keep the divisor at half the speed of sound or more and the factor between 1/3
    // and 3.
    dsp->doppler_factor = (c - listener_speed) / (c - emitter_speed);
  }
  return kAudioOk;
}
