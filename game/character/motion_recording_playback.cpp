// The recording's steps with a character: recording the player, replaying it on the companion, and
// keeping it in the progress save.
#include "game/character/character.h"
#include "game/character/motion_recording.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/services/progress_data.h"

namespace {

constexpr uint32_t kFlag31 = 0x80000000u;

}  // namespace

void MotionRecording::RecordStep(Character& character) {
  if (buffer == nullptr || position >= capacity - kRecordingMargin) return;
  if (stepCount % kRecordingStride == 0) {
    previous = current;
    CaptureFrame(&current, character);
    position += EncodeFrame(current, buffer + position, capacity - position);
  }
  ++stepCount;
}

void MotionRecording::Apply(EntityRoot& entity) {
  if (auto* character = dynamic_cast<Character*>(&entity)) UpdateCommands(*character);
}

void MotionRecording::UpdateCommands(Character& character) {
  if (position >= 0 && position < capacity) {
    if (stepCount % kRecordingStride == 0) {
      previous = current;
      position += DecodeFrame(&current, buffer + position, capacity - position);
    }
    ApplyFrame(current, character);
    ++stepCount;
    return;
  }
  // Used up: the companion lets go of its controller, which destroys this recording; nothing of it may
  // be touched after the call.
  if (character.IsKind14() != 0) character.SetController(nullptr);
}

void MotionRecording::CaptureFrame(RecordedFrame* record, Character& character) {
  character.GetAnimationState(&record->animation, &record->time);
  record->facing = character.facing;
  record->x = character.drawX;
  record->y = character.drawY;
  record->visible = character.recordOption;
  record->flag31 = (character.actionFlags & kFlag31) != 0 ? 1 : 0;
}

void MotionRecording::ApplyFrame(RecordedFrame record, Character& character) {
  const float blend =
      character.facing == record.facing ? guest_data::kReplayBlendTimeSameFacing : guest_data::kRestValue;
  character.RestoreAnimationState(record.animation, record.time, blend);
  character.facing = record.facing;
  character.x = record.x;
  character.y = record.y;
  if (record.flag31 != 0) {
    character.actionFlags |= kFlag31;
  } else {
    character.actionFlags &= ~kFlag31;
  }
  if (record.visible != 0 && character.recordOption == 0) character.SyncAttachmentVisibility();
}

bool StorePlayerRecording(ProgressData& progress, int32_t row, Character& player, bool publish) {
  const auto* recording = dynamic_cast<const MotionRecording*>(player.auxState);
  if (recording == nullptr) return false;
  // Sized to the recording: the longest one is many times a fixed kilobyte.
  MemoryStream stream;
  if (!stream.Open(kStreamWrite, recording->SavedSize(), nullptr)) return false;
  player.SaveAuxState(stream);
  const int32_t length = stream.Tell();
  if (length != recording->SavedSize()) return false;
  progress.SetRowBlob(row, stream.ReleaseBuffer(), length, publish);
  return true;
}
