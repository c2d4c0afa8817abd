#pragma once
// The audio stand-in's objects, shared by the engine calls, the mixer and the control surface. Everything
// here is guarded by StandInMutex().

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdk/audio/audio_bank_reader.h"
#include "platform/sdk/audio/audio_control.h"
#include "platform/sdk/audio/audio_engine.h"
#include "platform/sdk/audio/audio_output.h"

struct AudioWaveBank {
  AudioEngine* engine = nullptr;
  std::string name;
  audio_bank::WaveBankView view;  // over the caller's memory
};

struct AudioSoundBank {
  struct Cue {
    std::string name, wave_name;
    float volume;
    bool loops;
  };
  AudioEngine* engine = nullptr;
  std::string wave_bank_name;
  std::vector<Cue> cues;
};

struct AudioCue {
  AudioEngine* engine = nullptr;
  AudioSoundBank* bank = nullptr;
  uint16_t cue_index = kAudioInvalidIndex;
  int record = 0;  // index into the records
  AudioWaveBank* wave_bank = nullptr;
  const audio_bank::WaveView* wave = nullptr;  // null once its wave bank is gone
  float volume = 1.0f;
  bool loops = false;
  uint32_t state = kAudioCueCreated;
  uint32_t time_offset = 0;
  uint32_t play_start_ms = 0;
  // Input channel x output coefficients.
  std::array<float, kAudioMaxOutputChannels * kAudioMaxOutputChannels> matrix{};
  std::vector<float> variables;
  AudioCueProperties properties{};
  double mix_position = 0.0;  // in frames of the wave
};

struct AudioEngine {
  struct GlobalVariable {
    std::string name;
    float value;
  };
  struct CueVariable {
    std::string name;
    float initial, minimum, maximum;
  };
  bool initialised = false;
  std::vector<GlobalVariable> globals;
  std::vector<CueVariable> cue_variables;
  AudioNotificationCallback notify = nullptr;
  std::vector<AudioWaveBank*> wave_banks;
  std::vector<AudioSoundBank*> sound_banks;
  std::vector<AudioCue*> cues;
  std::unique_ptr<sdk::audio::AudioOutput> output;
};

namespace sdk::audio {

// One lock for every engine, the mixer and the control surface; re-entrant so that a notification
// routine may call the engine.
std::recursive_mutex& StandInMutex();

// What the control surface keeps and scripts.
struct StandInState {
  std::vector<AudioEngine*> engines;
  // By cue id. Ended cues' records are dropped, oldest first, past kKeptEndedRecords, so that a long
  // run does not grow without bound.
  std::map<size_t, control::CueRecord> records;
  size_t next_record = 0;
  int live_cues = 0, live_engines = 0, live_banks = 0;
  int do_work_count = 0;
  bool hold_preparing = false;
  int failing[16] = {};
  control::OutputMode output_mode = control::OutputMode::kWhenRealClock;
};
StandInState& State();
inline constexpr size_t kKeptEndedRecords = 1024;

// True (and one failure used up) when the call is scripted to fail.
bool TakeFailure(control::Call call);
// Records a state change of a live cue.
void EnterState(AudioCue* cue, uint32_t state);
void DestroyCueLocked(AudioCue* cue);
// The live cue a record belongs to, or null.
AudioCue* FindLiveCue(int record);
// Called by AudioEngine_Create before it takes the stand-in lock.
void WaitWhileCreateHeld();

// Adds the cues' sound to `out`, stereo frames at `rate`.
void MixCues(const std::vector<AudioCue*>& cues, uint32_t rate, float* out, uint32_t frames);
void MixEngine(AudioEngine* engine, int16_t* out, uint32_t frames);

}  // namespace sdk::audio
