#pragma once
// The SDK's 3D-audio library: from a listener and a mono emitter it computes the emitter's channel matrix
// to the speakers, the distance, the emitter-to-listener angle, the Doppler factor and the filter and
// reverb levels. Left-handed: +x right, +y up, +z ahead; azimuths run clockwise from ahead.

#include <cstdint>

#include "platform/sdk/audio/audio_engine.h"

// Speaker mask bits, in channel order.
enum : uint32_t {
  kSpeakerFrontLeft = 0x1,
  kSpeakerFrontRight = 0x2,
  kSpeakerFrontCentre = 0x4,
  kSpeakerLowFrequency = 0x8,
  kSpeakerBackLeft = 0x10,
  kSpeakerBackRight = 0x20,
};

// Calculate flags. The distance and the emitter-to-listener angle are always calculated.
enum : uint32_t {
  kAudio3DMatrix = 0x1,
  kAudio3DDelay = 0x2,
  kAudio3DLpfDirect = 0x4,
  kAudio3DLpfReverb = 0x8,
  kAudio3DReverb = 0x10,
  kAudio3DDoppler = 0x20,
};

struct Audio3DVector {
  float x, y, z;
};

struct Audio3DInstance {
  uint32_t speaker_mask;
  float speed_of_sound;
  uint32_t channel_count;
  int32_t low_frequency_channel;  // -1 without one
  float azimuths[kAudioMaxOutputChannels];
  uint32_t initialised;
};

struct Audio3DCone {
  float inner_angle, outer_angle;
  float inner_volume, outer_volume;
  float inner_lpf, outer_lpf;
  float inner_reverb, outer_reverb;
};

struct Audio3DListener {
  Audio3DVector front, top, position, velocity;
};

struct Audio3DCurvePoint {
  float distance;  // scaled by the emitter's curve distance scaler
  float value;
};
struct Audio3DCurve {
  const Audio3DCurvePoint* points;
  uint32_t point_count;
};

struct Audio3DEmitter {
  const Audio3DCone* cone;
  Audio3DVector front, top, position, velocity;
  uint32_t channel_count;  // 1: mono emitters only
  float channel_radius;
  const float* channel_azimuths;
  const Audio3DCurve* volume_curve;        // null: full volume at every distance
  const Audio3DCurve* low_frequency_curve; // null: nothing to the low-frequency channel
  const Audio3DCurve* lpf_direct_curve;    // null: 1
  const Audio3DCurve* lpf_reverb_curve;    // null: 1
  const Audio3DCurve* reverb_curve;        // null: 0
  float curve_distance_scaler;             // above 0
  float doppler_scaler;
};

struct Audio3DDspSettings {
  float* matrix_coefficients;  // src x dst, source-major
  float* delay_times;
  uint32_t src_channel_count;
  uint32_t dst_channel_count;
  float lpf_direct_coefficient;
  float lpf_reverb_coefficient;
  float reverb_level;
  float doppler_factor;
  float emitter_to_listener_angle;     // radians, 0 to pi, from the emitter's front
  float emitter_to_listener_distance;
  float emitter_velocity_component;    // towards the listener
  float listener_velocity_component;   // away from the emitter
};

AudioResult Audio3D_Initialize(uint32_t speaker_mask, float speed_of_sound, Audio3DInstance* instance);
AudioResult Audio3D_Calculate(const Audio3DInstance* instance, const Audio3DListener* listener,
                              const Audio3DEmitter* emitter, uint32_t flags, Audio3DDspSettings* dsp);
