#pragma once
// The game's sound layer. Game code plays a sound by its sound number (an index into the cue-name list),
// optionally at a position, and gets back the slot that carries it. Only the audio thread talks to the audio
// content engine (StopAll excepted): callers fill a slot under the lock and queue work to that thread.

#include <atomic>
#include <cstdint>

#include "platform/sdk/audio/audio3d.h"
#include "platform/sdk/audio/audio_engine.h"
#include "platform/sdk/sys/sys.h"

struct SoundSlot {
  int32_t sound = -1;  // -1: free
  AudioCue* cue = nullptr;
  uint8_t positional = 0;
  float position[3] = {0, 0, 0};
  float distance_scale = 0;
  uint32_t start_offset = 0;
  // Raised by one by a holder that keeps the handle and lowered when it lets go. A kept slot is never
  // handed out again, so a kept handle never names a newer sound.
  int32_t keep_count = 0;
  // Counts the slot's hand-outs: a play queued for an earlier sound of the slot is dropped.
  uint32_t generation = 0;
  // The 3D calculation refused this sound (said once in the log); its levels stay as they were.
  uint8_t levels_refused = 0;
};

class SoundManager {
 public:
  SoundManager(int wave_bank_id, int sound_bank_id, int settings_id, int cue_list_id);
  virtual ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Null while the engine is not ready, for a sound number outside the list, or when every slot is taken.
  // PlaySound is PlaySoundAt without a position (a null one).
  SoundSlot* PlaySound(int32_t sound);
  SoundSlot* PlaySoundAt(int32_t sound, const float position[3], uint32_t start_offset, float distance_scale);
  SoundSlot* PlaySoundIfIdle(int32_t sound);
  SoundSlot* FindPlayingSound(int32_t sound);
  // Null, a handle that is not a slot of the pool, or a free slot: nothing.
  void StopSound(SoundSlot* slot);
  void StopAll();
  void StopAllSounds();
  void SetListener(const float position[3], const float front[3], float default_distance_scale);
  // "" for a number outside the list.
  const char* GetSoundName(int32_t sound) const;
  void Frame();

  // The audio thread and its work (run by the queued routines).
  static uint32_t AudioThreadMain(void* manager);
  void InitOnAudioThread();
  void StartCue(SoundSlot* slot, uint32_t generation);
  void StopCue(SoundSlot* slot, uint32_t generation);
  void UpdateOnAudioThread();
  void UpdateSoundSlot(SoundSlot* slot);
  static AudioResult ApplyCueDsp(const Audio3DDspSettings* dsp, AudioCue* cue);
  // Runs StartCue or StopCue, under the lock, for the slot a ticket names.
  void RunSlotWork(uintptr_t ticket, void (SoundManager::*work)(SoundSlot*, uint32_t));
  // With the lock held.
  SoundSlot* AllocSoundSlot();

  // For tests and tools.
  AudioEngine* engine() const { return engine_.load(std::memory_order_acquire); }
  int32_t sound_count();
  int32_t used_slot_count();
  SoundSlot* slots();
  SysHandle audio_thread() const { return audio_thread_; }
  const Audio3DEmitter& emitter() const { return emitter_; }
  // The listener as SetListener left it (main thread).
  const float* listener_position() const { return listener_position_; }
  float default_distance_scale() const { return default_distance_scale_; }

 private:
  // A slot's index and generation, as the play and stop routines carry them (lock held).
  uintptr_t TicketOf(SoundSlot* slot) const;
  bool ReadWholeFile(int file_id, const char* role, const char* expected_name, bool physical, uint8_t** bytes,
                     uint32_t* size);
  // Lets go of everything a failed initialisation made; the manager then stays silent.
  void ReleaseEngineParts(AudioEngine* engine);
  int32_t SlotIndex(const SoundSlot* slot) const;

  int wave_bank_id_, sound_bank_id_, settings_id_, cue_list_id_;
  SysCriticalSection lock_;
  SysHandle frame_semaphore_ = kSysNullHandle;
  std::atomic<AudioEngine*> engine_{nullptr};
  uint8_t* settings_buffer_ = nullptr;
  uint8_t* wave_bank_buffer_ = nullptr;
  AudioWaveBank* wave_bank_ = nullptr;
  uint8_t* sound_bank_buffer_ = nullptr;
  AudioSoundBank* sound_bank_ = nullptr;
  int32_t sound_count_ = 0;
  char** names_ = nullptr;
  uint16_t* cue_indices_ = nullptr;
  int32_t used_slot_count_ = 0;
  SoundSlot* slots_ = nullptr;
  SysHandle audio_thread_ = kSysNullHandle;
  std::atomic<uint8_t> run_{1};
  Audio3DInstance instance_{};
  Audio3DDspSettings dsp_{};
  Audio3DListener listener_{};
  Audio3DEmitter emitter_{};
  Audio3DCone cone_{};
  float listener_position_[3] = {0, 0, 0};
  float default_distance_scale_ = 0;
  float listener_front_[3] = {0, 0, 1};
};

extern SoundManager* gSoundManager;

// The 3D library's start-up with the engine's speed of sound (a global variable of its settings).
AudioResult InitPositionalAudio(uint32_t speaker_mask, AudioEngine* engine, Audio3DInstance* instance);

void SoundInitApc(uintptr_t data);
void SoundPlayApc(uintptr_t data);
void SoundStopApc(uintptr_t data);
void SoundUpdateApc(uintptr_t data);
