#include "platform/sdk/audio/audio_control.h"

#include <condition_variable>

#include "platform/quor/kernel/clock.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/sdk/audio/audio_engine_internal.h"

namespace sdk::audio {

namespace {
std::mutex g_create_mutex;
std::condition_variable g_create_changed;
bool g_create_held = false;
}  // namespace

void WaitWhileCreateHeld() {
  std::unique_lock lock(g_create_mutex);
  // The wait gives up the mutex while asleep, so HoldCreate can change the flag, and tests the
  // flag again after every wake-up.
  g_create_changed.wait(lock, [] { return !g_create_held; });
}

}  // namespace sdk::audio

namespace sdk::audio::control {

void Reset() {
  // Releases waiting creators first, and is done with its own mutex before StandInMutex is taken,
  // so the two are not nested here.
  HoldCreate(false);
  std::lock_guard lock(StandInMutex());
  StandInState& state = State();
  // Live cues keep their records (they are still written); only the ended ones go.
  bool any_live = false;
  for (const auto& [id, record] : state.records) any_live = any_live || !record.destroyed;
  // One live cue keeps the whole map. Numbering restarts only together with an emptied map, so a
  // new record cannot land on a kept one.
  if (!any_live) {
    state.records.clear();
    state.next_record = 0;
  }
  state.do_work_count = 0;
  state.hold_preparing = false;
  for (int& failing : state.failing) failing = 0;
  state.output_mode = OutputMode::kWhenRealClock;
}

std::vector<CueRecord> Cues() {
  std::lock_guard lock(StandInMutex());
  std::vector<CueRecord> cues;
  for (const auto& [id, record] : State().records) cues.push_back(record);
  return cues;
}

std::optional<CueRecord> FindCue(const std::string& name) {
  std::lock_guard lock(StandInMutex());
  const auto& records = State().records;
  // Records are ordered by id, so walking back from the highest meets the latest cue of that name
  // first.
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (it->second.name == name) return it->second;
  return std::nullopt;
}

int LiveCueCount() {
  std::lock_guard lock(StandInMutex());
  return State().live_cues;
}
int LiveEngineCount() {
  std::lock_guard lock(StandInMutex());
  return State().live_engines;
}
int LiveBankCount() {
  std::lock_guard lock(StandInMutex());
  return State().live_banks;
}
int DoWorkCount() {
  std::lock_guard lock(StandInMutex());
  return State().do_work_count;
}

bool SetCueState(int cue_id, uint32_t state) {
  std::lock_guard lock(StandInMutex());
  const auto& records = State().records;
  // A negative id would turn into a huge number in the cast, so it is sent straight to "not
  // found".
  const auto record = cue_id < 0 ? records.end() : records.find(static_cast<size_t>(cue_id));
  if (record == records.end() || record->second.destroyed) return false;
  AudioCue* cue = FindLiveCue(cue_id);
  if (cue == nullptr) return false;
  // The start time is stamped only on the change into playing; setting a playing cue to playing
  // again does not restart it. The test needs the old state, so it precedes EnterState.
  if (state == kAudioCuePlaying && cue->state != kAudioCuePlaying) cue->play_start_ms = KeGetTickCount();
  EnterState(cue, state);
  return true;
}

void HoldNewCuesPreparing(bool hold) {
  std::lock_guard lock(StandInMutex());
  State().hold_preparing = hold;
}

void HoldCreate(bool hold) {
  {
    std::lock_guard lock(g_create_mutex);
    g_create_held = hold;
  }
  // Several threads may be waiting, so all are woken, after the mutex is free for them to take.
  g_create_changed.notify_all();
}

void FailNext(Call call, int count) {
  std::lock_guard lock(StandInMutex());
  // Replaces the remaining count instead of adding to it: 2 followed by 1 leaves 1, and 0 cancels.
  State().failing[static_cast<int>(call)] = count;
}

void SetOutputMode(OutputMode mode) {
  std::lock_guard lock(StandInMutex());
  State().output_mode = mode;
}

bool OutputOpen(AudioEngine* engine) {
  std::lock_guard lock(StandInMutex());
  return engine != nullptr && engine->output != nullptr;
}

std::vector<int16_t> MixFrames(AudioEngine* engine, uint32_t frames) {
  // Two samples per frame, so 480 frames give 960 values; a null engine yields silence of the full
  // length.
  std::vector<int16_t> out(size_t{frames} * 2, 0);
  if (engine != nullptr) MixEngine(engine, out.data(), frames);
  return out;
}

void AdvanceTime(uint32_t ms) { quor::kernel::AdvanceVirtualClock(ms); }

}  // namespace sdk::audio::control
