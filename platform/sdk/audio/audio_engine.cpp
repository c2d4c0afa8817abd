/*
 * Drives cues through prepare, play and stop for a client, and feeds the playing ones to an audio
 * device. An engine is created, then initialised from a settings buffer; sound banks name the
 * cues, and preparing one binds it to a wave found by name in the engine's wave banks. The calls
 * share State(), which holds counters, scripted failures and a record per cue, under one recursive
 * lock. Time passes on two tracks: the device's pulls advance the mix position, while
 * AudioEngine_DoWork uses the kernel clock to decide that a cue has ended and to send
 * notifications.
 */
#include "platform/sdk/audio/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/quor/kernel/clock.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/log.h"
#include "platform/sdk/audio/audio_engine_internal.h"

using sdk::audio::State;
using sdk::audio::StandInMutex;
using Call = sdk::audio::control::Call;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Rounds up, so a cue is not ended before its last partial millisecond: 1000 frames at 44100 Hz
// last 22.7 ms and give 23. The product is taken in 64 bits because frame_count * 1000 can
// overflow 32. The sample rate must not be zero.
uint32_t DurationMs(const audio_bank::WaveView& wave) {
  return static_cast<uint32_t>((uint64_t{wave.frame_count} * 1000 + wave.sample_rate - 1) / wave.sample_rate);
}

// Called on the device's thread with room for `count` stereo frames. MixEngine takes the lock
// itself, so the thread that closes the output must not hold it.
void FillOutput(void* engine, int16_t* frames, uint32_t count) {
  sdk::audio::MixEngine(static_cast<AudioEngine*>(engine), frames, count);
}

// An explicit mode decides by itself; the default mode opens a device only when the kernel clock
// is not virtual.
bool WantsOutput() {
  switch (State().output_mode) {
    case sdk::audio::control::OutputMode::kOn: return true;
    case sdk::audio::control::OutputMode::kOff: return false;
    default: return !quor::kernel::IsVirtualClock();
  }
}

// The cue's sound ends once its wave has played from the offset (never, for a looping cue).
bool HasEnded(const AudioCue& cue, uint32_t now) {
  if (cue.loops || cue.wave == nullptr) return cue.wave == nullptr;
  // The 32-bit subtraction comes first, so it stays right when the tick counter wraps: a start of
  // 4294967290 and a now of 10 give 16 ms. Only then is it widened, which keeps a large
  // time_offset from overflowing the sum.
  const uint64_t elapsed = uint64_t{now - cue.play_start_ms} + cue.time_offset;
  return elapsed >= DurationMs(*cue.wave);
}

}  // namespace

AudioResult AudioEngine_Create(uint32_t /*creation_flags*/, AudioEngine** engine) {
  if (engine == nullptr) return kAudioErrorPointer;
  *engine = nullptr;
  // Waits before taking the lock; waiting with it held would block the other engine calls for as
  // long as creation is held.
  sdk::audio::WaitWhileCreateHeld();
  Lock lock(StandInMutex());
  if (sdk::audio::TakeFailure(Call::kCreate)) return kAudioErrorScripted;
  *engine = new AudioEngine();
  State().engines.push_back(*engine);
  ++State().live_engines;
  return kAudioOk;
}

AudioResult AudioEngine_Initialize(AudioEngine* engine, const AudioRuntimeParameters* parameters) {
  if (engine == nullptr || parameters == nullptr) return kAudioErrorPointer;
  // Decided under the lock but acted on after it is released.
  bool open_output = false;
  {
    Lock lock(StandInMutex());
    // Checked ahead of TakeFailure, so a repeated initialise does not use up a scripted failure.
    if (engine->initialised) return kAudioErrorAlreadyInitialized;
    if (sdk::audio::TakeFailure(Call::kInitialize)) return kAudioErrorScripted;
    if (parameters->file_io_callbacks != nullptr) return kAudioErrorInvalidArgument;
    if (parameters->settings_buffer == nullptr) return kAudioErrorPointer;
    audio_bank::SettingsView settings;
    const std::string fault =
        audio_bank::ReadSettings(static_cast<const uint8_t*>(parameters->settings_buffer), parameters->settings_size,
                                 &settings);
    // Nothing has been stored in the engine yet, so after bad settings it stays uninitialised and
    // the call can be made again.
    if (!fault.empty()) {
      quor::log::Write("audio", quor::log::kError, "The audio settings are not in a format this engine knows: {}.", fault);
      return kAudioErrorInvalidData;
    }
    for (const auto& g : settings.globals) engine->globals.push_back({std::string(g.name), g.initial});
    for (const auto& v : settings.cue_variables)
      engine->cue_variables.push_back({std::string(v.name), v.initial, v.minimum, v.maximum});
    engine->notify = parameters->notification_callback;
    // Set before the output opens, so a second initialise is refused even while the device is
    // still being opened.
    engine->initialised = true;
    open_output = WantsOutput();
  }
  if (!open_output) return kAudioOk;
  // Opened outside the lock: the device's first pull takes it.
  std::string error;
  std::unique_ptr<sdk::audio::AudioOutput> output = sdk::audio::AudioOutput::Open(&FillOutput, engine, &error);
  // A missing device is not a failure: cues still run through their states on the kernel clock.
  if (output == nullptr) {
    quor::log::Write("audio", quor::log::kInfo, "No audio output ({}); sound runs silent.", error);
    return kAudioOk;
  }
  Lock lock(StandInMutex());
  engine->output = std::move(output);
  return kAudioOk;
}

AudioResult AudioEngine_ShutDown(AudioEngine* engine) {
  if (engine == nullptr) return kAudioErrorPointer;
  std::unique_ptr<sdk::audio::AudioOutput> output;
  {
    Lock lock(StandInMutex());
    // Only the pointer is moved out under the lock. Closing with the lock held would deadlock: the
    // pull runs on another thread, so the mutex being recursive does not help.
    output = std::move(engine->output);
  }
  output.reset();  // waits for the device's pull, which takes the lock
  // With the device closed, no pull can reach the engine any more. Cues go before the banks
  // because they point into them, and the loop relies on DestroyCueLocked taking each cue out of
  // engine->cues.
  Lock lock(StandInMutex());
  while (!engine->cues.empty()) sdk::audio::DestroyCueLocked(engine->cues.back());
  for (AudioSoundBank* bank : engine->sound_banks) delete bank;
  for (AudioWaveBank* bank : engine->wave_banks) delete bank;
  // The vectors still hold the deleted pointers, so their sizes give the number of banks freed;
  // this has to come before the engine is deleted.
  State().live_banks -= static_cast<int>(engine->sound_banks.size() + engine->wave_banks.size());
  std::erase(State().engines, engine);
  --State().live_engines;
  delete engine;
  return kAudioOk;
}

AudioResult AudioEngine_DoWork(AudioEngine* engine) {
  if (engine == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  if (!engine->initialised) return kAudioErrorNotInitialized;
  ++State().do_work_count;
  // One reading serves the whole pass, so all cues are judged against the same moment.
  const uint32_t now = KeGetTickCount();
  std::vector<AudioCue*> stopped;
  for (AudioCue* cue : engine->cues) {
    // A cue that plays out goes straight from playing to stopped. One already stopped, by an
    // immediate stop or by the loss of its wave bank, matches neither test and is not announced
    // here.
    if (cue->state == kAudioCueStopping || (cue->state == kAudioCuePlaying && HasEnded(*cue, now))) {
      sdk::audio::EnterState(cue, kAudioCueStopped);
      stopped.push_back(cue);
    }
  }
  // Notifications go out after the loop over engine->cues, because the routine may call the engine
  // on this thread and change that vector.
  if (engine->notify != nullptr) {
    for (AudioCue* cue : stopped) {
      // Lives on the stack, so the routine must copy whatever it wants to keep.
      const AudioNotification notification{kAudioNotifyCueStopped, cue->cue_index, cue};
      engine->notify(&notification);
    }
  }
  return kAudioOk;
}

AudioResult AudioEngine_CreateInMemoryWaveBank(AudioEngine* engine, const void* buffer, uint32_t size, uint32_t,
                                               uint32_t, AudioWaveBank** bank) {
  if (engine == nullptr || buffer == nullptr || bank == nullptr) return kAudioErrorPointer;
  *bank = nullptr;
  Lock lock(StandInMutex());
  if (!engine->initialised) return kAudioErrorNotInitialized;
  if (sdk::audio::TakeFailure(Call::kCreateWaveBank)) return kAudioErrorScripted;
  audio_bank::WaveBankView view;
  const std::string fault = audio_bank::ReadWaveBank(static_cast<const uint8_t*>(buffer), size, &view);
  if (!fault.empty()) {
    quor::log::Write("audio", quor::log::kError, "The wave bank is not in a format this engine knows: {}.", fault);
    return kAudioErrorInvalidData;
  }
  // The name is copied before the view is moved from; braced initialisers are evaluated left to
  // right, so this order holds. Cues later point into the view's waves, so the bank has to stay at
  // this address while it lives.
  auto* made = new AudioWaveBank{engine, std::string(view.name), std::move(view)};
  engine->wave_banks.push_back(made);
  ++State().live_banks;
  *bank = made;
  return kAudioOk;
}

AudioResult AudioEngine_CreateSoundBank(AudioEngine* engine, const void* buffer, uint32_t size, uint32_t, uint32_t,
                                        AudioSoundBank** bank) {
  if (engine == nullptr || buffer == nullptr || bank == nullptr) return kAudioErrorPointer;
  *bank = nullptr;
  Lock lock(StandInMutex());
  if (!engine->initialised) return kAudioErrorNotInitialized;
  if (sdk::audio::TakeFailure(Call::kCreateSoundBank)) return kAudioErrorScripted;
  audio_bank::SoundBankView view;
  const std::string fault = audio_bank::ReadSoundBank(static_cast<const uint8_t*>(buffer), size, &view);
  if (!fault.empty()) {
    quor::log::Write("audio", quor::log::kError, "The sound bank is not in a format this engine knows: {}.", fault);
    return kAudioErrorInvalidData;
  }
  // Names are copied into strings and no wave is looked up yet, so the matching wave bank may be
  // created later, as long as it exists when a cue is prepared.
  auto* made = new AudioSoundBank{engine, std::string(view.wave_bank_name), {}};
  for (const auto& cue : view.cues)
    made->cues.push_back({std::string(cue.name), std::string(cue.wave_name), cue.volume, cue.loops});
  engine->sound_banks.push_back(made);
  ++State().live_banks;
  *bank = made;
  return kAudioOk;
}

// Compares names exactly, case included; with duplicates the first one wins.
uint16_t AudioEngine_GetGlobalVariableIndex(AudioEngine* engine, const char* name) {
  if (engine == nullptr || name == nullptr) return kAudioInvalidIndex;
  Lock lock(StandInMutex());
  for (size_t i = 0; i < engine->globals.size(); ++i)
    if (engine->globals[i].name == name) return static_cast<uint16_t>(i);
  return kAudioInvalidIndex;
}

AudioResult AudioEngine_GetGlobalVariable(AudioEngine* engine, uint16_t index, float* value) {
  if (engine == nullptr || value == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  // The scripted failure is taken before the index is checked, so even a call with a bad index
  // uses one up. On failure `value` is left as it was.
  if (sdk::audio::TakeFailure(Call::kGetGlobalVariable)) return kAudioErrorScripted;
  if (index >= engine->globals.size()) return kAudioErrorInvalidVariable;
  *value = engine->globals[index].value;
  return kAudioOk;
}

uint16_t AudioEngine_SoundBankGetCueIndex(AudioSoundBank* bank, const char* name) {
  if (bank == nullptr || name == nullptr) return kAudioInvalidIndex;
  Lock lock(StandInMutex());
  for (size_t i = 0; i < bank->cues.size(); ++i)
    if (bank->cues[i].name == name) return static_cast<uint16_t>(i);
  return kAudioInvalidIndex;
}

AudioResult AudioEngine_SoundBankPrepare(AudioSoundBank* bank, uint16_t cue_index, uint32_t, uint32_t time_offset,
                                         AudioCue** cue) {
  if (bank == nullptr || cue == nullptr) return kAudioErrorPointer;
  *cue = nullptr;
  Lock lock(StandInMutex());
  if (sdk::audio::TakeFailure(Call::kPrepare)) return kAudioErrorScripted;
  if (cue_index >= bank->cues.size()) return kAudioErrorInvalidCue;
  const AudioSoundBank::Cue& def = bank->cues[cue_index];
  AudioEngine* engine = bank->engine;
  AudioWaveBank* wave_bank = nullptr;
  const audio_bank::WaveView* wave = nullptr;
  // Several wave banks may share the name: they are searched in the order they were created until
  // one holds the wave, and the first match is used.
  for (AudioWaveBank* wb : engine->wave_banks) {
    if (wb->name != bank->wave_bank_name) continue;
    for (const audio_bank::WaveView& w : wb->view.waves) {
      if (w.name == def.wave_name) {
        wave_bank = wb;
        wave = &w;
        break;
      }
    }
    if (wave != nullptr) break;
  }
  // Leaves before anything is allocated, so a missing wave adds no cue and no record.
  if (wave == nullptr) return kAudioErrorWaveNotFound;

  auto* made = new AudioCue();
  made->engine = engine;
  made->bank = bank;
  made->cue_index = cue_index;
  made->wave_bank = wave_bank;
  made->wave = wave;
  made->volume = def.volume;
  made->loops = def.loops;
  made->time_offset = time_offset;
  // One slot per engine variable in the same order, so an index from
  // AudioEngine_CueGetVariableIndex fits both vectors.
  for (const auto& v : engine->cue_variables) made->variables.push_back(v.initial);
  // Every input channel goes to its own output until a channel map or matrix says otherwise.
  for (uint32_t c = 0; c < wave->channels; ++c) made->matrix[c * kAudioMaxOutputChannels + c] = 1.0f;
  auto& records = State().records;
  // The number only counts up and is the record's key, so a later cue does not take over an
  // earlier cue's record.
  made->record = static_cast<int>(State().next_record++);
  sdk::audio::control::CueRecord record;
  record.id = made->record;
  record.name = def.name;
  record.cue_index = cue_index;
  record.time_offset = time_offset;
  records.emplace(static_cast<size_t>(made->record), std::move(record));
  engine->cues.push_back(made);
  ++State().live_cues;
  // Comes after the record and the cue are both registered, since it notes a state change of a
  // live cue. A cue held in preparing is refused by AudioEngine_CuePlay.
  sdk::audio::EnterState(made, State().hold_preparing ? kAudioCuePreparing : kAudioCuePrepared);
  *cue = made;
  return kAudioOk;
}

AudioResult AudioEngine_SoundBankDestroy(AudioSoundBank* bank) {
  if (bank == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  AudioEngine* engine = bank->engine;
  // Gathered first, because DestroyCueLocked changes engine->cues and would upset a loop running
  // over it.
  std::vector<AudioCue*> owned;
  for (AudioCue* cue : engine->cues)
    if (cue->bank == bank) owned.push_back(cue);
  for (AudioCue* cue : owned) sdk::audio::DestroyCueLocked(cue);
  std::erase(engine->sound_banks, bank);
  --State().live_banks;
  delete bank;
  return kAudioOk;
}

AudioResult AudioEngine_WaveBankDestroy(AudioWaveBank* bank) {
  if (bank == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  AudioEngine* engine = bank->engine;
  // The cues outlive the bank, but their pointers into it are cleared before it is deleted. The
  // mixer skips a cue without a wave, and AudioEngine_CuePlay refuses it. Prepared cues are
  // stopped here too, not just the playing ones.
  for (AudioCue* cue : engine->cues) {
    if (cue->wave_bank != bank) continue;
    cue->wave_bank = nullptr;
    cue->wave = nullptr;
    if (cue->state != kAudioCueStopped) sdk::audio::EnterState(cue, kAudioCueStopped);
  }
  std::erase(engine->wave_banks, bank);
  --State().live_banks;
  delete bank;
  return kAudioOk;
}

AudioResult AudioEngine_CuePlay(AudioCue* cue) {
  if (cue == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  if (sdk::audio::TakeFailure(Call::kPlay)) return kAudioErrorScripted;
  // Counts refused plays as well, but not those made to fail by script, which have already
  // returned.
  ++State().records[static_cast<size_t>(cue->record)].play_calls;
  // Only a prepared cue can start, so each cue plays at most once; playing the sound again takes a
  // newly prepared cue.
  if (cue->state != kAudioCuePrepared || cue->wave == nullptr) return kAudioErrorInvalidState;
  cue->play_start_ms = KeGetTickCount();
  // The tick just stored is for HasEnded; this is the mixer's own start, in frames: 500 ms at
  // 44100 Hz is frame 22050.
  const double start = static_cast<double>(cue->time_offset) * cue->wave->sample_rate / 1000.0;
  // A loop wraps an offset past its end: frame 22050 of a 20000-frame wave starts at 2050. The
  // length check keeps fmod from dividing by zero and giving NaN. A one-shot keeps the position
  // past its end, so it mixes nothing and the next DoWork ends it.
  cue->mix_position = cue->loops && cue->wave->frame_count > 0 ? std::fmod(start, cue->wave->frame_count) : start;
  sdk::audio::EnterState(cue, kAudioCuePlaying);
  return kAudioOk;
}

AudioResult AudioEngine_CueStop(AudioCue* cue, uint32_t flags) {
  if (cue == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  ++State().records[static_cast<size_t>(cue->record)].stop_calls;
  switch (cue->state) {
    case kAudioCueStopped: break;
    case kAudioCuePlaying:
      // A cue left in stopping is still mixed until the next DoWork, which then announces it; an
      // immediate stop silences it from the next mix on.
      sdk::audio::EnterState(cue, (flags & kAudioStopImmediate) != 0 ? kAudioCueStopped : kAudioCueStopping);
      break;
    // A second stop as authored changes nothing, but an immediate one cuts the wait short.
    case kAudioCueStopping:
      if ((flags & kAudioStopImmediate) != 0) sdk::audio::EnterState(cue, kAudioCueStopped);
      break;
    default:  // never played: nothing to fade
      sdk::audio::EnterState(cue, kAudioCueStopped);
      break;
  }
  return kAudioOk;
}

// Reports the last state entered without looking at the clock, so a cue that has played out still
// reads as playing until the next DoWork.
AudioResult AudioEngine_CueGetState(AudioCue* cue, uint32_t* state) {
  if (cue == nullptr || state == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  *state = cue->state;
  return kAudioOk;
}

AudioResult AudioEngine_CueDestroy(AudioCue* cue) {
  if (cue == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  sdk::audio::DestroyCueLocked(cue);
  return kAudioOk;
}

AudioResult AudioEngine_CueSetChannelMap(AudioCue* cue, const AudioChannelMap* map) {
  if (cue == nullptr || map == nullptr || (map->entry_count > 0 && map->entries == nullptr)) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  if (sdk::audio::TakeFailure(Call::kSetChannelMap)) return kAudioErrorScripted;
  // Every entry is checked before anything is written, so one bad entry leaves the old routing
  // whole. Negative volumes and volumes above 1 are accepted.
  for (uint8_t i = 0; i < map->entry_count; ++i) {
    const AudioChannelMapEntry& e = map->entries[i];
    if (e.input_channel >= kAudioMaxOutputChannels || e.output_channel >= kAudioMaxOutputChannels ||
        !std::isfinite(e.volume))
      return kAudioErrorInvalidArgument;
  }
  // An empty map is valid and leaves the cue silent.
  cue->matrix.fill(0.0f);
  auto& record = State().records[static_cast<size_t>(cue->record)];
  record.channel_map.assign(map->entries, map->entries + map->entry_count);
  ++record.channel_map_calls;
  for (uint8_t i = 0; i < map->entry_count; ++i) {
    const AudioChannelMapEntry& e = map->entries[i];
    // Input 1 to output 4 lands in element 1 * 6 + 4 = 10. When two entries name the same pair the
    // later one replaces the earlier; they are not added.
    cue->matrix[e.input_channel * kAudioMaxOutputChannels + e.output_channel] = e.volume;
  }
  return kAudioOk;
}

AudioResult AudioEngine_CueSetMatrixCoefficients(AudioCue* cue, uint32_t src_channel_count, uint32_t dst_channel_count,
                                                 const float* matrix) {
  if (cue == nullptr || matrix == nullptr) return kAudioErrorPointer;
  if (src_channel_count == 0 || src_channel_count > kAudioMaxOutputChannels || dst_channel_count == 0 ||
      dst_channel_count > kAudioMaxOutputChannels)
    return kAudioErrorInvalidArgument;
  Lock lock(StandInMutex());
  if (sdk::audio::TakeFailure(Call::kSetMatrix)) return kAudioErrorScripted;
  // At most 6 * 6 = 36 after the range check, so the product cannot overflow.
  const uint32_t count = src_channel_count * dst_channel_count;
  if (!std::all_of(matrix, matrix + count, [](float v) { return std::isfinite(v); })) return kAudioErrorInvalidArgument;
  cue->matrix.fill(0.0f);
  // The caller's rows are packed to dst_channel_count while the cue's are six wide: in a 2 x 2
  // matrix, matrix[3] goes to element 7. Pairs outside the given size stay at zero.
  for (uint32_t s = 0; s < src_channel_count; ++s)
    for (uint32_t d = 0; d < dst_channel_count; ++d)
      cue->matrix[s * kAudioMaxOutputChannels + d] = matrix[s * dst_channel_count + d];
  auto& record = State().records[static_cast<size_t>(cue->record)];
  // The record keeps the caller's packed form, so it can only be read together with the two
  // channel counts.
  record.matrix.assign(matrix, matrix + count);
  record.matrix_src = src_channel_count;
  record.matrix_dst = dst_channel_count;
  ++record.matrix_calls;
  return kAudioOk;
}

uint16_t AudioEngine_CueGetVariableIndex(AudioCue* cue, const char* name) {
  if (cue == nullptr || name == nullptr) return kAudioInvalidIndex;
  Lock lock(StandInMutex());
  const auto& variables = cue->engine->cue_variables;
  for (size_t i = 0; i < variables.size(); ++i)
    if (variables[i].name == name) return static_cast<uint16_t>(i);
  return kAudioInvalidIndex;
}

AudioResult AudioEngine_CueSetVariable(AudioCue* cue, uint16_t index, float value) {
  if (cue == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  if (sdk::audio::TakeFailure(Call::kSetVariable)) return kAudioErrorScripted;
  const auto& variables = cue->engine->cue_variables;
  if (index >= variables.size()) return kAudioErrorInvalidVariable;
  // NaN has to be refused here because clamp would let it through: its comparisons with both
  // bounds are false. Infinities pass and are held to a bound.
  if (std::isnan(value)) return kAudioErrorInvalidArgument;
  const auto& def = variables[index];
  // With a range of 0 to 1, a value of 1.5 is held as 1. The cue and its record both keep the held
  // value, not the one passed in.
  const float held = std::clamp(value, def.minimum, def.maximum);
  cue->variables[index] = held;
  auto& record = State().records[static_cast<size_t>(cue->record)];
  record.variables[def.name] = held;
  ++record.variable_calls;
  return kAudioOk;
}

AudioResult AudioEngine_CueGetProperties(AudioCue* cue, AudioCueProperties** properties) {
  if (cue == nullptr || properties == nullptr) return kAudioErrorPointer;
  Lock lock(StandInMutex());
  // Each cue has a single block, refilled by every call, so a pointer from an earlier call shows
  // the newer values. Between calls it does not follow the cue's state.
  AudioCueProperties& p = cue->properties;
  p = {};
  p.cue_index = cue->cue_index;
  p.volume = cue->volume;
  p.loops = cue->loops;
  p.state = cue->state;
  // Once the wave bank is gone the wave's fields stay zero.
  if (cue->wave != nullptr) {
    p.playing_wave = {cue->wave->channels, cue->wave->sample_rate, cue->wave->frame_count, DurationMs(*cue->wave)};
  }
  *properties = &p;
  return kAudioOk;
}
