#pragma once
// Test control of the audio stand-in: what each cue was told, scripted cue states and call failures, the
// audio output, and time (the kernel's virtual clock, which AudioEngine_DoWork reads).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/audio/audio_engine.h"

namespace sdk::audio::control {

struct CueRecord {
  int id = 0;  // in order of preparation since the last Reset
  std::string name;
  uint16_t cue_index = kAudioInvalidIndex;
  uint32_t time_offset = 0;
  std::vector<uint32_t> states;  // every state the cue entered, in order
  std::vector<AudioChannelMapEntry> channel_map;
  int channel_map_calls = 0;
  std::vector<float> matrix;  // the last coefficients set, source-major
  uint32_t matrix_src = 0, matrix_dst = 0;
  int matrix_calls = 0;
  std::map<std::string, float> variables;  // the last value set of each variable
  int variable_calls = 0;
  int play_calls = 0;
  int stop_calls = 0;
  bool destroyed = false;
  uint64_t frames_mixed = 0;
};

// Clears the records, the scripts, the holds and the counters; live engines, banks and cues stay.
void Reset();

// Every live cue and the latest 1024 or so ended ones, in order of id.
std::vector<CueRecord> Cues();
// The latest cue of that name.
std::optional<CueRecord> FindCue(const std::string& name);
int LiveCueCount();
int LiveEngineCount();
int LiveBankCount();
int DoWorkCount();

// Puts a live cue in `state` (the states a cue may be in); false when there is no live cue of that id.
bool SetCueState(int cue_id, uint32_t state);
// New cues stay preparing (state 2) until a test moves them on.
void HoldNewCuesPreparing(bool hold);
// AudioEngine_Create waits while held, before it makes anything.
void HoldCreate(bool hold);

enum class Call { kCreate, kInitialize, kCreateWaveBank, kCreateSoundBank, kPrepare, kPlay, kSetChannelMap,
                  kSetMatrix, kSetVariable, kGetGlobalVariable };
// The next `count` calls of that kind return kAudioErrorScripted and change nothing.
void FailNext(Call call, int count = 1);

// The output an engine opens at AudioEngine_Initialize: by default only while the kernel clock runs in
// real time (the program), never in tests on the virtual clock unless set to kOn.
enum class OutputMode { kWhenRealClock, kOff, kOn };
void SetOutputMode(OutputMode mode);
bool OutputOpen(AudioEngine* engine);

// Mixes the engine's playing cues as its output would: `frames` stereo frames at the output rate.
std::vector<int16_t> MixFrames(AudioEngine* engine, uint32_t frames);

// Moves the kernel's virtual clock on.
void AdvanceTime(uint32_t ms);

}  // namespace sdk::audio::control
