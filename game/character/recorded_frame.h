#pragma once
// The samples of a motion recording and its saved form. A sample is a mask byte and the fields it names,
// each against the previous sample: bit 0 the state byte (facing, visible, flag 31), bit 1 the animation
// index (u8), bit 2 a time delta (s8), bit 3 an absolute time (16 bits), bits 4 and 5 x and y deltas (s16),
// bits 6 and 7 absolute x and y (32 bits). A saved recording is a u32 byte count followed by that many
// sample bytes.

#include <cstdint>

class Stream;

// The player's recording, and so the largest one a save can hold.
inline constexpr int32_t kRecordingCapacity = 0x8000;
// Recording stops this far before the end of its buffer: the longest sample is 13 bytes.
inline constexpr int32_t kRecordingMargin = 16;
inline constexpr int32_t kLongestSample = 13;
// A sample is taken on every fourth step.
inline constexpr int32_t kRecordingStride = 4;

struct RecordedFrame {
  int32_t animation = 0;
  int32_t time = 0;  // the animation state's integer time
  int32_t facing = 0;
  int32_t x = 0, y = 0;
  uint8_t visible = 0;  // the character's recordOption
  uint8_t flag31 = 0;   // bit 0x80000000 of its action flags
  bool operator==(const RecordedFrame&) const = default;
};

// One sample of `frame` against `previous` into at most `room` bytes; the time delta coded last is kept in
// *last_time_delta. Returns the bytes written.
int32_t EncodeRecordedFrame(const RecordedFrame& frame, const RecordedFrame& previous, int32_t* last_time_delta,
                            uint8_t* destination, int32_t room);
// The sample at `source` (at most `room` bytes; fields cut off read as 0) applied to `previous`. Returns
// the bytes read: at least 1 when room is, never more than room.
int32_t DecodeRecordedFrame(RecordedFrame* frame, const RecordedFrame& previous, int32_t* last_time_delta,
                            const uint8_t* source, int32_t room);

// The byte count of a saved recording, when the bytes hold one whole: a count no larger than the largest
// recording and no larger than the bytes after it. Else -1.
int32_t SavedRecordingLength(const uint8_t* data, int32_t size);

// The saved recording at the stream's position: its samples in a new block (DataAlloc; null for none) and
// their count. A count beyond the largest recording or beyond the stream's bytes is refused (false, logged)
// before anything is allocated.
bool ReadSavedRecording(Stream& stream, uint8_t** samples, int32_t* count);
