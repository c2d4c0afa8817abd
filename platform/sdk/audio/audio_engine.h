#pragma once
// The SDK's audio content engine: an engine configured by a global-settings file, in-memory wave banks of
// PCM waves and sound banks of named cues over the caller's memory, and cues that are prepared, played,
// routed and stopped. Cue time runs on the kernel clock and moves on in AudioEngine_DoWork. With an audio
// output the playing cues are mixed to it; without one the engine runs silent with the same states.
// Every call may come from any thread; the engine serialises them.

#include <cstdint>

using AudioResult = int32_t;
inline constexpr AudioResult kAudioOk = 0;
inline constexpr AudioResult kAudioErrorPointer = static_cast<AudioResult>(0x80004003u);
inline constexpr AudioResult kAudioErrorInvalidArgument = static_cast<AudioResult>(0x80070057u);
inline constexpr AudioResult kAudioErrorOutOfMemory = static_cast<AudioResult>(0x8007000Eu);
inline constexpr AudioResult kAudioErrorInvalidData = static_cast<AudioResult>(0x8AC70001u);  // unknown file format
inline constexpr AudioResult kAudioErrorNotInitialized = static_cast<AudioResult>(0x8AC70002u);
inline constexpr AudioResult kAudioErrorAlreadyInitialized = static_cast<AudioResult>(0x8AC70003u);
inline constexpr AudioResult kAudioErrorInvalidCue = static_cast<AudioResult>(0x8AC70004u);
inline constexpr AudioResult kAudioErrorWaveNotFound = static_cast<AudioResult>(0x8AC70005u);
inline constexpr AudioResult kAudioErrorInvalidVariable = static_cast<AudioResult>(0x8AC70006u);
inline constexpr AudioResult kAudioErrorInvalidState = static_cast<AudioResult>(0x8AC70007u);
// What a call made to fail by the control surface returns.
inline constexpr AudioResult kAudioErrorScripted = static_cast<AudioResult>(0x8AC700FFu);

inline constexpr bool AudioFailed(AudioResult result) { return result < 0; }

// Cue and variable indices; this one names none.
inline constexpr uint16_t kAudioInvalidIndex = 0xFFFF;
inline constexpr uint32_t kAudioMaxOutputChannels = 6;

// Cue states.
enum : uint32_t {
  kAudioCueCreated = 1,
  kAudioCuePreparing = 2,
  kAudioCuePrepared = 4,
  kAudioCuePlaying = 8,
  kAudioCueStopping = 16,
  kAudioCueStopped = 32,
};
// Stop flags: as authored (the cue ends at the next DoWork) or at once.
enum : uint32_t { kAudioStopAsAuthored = 0, kAudioStopImmediate = 1 };

struct AudioEngine;
struct AudioWaveBank;
struct AudioSoundBank;
struct AudioCue;

// Sent from DoWork when a cue has stopped.
enum : uint32_t { kAudioNotifyCueStopped = 1 };
struct AudioNotification {
  uint32_t type;
  uint16_t cue_index;
  AudioCue* cue;
};
using AudioNotificationCallback = void (*)(const AudioNotification* notification);

struct AudioRuntimeParameters {
  uint32_t look_ahead_time;
  const void* settings_buffer;  // the global-settings file; the engine copies what it needs
  uint32_t settings_size;
  uint32_t settings_flags;
  uint32_t allocation_attributes;
  const void* file_io_callbacks;  // streaming is not supported: null
  AudioNotificationCallback notification_callback;
};

struct AudioChannelMapEntry {
  uint8_t input_channel;
  uint8_t output_channel;
  float volume;
};
struct AudioChannelMap {
  uint8_t entry_count;
  const AudioChannelMapEntry* entries;
};

struct AudioWaveProperties {
  uint16_t channel_count;
  uint32_t sample_rate;
  uint32_t frame_count;
  uint32_t duration_ms;
};
struct AudioCueProperties {
  uint16_t cue_index;
  float volume;
  bool loops;
  uint32_t state;
  AudioWaveProperties playing_wave;
};

AudioResult AudioEngine_Create(uint32_t creation_flags, AudioEngine** engine);
AudioResult AudioEngine_Initialize(AudioEngine* engine, const AudioRuntimeParameters* parameters);
// Destroys every cue and bank left and the engine itself; the pointer is dead afterwards.
AudioResult AudioEngine_ShutDown(AudioEngine* engine);
AudioResult AudioEngine_DoWork(AudioEngine* engine);
// The banks live over the caller's memory, which must outlive them.
AudioResult AudioEngine_CreateInMemoryWaveBank(AudioEngine* engine, const void* buffer, uint32_t size, uint32_t flags,
                                               uint32_t allocation_attributes, AudioWaveBank** bank);
AudioResult AudioEngine_CreateSoundBank(AudioEngine* engine, const void* buffer, uint32_t size, uint32_t flags,
                                        uint32_t allocation_attributes, AudioSoundBank** bank);
uint16_t AudioEngine_GetGlobalVariableIndex(AudioEngine* engine, const char* name);
AudioResult AudioEngine_GetGlobalVariable(AudioEngine* engine, uint16_t index, float* value);

uint16_t AudioEngine_SoundBankGetCueIndex(AudioSoundBank* bank, const char* name);
// A new cue of the bank, prepared (its wave found in a wave bank of the engine); `time_offset` is where in
// the sound, in milliseconds, playing starts.
AudioResult AudioEngine_SoundBankPrepare(AudioSoundBank* bank, uint16_t cue_index, uint32_t flags, uint32_t time_offset,
                                         AudioCue** cue);
// Destroys the bank's cues too.
AudioResult AudioEngine_SoundBankDestroy(AudioSoundBank* bank);
// Cues playing the bank's waves stop at once.
AudioResult AudioEngine_WaveBankDestroy(AudioWaveBank* bank);

AudioResult AudioEngine_CuePlay(AudioCue* cue);
AudioResult AudioEngine_CueStop(AudioCue* cue, uint32_t flags);
AudioResult AudioEngine_CueGetState(AudioCue* cue, uint32_t* state);
AudioResult AudioEngine_CueDestroy(AudioCue* cue);
// Routes input channels to the six outputs: every coefficient is cleared, then each entry sets one.
AudioResult AudioEngine_CueSetChannelMap(AudioCue* cue, const AudioChannelMap* map);
// `matrix` holds src x dst coefficients, source-major: matrix[s * dst + d].
AudioResult AudioEngine_CueSetMatrixCoefficients(AudioCue* cue, uint32_t src_channel_count, uint32_t dst_channel_count,
                                                 const float* matrix);
uint16_t AudioEngine_CueGetVariableIndex(AudioCue* cue, const char* name);
// The value is held to the variable's range.
AudioResult AudioEngine_CueSetVariable(AudioCue* cue, uint16_t index, float value);
// The properties live in the cue and stay valid until it is destroyed.
AudioResult AudioEngine_CueGetProperties(AudioCue* cue, AudioCueProperties** properties);
