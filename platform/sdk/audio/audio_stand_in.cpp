// The audio stand-in's shared state: the one lock, the records the control surface reads, and the
// scripted failures.

#include "platform/sdk/audio/audio_engine_internal.h"

namespace sdk::audio {

// Built on first use. None of the functions below takes this lock itself.
std::recursive_mutex& StandInMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

StandInState& State() {
  static StandInState state;
  return state;
}

// Each scripted failure is used up once: a count of 2 makes two calls return true and the third
// false.
bool TakeFailure(control::Call call) {
  int& failing = State().failing[static_cast<int>(call)];
  if (failing <= 0) return false;
  --failing;
  return true;
}

// Repeated states are appended too, so the record keeps the full sequence.
void EnterState(AudioCue* cue, uint32_t state) {
  cue->state = state;
  State().records[static_cast<size_t>(cue->record)].states.push_back(state);
}

void DestroyCueLocked(AudioCue* cue) {
  AudioEngine* engine = cue->engine;
  std::erase(engine->cues, cue);
  auto& records = State().records;
  records[static_cast<size_t>(cue->record)].destroyed = true;
  --State().live_cues;
  delete cue;
  // Live records count towards the limit but are skipped; at most one destroyed record goes per
  // call, and erasing it invalidates the iterator, hence the break.
  if (records.size() > kKeptEndedRecords) {
    for (auto it = records.begin(); it != records.end(); ++it) {
      if (it->second.destroyed) {
        records.erase(it);
        break;
      }
    }
  }
}

// Null once the cue is destroyed, even while its record remains.
AudioCue* FindLiveCue(int record) {
  for (AudioEngine* engine : State().engines)
    for (AudioCue* cue : engine->cues)
      if (cue->record == record) return cue;
  return nullptr;
}

}  // namespace sdk::audio
