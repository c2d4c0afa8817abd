/*
 * Plays the game's sounds through an audio engine that is set up and updated on a thread of its
 * own. Callers reserve a slot under the lock and queue an APC; the audio thread then prepares the
 * cue, starts it once it is ready, and frees the slot when the cue has stopped. StopAllSounds is
 * the exception: it stops and destroys the cues directly on the calling thread. The lock guards
 * the slot table and the listener, while engine_ is set last in the initialisation and so tells
 * callers that everything else is ready. Each slot's generation lets queued work recognise that
 * its sound is gone.
 */
#include "game/services/sound_manager.h"

#include <cstring>
#include <new>

#include "game/data/archive_manager.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/services/cue_name_list.h"
#include "platform/quor/kernel/dbg_print.h"

SoundManager* gSoundManager = nullptr;

namespace {

static_assert(sizeof(uintptr_t) >= 8, "a ticket carries a slot index and a generation");

constexpr uint32_t kAllSpeakers = 63;
constexpr uint32_t kDspFlags = kAudio3DMatrix | kAudio3DLpfDirect | kAudio3DLpfReverb | kAudio3DReverb | kAudio3DDoppler;

// The distance curve every emitter shares, filled by the initialisation.
Audio3DCurvePoint g_curve_points[2];
Audio3DCurve g_distance_curve = {g_curve_points, 2};
const float kChannelAzimuths[1] = {guest_data::kSoundChannelAzimuth};

// The section must allow its owner to enter again: RunSlotWork holds it while StartCue and StopCue
// take it a second time.
class SectionLock {
 public:
  explicit SectionLock(SysCriticalSection* section) : section_(section) { Sys_EnterCriticalSection(section_); }
  ~SectionLock() { Sys_LeaveCriticalSection(section_); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

 private:
  SysCriticalSection* section_;
};

void IgnoreNotification(const AudioNotification*) {}

// Runs its routine when the scope is left, also by a data fault's unwinding, unless dismissed.
template <typename F>
class OnExit {
 public:
  explicit OnExit(F f) : f_(f) {}
  ~OnExit() {
    if (armed_) f_();
  }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;
  void Dismiss() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

// The variable's index is looked up by name at each call.
AudioResult SetCueVariable(AudioCue* cue, const char* name, float value) {
  return AudioEngine_CueSetVariable(cue, AudioEngine_CueGetVariableIndex(cue, name), value);
}

}  // namespace

SoundManager::SoundManager(int wave_bank_id, int sound_bank_id, int settings_id, int cue_list_id)
    : wave_bank_id_(wave_bank_id), sound_bank_id_(sound_bank_id), settings_id_(settings_id), cue_list_id_(cue_list_id) {
  // Set before the thread exists, because its loop ends as soon as it sees 0. The global pointer
  // must likewise be in place before the first APC, which reaches the manager through it.
  run_.store(1);
  gSoundManager = this;
  Sys_InitializeCriticalSection(&lock_);
  // Count and maximum are both 1, so at most one update is queued or running at a time.
  frame_semaphore_ = Sys_CreateSemaphore(1, 1);
  audio_thread_ = Sys_CreateThread(65536, &SoundManager::AudioThreadMain, this, nullptr);
  // Queued before the constructor returns, the initialisation runs ahead of any update or play
  // queued later.
  if (audio_thread_ == kSysNullHandle || !Sys_QueueUserApc(&SoundInitApc, audio_thread_, 0))
    DbgPrint("Sound: the audio thread could not be started; the game runs without sound");
}

SoundManager::~SoundManager() {
  // Cleared before the wake-up below, so that the loop finds 0 when its sleep returns.
  run_.store(0);
  StopAllSounds();
  // Wakes the thread, unless an update in flight is about to.
  if (Sys_WaitForSingleObject(frame_semaphore_, 0) == kSysWaitObject0 &&
      !Sys_QueueUserApc(&SoundUpdateApc, audio_thread_, 0))
    Sys_ReleaseSemaphore(frame_semaphore_, 1, nullptr);
  if (audio_thread_ != kSysNullHandle) {
    // After this wait no APC can run any more, so the engine parts, the lock and the global
    // pointer can go.
    Sys_WaitForSingleObject(audio_thread_, kSysInfinite);
    Sys_CloseHandle(audio_thread_);
    audio_thread_ = kSysNullHandle;
  }
  if (frame_semaphore_ != kSysNullHandle) {
    Sys_CloseHandle(frame_semaphore_);
    frame_semaphore_ = kSysNullHandle;
  }
  ReleaseEngineParts(engine_.exchange(nullptr));
  Sys_DeleteCriticalSection(&lock_);
  if (gSoundManager == this) gSoundManager = nullptr;
}

// Also used on a half-made manager, so each part may still be null. The banks go before the
// buffers they were created from, and the settings buffer goes only after the engine that was
// initialised with it has shut down. Every pointer is nulled so that a later call does not release
// it twice.
void SoundManager::ReleaseEngineParts(AudioEngine* engine) {
  delete[] dsp_.matrix_coefficients;
  dsp_.matrix_coefficients = nullptr;
  if (sound_bank_ != nullptr) AudioEngine_SoundBankDestroy(sound_bank_);
  sound_bank_ = nullptr;
  if (wave_bank_ != nullptr) AudioEngine_WaveBankDestroy(wave_bank_);
  wave_bank_ = nullptr;
  Sys_PhysicalFree(wave_bank_buffer_);
  wave_bank_buffer_ = nullptr;
  delete[] sound_bank_buffer_;
  sound_bank_buffer_ = nullptr;
  if (engine != nullptr) AudioEngine_ShutDown(engine);
  delete[] settings_buffer_;
  settings_buffer_ = nullptr;
  // The list is rebuilt from its two members to be freed, which is why sound_count_ is zeroed only
  // at the end.
  CueNameList names{sound_count_, names_};
  if (names_ != nullptr) FreeCueNameList(names);
  names_ = nullptr;
  delete[] cue_indices_;
  cue_indices_ = nullptr;
  delete[] slots_;
  slots_ = nullptr;
  sound_count_ = 0;
  used_slot_count_ = 0;
}

// The thread has no work of its own. Its sleep is alertable, so queued APCs run inside it; the
// sleep then returns and run_ is tested again.
uint32_t SoundManager::AudioThreadMain(void* manager) {
  auto* self = static_cast<SoundManager*>(manager);
  Sys_SetThreadProcessor(kSysCurrentThread, 2);
  while (self->run_.load() != 0) Sys_SleepEx(kSysInfinite, true);
  return 0;
}

// On success the caller owns the buffer: one from physical memory goes back through
// Sys_PhysicalFree, the other through delete[]. On failure neither output is touched.
bool SoundManager::ReadWholeFile(int file_id, const char* role, const char* expected_name, bool physical,
                                 uint8_t** bytes, uint32_t* size) {
  ArchiveManager* archives = GetArchiveManager();
  if (file_id < 0 || archives == nullptr) {
    DbgPrint("Sound: the %s \"%s\" is not in the game files; the game runs without sound", role, expected_name);
    return false;
  }
  Stream* stream = archives->OpenFile(file_id);
  if (stream == nullptr) {
    DbgPrint("Sound: the %s \"%s\" could not be read; the game runs without sound", role, expected_name);
    return false;
  }
  const int length = Stream::GetLength(*stream);
  // A length of 0 or below is read as an empty file.
  const uint32_t n = length > 0 ? static_cast<uint32_t>(length) : 0;
  uint8_t* buffer = physical ? static_cast<uint8_t*>(Sys_PhysicalAlloc(n, 0xFFFFFFFF, 0, kSysPageReadWrite))
                             : new (std::nothrow) uint8_t[n == 0 ? 1 : n];
  if (buffer != nullptr) {
    stream->Seek(0, kSeekSet);
    stream->Read(buffer, static_cast<int>(n));
  }
  // Closed before the buffer is tested, so that running out of memory does not leave the stream
  // open.
  archives->CloseFile(stream);
  if (buffer == nullptr) {
    DbgPrint("Sound: out of memory for the %s \"%s\"; the game runs without sound", role, expected_name);
    return false;
  }
  *bytes = buffer;
  *size = n;
  return true;
}

// The lock is held for the whole load. SetListener and the slot getters wait for it, while
// PlaySoundAt, FindPlayingSound and GetSoundName return at once because engine_ is still null.
void SoundManager::InitOnAudioThread() {
  SectionLock lock(&lock_);
  AudioEngine* engine = nullptr;
  if (AudioFailed(AudioEngine_Create(0, &engine))) {
    DbgPrint("Sound: the audio engine could not be created; the game runs without sound");
    return;
  }
  // Any step that fails lets go of what was made: the manager stays silent rather than half made.
  OnExit fail([&] { ReleaseEngineParts(engine); });
  uint32_t size = 0;
  if (!ReadWholeFile(settings_id_, "audio settings file", guest_data::kAudioSettingsFileName, false, &settings_buffer_,
                     &size))
    return;
  const AudioRuntimeParameters parameters = {0, settings_buffer_, size, 0, 0, nullptr, &IgnoreNotification};
  if (AudioFailed(AudioEngine_Initialize(engine, &parameters))) {
    DbgPrint("Sound: the audio engine did not start on the settings file \"%s\"; the game runs without sound",
             guest_data::kAudioSettingsFileName);
    return;
  }
  // Needs the initialised engine, as the speed of sound is read from one of its global variables.
  InitPositionalAudio(kAllSpeakers, engine, &instance_);

  // The wave bank is the one file read into physical memory.
  if (!ReadWholeFile(wave_bank_id_, "wave bank", guest_data::kWaveBankFileName, true, &wave_bank_buffer_, &size))
    return;
  if (AudioFailed(AudioEngine_CreateInMemoryWaveBank(engine, wave_bank_buffer_, size, 0, 0, &wave_bank_))) {
    DbgPrint("Sound: the wave bank \"%s\" was refused by the audio engine; the game runs without sound",
             guest_data::kWaveBankFileName);
    return;
  }
  if (!ReadWholeFile(sound_bank_id_, "sound bank", guest_data::kSoundBankFileName, false, &sound_bank_buffer_, &size))
    return;
  if (AudioFailed(AudioEngine_CreateSoundBank(engine, sound_bank_buffer_, size, 0, 0, &sound_bank_))) {
    DbgPrint("Sound: the sound bank \"%s\" was refused by the audio engine; the game runs without sound",
             guest_data::kSoundBankFileName);
    return;
  }

  if (cue_list_id_ < 0) {
    DbgPrint("Sound: the cue-name list \"%s\" is not in the game files; the game runs without sound",
             guest_data::kCueNameListFileName);
    return;
  }
  MemoryStream stream = MemoryStream::OpenArchiveFile(cue_list_id_);
  CueNameList list = ReadCueNameList(stream);
  if (list.names == nullptr) return;  // the data fault is reported
  // Names and count are stored together, so that the release on a later failure frees the list
  // with its right length.
  names_ = list.names;
  sound_count_ = list.count;
  const size_t count = static_cast<size_t>(list.count);
  cue_indices_ = new (std::nothrow) uint16_t[count == 0 ? 1 : count];
  // There are as many slots as sounds, which caps the cues alive at once. Slots are not tied to a
  // sound: two plays of one sound take two slots.
  slots_ = new (std::nothrow) SoundSlot[count == 0 ? 1 : count];
  dsp_ = {};
  // The trailing parentheses zero the matrix.
  dsp_.matrix_coefficients = new (std::nothrow) float[kAudioMaxOutputChannels]();
  if (cue_indices_ == nullptr || slots_ == nullptr || dsp_.matrix_coefficients == nullptr) {
    DbgPrint("Sound: out of memory for %d sounds; the game runs without sound", sound_count_);
    return;
  }
  // A sound's number is its position in the name list; the bank's own index is looked up once here
  // and used by StartCue.
  for (size_t i = 0; i < count; ++i) cue_indices_[i] = AudioEngine_SoundBankGetCueIndex(sound_bank_, names_[i]);
  used_slot_count_ = 0;

  listener_ = {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
  cone_ = {0, 0, 0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 2; ++i) g_curve_points[i] = {guest_data::kSoundDistanceCurve[i][0], guest_data::kSoundDistanceCurve[i][1]};
  emitter_ = {};
  emitter_.cone = &cone_;
  emitter_.front = {0, 0, 1};
  emitter_.top = {0, 1, 0};
  // One source channel, matching the single azimuth and the source count given to dsp_ below.
  emitter_.channel_count = 1;
  emitter_.channel_radius = 0;
  emitter_.channel_azimuths = kChannelAzimuths;
  emitter_.volume_curve = &g_distance_curve;
  emitter_.low_frequency_curve = &g_distance_curve;
  emitter_.curve_distance_scaler = guest_data::kDefaultDistanceScale;
  emitter_.doppler_scaler = 1.0f;
  dsp_.src_channel_count = 1;
  dsp_.dst_channel_count = kAudioMaxOutputChannels;
  listener_position_[0] = listener_position_[1] = listener_position_[2] = 0;
  listener_front_[0] = listener_front_[1] = 0;
  listener_front_[2] = 1;
  default_distance_scale_ = guest_data::kDefaultDistanceScale;
  // Past this point nothing can fail, so the parts are kept. The release store pairs with the
  // acquire loads in the callers: whoever sees the engine also sees the names, slots and counts
  // written above.
  fail.Dismiss();
  engine_.store(engine, std::memory_order_release);
}

// If the variable cannot be read, the 3D setup is skipped and that error is returned.
AudioResult InitPositionalAudio(uint32_t speaker_mask, AudioEngine* engine, Audio3DInstance* instance) {
  if (engine == nullptr) return kAudioErrorPointer;
  const uint16_t index = AudioEngine_GetGlobalVariableIndex(engine, guest_data::kSpeedOfSoundVariableName);
  float speed_of_sound = 0;
  AudioResult result = AudioEngine_GetGlobalVariable(engine, index, &speed_of_sound);
  if (!AudioFailed(result)) result = Audio3D_Initialize(speaker_mask, speed_of_sound, instance);
  return result;
}

// Gives -1 without a table, and for an address before it, past its end or not at the start of a
// slot. The whole table counts, not just the used slots.
int32_t SoundManager::SlotIndex(const SoundSlot* slot) const {
  // Compared as addresses, so that any pointer value may be asked about.
  const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
  const uintptr_t base = reinterpret_cast<uintptr_t>(slots_);
  if (slots_ == nullptr || at < base) return -1;
  const uintptr_t offset = at - base;
  if (offset % sizeof(SoundSlot) != 0 || offset / sizeof(SoundSlot) >= static_cast<uintptr_t>(sound_count_)) return -1;
  return static_cast<int32_t>(offset / sizeof(SoundSlot));
}

// The index fills the low 32 bits and the generation the high ones: slot 3 in generation 5 gives
// 0x0000000500000003. The slot must lie in the table, since an index of -1 would set every bit.
uintptr_t SoundManager::TicketOf(SoundSlot* slot) const {
  return static_cast<uintptr_t>(SlotIndex(slot)) | (static_cast<uintptr_t>(slot->generation) << 32);
}

void SoundManager::RunSlotWork(uintptr_t ticket, void (SoundManager::*work)(SoundSlot*, uint32_t)) {
  SectionLock lock(&lock_);
  // The cast keeps the low half, the index. It is checked again because the table may be gone by
  // the time the APC runs.
  const uint32_t index = static_cast<uint32_t>(ticket);
  if (slots_ == nullptr || index >= static_cast<uint32_t>(sound_count_)) return;
  (this->*work)(&slots_[index], static_cast<uint32_t>(ticket >> 32));
}

// The caller must hold the lock. Freed slots among the used ones are taken first, and the used
// part grows only when there are none.
SoundSlot* SoundManager::AllocSoundSlot() {
  // A slot a holder still keeps is passed over: its old handle must not come to name a new sound.
  for (int32_t i = 0; i < used_slot_count_; ++i)
    if (slots_[i].sound == -1 && slots_[i].keep_count <= 0) return &slots_[i];
  while (used_slot_count_ < sound_count_) {
    SoundSlot* slot = &slots_[used_slot_count_++];
    // StopAllSounds sets the used count to 0 even while holders keep slots, so keep_count is
    // tested here too. A slot skipped now counts as used, and the loop above can hand it out once
    // it is let go.
    if (slot->keep_count <= 0) return slot;
  }
  return nullptr;
}

// Returns before anything is heard: the slot has no cue until StartCue has run on the audio
// thread. Null means that the engine is not ready, the sound number is out of range or no slot is
// free.
SoundSlot* SoundManager::PlaySoundAt(int32_t sound, const float position[3], uint32_t start_offset,
                                     float distance_scale) {
  // Until the audio thread has the engine ready nothing can play; the caller does not wait for it.
  if (engine_.load(std::memory_order_acquire) == nullptr) return nullptr;
  SectionLock lock(&lock_);
  if (sound < 0 || sound >= sound_count_) return nullptr;
  SoundSlot* slot = AllocSoundSlot();
  if (slot == nullptr) return nullptr;
  slot->sound = sound;
  slot->cue = nullptr;
  // Makes every ticket issued for the slot's earlier sound stale, so a late play or stop cannot
  // act on this one.
  ++slot->generation;
  slot->positional = position != nullptr ? 1 : 0;
  slot->start_offset = start_offset;
  slot->levels_refused = 0;
  if (position != nullptr) {
    std::memcpy(slot->position, position, sizeof slot->position);
    // A scale of 0 or below selects the listener's default: 0 takes the default, 2.5 is kept.
    slot->distance_scale = distance_scale > 0.0f ? distance_scale : default_distance_scale_;
  }
  Sys_QueueUserApc(&SoundPlayApc, audio_thread_, TicketOf(slot));
  return slot;
}

// Without a position the sound skips the 3D step, so the scale passed here is not used.
SoundSlot* SoundManager::PlaySound(int32_t sound) { return PlaySoundAt(sound, nullptr, 0, 0.0f); }

SoundSlot* SoundManager::PlaySoundIfIdle(int32_t sound) {
  SoundSlot* playing = FindPlayingSound(sound);
  return playing != nullptr ? playing : PlaySound(sound);
}

// A slot whose play is still queued has no cue yet and is not found.
SoundSlot* SoundManager::FindPlayingSound(int32_t sound) {
  if (engine_.load(std::memory_order_acquire) == nullptr) return nullptr;
  SectionLock lock(&lock_);
  for (int32_t i = 0; i < used_slot_count_; ++i)
    if (slots_[i].sound == sound && slots_[i].cue != nullptr) return &slots_[i];
  return nullptr;
}

void SoundManager::StopSound(SoundSlot* slot) {
  if (slot == nullptr) return;  // what a full pool hands out
  SectionLock lock(&lock_);
  // The address is checked before the slot is read, so a pointer from outside the table is
  // ignored.
  if (SlotIndex(slot) < 0 || slot->sound == -1) return;
  // The ticket carries the present generation; if the slot gets a new sound before the APC runs,
  // StopCue does nothing.
  Sys_QueueUserApc(&SoundStopApc, audio_thread_, TicketOf(slot));
}

void SoundManager::StopAll() { StopAllSounds(); }

// Plays still in the queue are dropped as well, because StartCue finds their slot at -1 or in a
// newer generation. Generations and keep counts are left alone, so old tickets and kept handles
// stay distinguishable. Without a table the count is 0 and the loop does not run.
void SoundManager::StopAllSounds() {
  SectionLock lock(&lock_);
  for (int32_t i = 0; i < sound_count_; ++i) {
    SoundSlot& slot = slots_[i];
    if (slot.sound == -1) continue;
    if (slot.cue != nullptr) {
      AudioEngine_CueStop(slot.cue, kAudioStopAsAuthored);
      AudioEngine_CueDestroy(slot.cue);
      slot.cue = nullptr;
    }
    slot.sound = -1;
  }
  used_slot_count_ = 0;
}

// Just stores the values; the next update copies position and front to the engine's listener. The
// default scale applies to sounds started later, since a playing slot holds its own.
void SoundManager::SetListener(const float position[3], const float front[3], float default_distance_scale) {
  SectionLock lock(&lock_);
  std::memcpy(listener_position_, position, sizeof listener_position_);
  std::memcpy(listener_front_, front, sizeof listener_front_);
  default_distance_scale_ = default_distance_scale;
}

const char* SoundManager::GetSoundName(int32_t sound) const {
  // The names are written before the engine is published and never change after.
  if (engine_.load(std::memory_order_acquire) == nullptr) return "";
  // The text belongs to the manager and goes away with it, so callers must not free it.
  return sound >= 0 && sound < sound_count_ ? names_[sound] : "";
}

void SoundManager::Frame() {
  // A timeout of 0 makes a frame skip its update, rather than wait, while the previous one is
  // unfinished.
  if (Sys_WaitForSingleObject(frame_semaphore_, 0) != kSysWaitObject0) return;
  // A queue that refuses the update (no thread) gives the semaphore back, so later frames still try.
  if (!Sys_QueueUserApc(&SoundUpdateApc, audio_thread_, 0)) Sys_ReleaseSemaphore(frame_semaphore_, 1, nullptr);
}

// Only prepares the cue. UpdateSoundSlot starts it later, after the first 3D levels have been
// applied.
void SoundManager::StartCue(SoundSlot* slot, uint32_t generation) {
  SectionLock lock(&lock_);
  // A slot freed (and perhaps handed out again) since this play was queued is left alone.
  if (slot->sound == -1 || slot->generation != generation || slot->cue != nullptr) return;
  AudioEngine* engine = engine_.load(std::memory_order_relaxed);
  AudioCue* cue = nullptr;
  if (engine == nullptr ||
      AudioFailed(AudioEngine_SoundBankPrepare(sound_bank_, cue_indices_[slot->sound], 0, slot->start_offset, &cue)) ||
      cue == nullptr) {
    // The slot is not kept for a sound that will never play.
    slot->sound = -1;
    return;
  }
  slot->cue = cue;
  const float gain = guest_data::kSoundFrontGain;
  AudioChannelMapEntry entries[kAudioMaxOutputChannels];
  // Every output begins at gain 0 from source channel 0, so a positional cue is silent until its
  // matrix is set.
  for (uint8_t out = 0; out < kAudioMaxOutputChannels; ++out) entries[out] = {0, out, 0.0f};
  if (slot->positional == 0) {
    AudioCueProperties* properties = nullptr;
    const bool stereo = !AudioFailed(AudioEngine_CueGetProperties(cue, &properties)) && properties != nullptr &&
                        properties->playing_wave.channel_count >= 2;
    entries[0] = {0, 0, gain};
    // Stereo sends channel 1 to output 1; mono sends channel 0 to both outputs. If the properties
    // cannot be had, the cue is treated as mono.
    entries[1] = {static_cast<uint8_t>(stereo ? 1 : 0), 1, gain};
  }
  const AudioChannelMap map = {kAudioMaxOutputChannels, entries};
  AudioEngine_CueSetChannelMap(cue, &map);
}

// The slot is not freed here: an authored stop may take time, and UpdateSoundSlot frees it once
// the cue reports that it has stopped.
void SoundManager::StopCue(SoundSlot* slot, uint32_t generation) {
  SectionLock lock(&lock_);
  if (slot->sound != -1 && slot->cue != nullptr && slot->generation == generation)
    AudioEngine_CueStop(slot->cue, kAudioStopAsAuthored);
}

void SoundManager::UpdateOnAudioThread() {
  {
    SectionLock lock(&lock_);
    listener_.position = {listener_position_[0], listener_position_[1], listener_position_[2]};
    listener_.front = {listener_front_[0], listener_front_[1], listener_front_[2]};
    listener_.velocity = {0, 0, 0};
    for (int32_t i = 0; i < used_slot_count_; ++i) {
      SoundSlot* slot = &slots_[i];
      if (slot->sound != -1 && slot->cue != nullptr) UpdateSoundSlot(slot);
    }
    // Shrinks by one slot per update, and only from the end: with 5 used and slots 3 and 4 free,
    // two updates bring the count to 3. Gaps further down are left for AllocSoundSlot.
    if (used_slot_count_ > 0 && slots_[used_slot_count_ - 1].sound == -1) --used_slot_count_;
    AudioEngine* engine = engine_.load(std::memory_order_relaxed);
    if (engine != nullptr) AudioEngine_DoWork(engine);
  }
  // Given back also when there is no engine, otherwise Frame could never queue another update.
  Sys_ReleaseSemaphore(frame_semaphore_, 1, nullptr);
}

// Runs under the lock, for a slot that has a cue. emitter_ and dsp_ are shared by all slots, so
// the levels must be applied before the next slot is calculated.
void SoundManager::UpdateSoundSlot(SoundSlot* slot) {
  if (slot->positional != 0) {
    emitter_.position = {slot->position[0], slot->position[1], slot->position[2]};
    emitter_.velocity = {0, 0, 0};
    emitter_.curve_distance_scaler = slot->distance_scale;
    const AudioResult result = Audio3D_Calculate(&instance_, &listener_, &emitter_, kDspFlags, &dsp_);
    if (!AudioFailed(result)) {
      ApplyCueDsp(&dsp_, slot->cue);
    } else if (slot->levels_refused == 0) {
      // The shared settings still hold the last sound's levels: this one keeps its own (silent until
      // a calculation succeeds).
      slot->levels_refused = 1;
      // The flag limits this to one message per play, as PlaySoundAt clears it.
      DbgPrint("Sound: the 3D levels of \"%s\" were refused (0x%08X, distance scale %g); they stay as they were",
               names_[slot->sound], static_cast<uint32_t>(result), static_cast<double>(slot->distance_scale));
    }
  }
  // Read after the levels are set, so that a cue starting now is heard from its right place at
  // once.
  uint32_t state = 0;
  AudioEngine_CueGetState(slot->cue, &state);
  if (state == kAudioCuePrepared) {
    AudioEngine_CuePlay(slot->cue);
  } else if (state == kAudioCueStopped) {
    AudioEngine_CueDestroy(slot->cue);
    slot->cue = nullptr;
    // Frees the slot, though AllocSoundSlot still passes it over while a holder keeps it.
    slot->sound = -1;
  }
}

// Stops at the first failure, which leaves the remaining variables at their former values.
AudioResult SoundManager::ApplyCueDsp(const Audio3DDspSettings* dsp, AudioCue* cue) {
  if (dsp == nullptr || cue == nullptr) return kAudioErrorPointer;
  AudioResult result =
      AudioEngine_CueSetMatrixCoefficients(cue, dsp->src_channel_count, dsp->dst_channel_count, dsp->matrix_coefficients);
  if (AudioFailed(result)) return result;
  result = SetCueVariable(cue, guest_data::kDistanceVariableName, dsp->emitter_to_listener_distance);
  if (AudioFailed(result)) return result;
  result = SetCueVariable(cue, guest_data::kDopplerPitchVariableName, dsp->doppler_factor);
  if (AudioFailed(result)) return result;
  return SetCueVariable(cue, guest_data::kOrientationAngleVariableName,
                        dsp->emitter_to_listener_angle * guest_data::kSoundAngleUnitFactor);
}

// Locked because the audio thread writes the count while it initialises.
int32_t SoundManager::sound_count() {
  SectionLock lock(&lock_);
  return sound_count_;
}

int32_t SoundManager::used_slot_count() {
  SectionLock lock(&lock_);
  return used_slot_count_;
}

// Null until the initialisation has made the table.
SoundSlot* SoundManager::slots() {
  SectionLock lock(&lock_);
  return slots_;
}

// An APC routine gets a single word, and for plays and stops that is the ticket, so the manager
// comes from the global pointer. That is why the destructor joins the thread before it clears the
// pointer.
void SoundInitApc(uintptr_t) { gSoundManager->InitOnAudioThread(); }
void SoundPlayApc(uintptr_t ticket) { gSoundManager->RunSlotWork(ticket, &SoundManager::StartCue); }
void SoundStopApc(uintptr_t ticket) { gSoundManager->RunSlotWork(ticket, &SoundManager::StopCue); }
void SoundUpdateApc(uintptr_t) { gSoundManager->UpdateOnAudioThread(); }
