// The recording's own operations; what reads or drives a character is in motion_recording_playback.cpp.
#include "game/character/motion_recording.h"

#include "game/data/data_support.h"
#include "game/data/stream.h"

MotionRecording::MotionRecording() = default;

MotionRecording::~MotionRecording() { DataFree(buffer); }

void MotionRecording::Reset() {
  // Position 0 makes the recording usable, unlike the initial -1. The zeroed samples and time
  // delta are the shared baseline: encoding and decoding must both start from them, or the deltas
  // would not add up.
  position = 0;
  stepCount = 0;
  current = {};
  previous = {};
  lastTimeDelta = 0;
}

void MotionRecording::StartRecording(int32_t new_capacity) {
  DataFree(buffer);
  buffer = new_capacity > 0 ? static_cast<uint8_t*>(DataAlloc(static_cast<size_t>(new_capacity))) : nullptr;
  // Without memory the recording stays empty: RecordStep then adds nothing.
  capacity = buffer != nullptr ? new_capacity : 0;
  Reset();
}

bool MotionRecording::LoadRecording(Stream& stream) {
  // Everything is emptied before reading, so after a refused load position equals capacity at 0
  // and playback counts as used up.
  DataFree(buffer);
  buffer = nullptr;
  capacity = 0;
  Reset();
  return ReadSavedRecording(stream, &buffer, &capacity);
}

void MotionRecording::Save(Stream& stream) const {
  // A recording that was never started has position -1 and is saved as a bare zero count.
  const int32_t written = position > 0 ? position : 0;
  WriteU32(stream, static_cast<uint32_t>(written));
  if (written > 0) stream.Write(buffer, written);
}

// Encodes against the member previous, so the caller must move current into it before capturing
// the new sample.
int32_t MotionRecording::EncodeFrame(const RecordedFrame& record, uint8_t* destination, int32_t room) {
  return EncodeRecordedFrame(record, previous, &lastTimeDelta, destination, room);
}

int32_t MotionRecording::DecodeFrame(RecordedFrame* record, const uint8_t* source, int32_t room) {
  return DecodeRecordedFrame(record, previous, &lastTimeDelta, source, room);
}
