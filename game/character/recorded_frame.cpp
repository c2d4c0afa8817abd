/*
 * Packs motion samples into a few bytes each and unpacks them again, and checks saved recordings
 * before they are loaded. The encoder compares a sample with the one before it, writes a mask of
 * what changed and then just those fields; the decoder starts from a copy of the previous sample
 * and applies them. Both sides carry the last time delta from sample to sample, so samples must be
 * decoded in the order they were encoded, from the same starting state. Field order and mask bits
 * have to stay identical in the two functions.
 */
#include "game/character/recorded_frame.h"

#include <cstdlib>

#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"

namespace {

enum : uint32_t {
  kMaskState = 0x01,
  kMaskAnimation = 0x02,
  kMaskTimeDelta = 0x04,
  kMaskTime = 0x08,
  kMaskDeltaX = 0x10,
  kMaskDeltaY = 0x20,
  kMaskX = 0x40,
  kMaskY = 0x80,
};

// Widened to 64 bits because the smallest int32 has no positive counterpart in 32 bits.
int64_t Magnitude(int32_t v) { return std::llabs(static_cast<int64_t>(v)); }

// A coordinate: a delta when it fits an s16 with room to spare, else the whole value.
uint32_t CoordinateBits(int32_t delta, uint32_t delta_bit, uint32_t absolute_bit) {
  if (delta == 0) return 0;
  // A delta of 32766 is still stored in two bytes, while 32767 switches to the four-byte absolute
  // value.
  return Magnitude(delta) < 32767 ? delta_bit : absolute_bit;
}

// A saved count the recording format allows, with that many bytes after it.
bool CountFits(uint32_t count, int64_t bytes_after) {
  // The count is compared unsigned, so a corrupt value with the top bit set is too large rather
  // than negative.
  return count <= static_cast<uint32_t>(kRecordingCapacity) && static_cast<int64_t>(count) <= bytes_after;
}

}  // namespace

int32_t EncodeRecordedFrame(const RecordedFrame& frame, const RecordedFrame& previous, int32_t* last_time_delta,
                            uint8_t* destination, int32_t room) {
  uint32_t mask = 0;
  // A fresh previous sample has facing 0, so a first sample facing 1 or -1 always carries the
  // state byte.
  if (frame.facing != previous.facing || frame.visible != previous.visible || frame.flag31 != previous.flag31)
    mask |= kMaskState;
  if (frame.animation != previous.animation) mask |= kMaskAnimation;
  const int32_t t = WrappingSub(frame.time, previous.time);
  // Steady playback costs no time bytes. If time grows by 4 per sample, the first one stores delta
  // 4 and the following ones store nothing until the pace changes.
  if (t != *last_time_delta) {
    if (Magnitude(t) < 127) {
      mask |= kMaskTimeDelta;
      *last_time_delta = t;
    } else {
      // The decoder also resets its delta to 0 on an absolute time, so the two must be changed
      // together.
      mask |= kMaskTime;
      *last_time_delta = 0;
    }
  }
  const int32_t dx = WrappingSub(frame.x, previous.x);
  const int32_t dy = WrappingSub(frame.y, previous.y);
  mask |= CoordinateBits(dx, kMaskDeltaX, kMaskX) | CoordinateBits(dy, kMaskDeltaY, kMaskY);

  MemoryStream out(kStreamWrite, room > 0 ? room : 0, destination);
  WriteU8(out, mask);
  if ((mask & kMaskState) != 0) {
    // Facing 1, visible and no flag 31 gives 1 + 2 = 3. Any facing other than 1 leaves bit 0 clear
    // and is decoded as -1.
    WriteU8(out, (frame.facing == 1 ? 1u : 0u) | (frame.visible != 0 ? 2u : 0u) | (frame.flag31 != 0 ? 4u : 0u));
  }
  if ((mask & kMaskAnimation) != 0) WriteU8(out, static_cast<uint32_t>(frame.animation));
  // The low byte is enough because the magnitude is below 127: -4 is stored as 252, and the
  // decoder's int8 cast restores -4.
  if ((mask & kMaskTimeDelta) != 0) WriteU8(out, static_cast<uint32_t>(t));
  if ((mask & kMaskTime) != 0) WriteU16(out, static_cast<uint32_t>(frame.time));
  if ((mask & kMaskDeltaX) != 0) WriteU16(out, static_cast<uint32_t>(dx));
  if ((mask & kMaskDeltaY) != 0) WriteU16(out, static_cast<uint32_t>(dy));
  if ((mask & kMaskX) != 0) WriteU32(out, static_cast<uint32_t>(frame.x));
  if ((mask & kMaskY) != 0) WriteU32(out, static_cast<uint32_t>(frame.y));
  return out.Tell();
}

int32_t DecodeRecordedFrame(RecordedFrame* frame, const RecordedFrame& previous, int32_t* last_time_delta,
                            const uint8_t* source, int32_t room) {
  *frame = previous;
  MemoryStream in(kStreamRead, room > 0 ? room : 0, source);
  const uint32_t mask = ReadU8(in);
  if ((mask & kMaskState) != 0) {
    const uint32_t state = ReadU8(in);
    frame->facing = static_cast<int32_t>(state & 1) * 2 - 1;
    frame->visible = static_cast<uint8_t>((state >> 1) & 1);
    frame->flag31 = static_cast<uint8_t>((state >> 2) & 1);
  }
  if ((mask & kMaskAnimation) != 0) frame->animation = static_cast<int32_t>(ReadU8(in));
  if ((mask & kMaskTimeDelta) != 0) *last_time_delta = static_cast<int8_t>(ReadU8(in));
  if ((mask & kMaskTime) != 0) {
    *last_time_delta = 0;
    frame->time = ReadU16(in);
  }
  // Runs for each sample: without a time field the delta kept from before is applied again, and
  // after an absolute time it is 0 and changes nothing.
  frame->time = WrappingAdd(frame->time, *last_time_delta);
  if ((mask & kMaskDeltaX) != 0) frame->x = WrappingAdd(frame->x, ReadU16(in));
  if ((mask & kMaskDeltaY) != 0) frame->y = WrappingAdd(frame->y, ReadU16(in));
  if ((mask & kMaskX) != 0) frame->x = static_cast<int32_t>(ReadU32(in));
  if ((mask & kMaskY) != 0) frame->y = static_cast<int32_t>(ReadU32(in));
  return in.Tell();
}

int32_t SavedRecordingLength(const uint8_t* data, int32_t size) {
  if (data == nullptr || size < 4) return -1;
  // The count is assembled lowest byte first, so the bytes 16, 2, 0, 0 give 16 + 512 = 528.
  const uint32_t count = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
  return CountFits(count, size - 4) ? static_cast<int32_t>(count) : -1;
}

bool ReadSavedRecording(Stream& stream, uint8_t** samples, int32_t* count) {
  *samples = nullptr;
  *count = 0;
  // Measured before the count is read, which is why the four count bytes are subtracted
  // afterwards.
  const int remaining = Stream::GetLength(stream) - stream.Tell();
  const uint32_t n = ReadU32(stream);
  // The count comes from a save: a recording can never be longer than the player's buffer.
  if (remaining < 4 || !CountFits(n, remaining - 4)) {
    DataLog("Motion recording: a saved recording of %u bytes (%d in the save) is refused", n,
            remaining > 4 ? remaining - 4 : 0);
    return false;
  }
  // An empty recording is valid: it succeeds with null samples and count 0.
  if (n == 0) return true;
  *samples = static_cast<uint8_t*>(DataAlloc(n));
  if (*samples == nullptr) return false;
  *count = stream.Read(*samples, static_cast<int>(n));
  // On a short read the result is false, but the block is already in *samples and remains the
  // caller's to free.
  return *count == static_cast<int32_t>(n);
}
