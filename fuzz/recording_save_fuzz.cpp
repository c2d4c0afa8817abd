// The player's motion recording inside a progress save: the save file is parsed as its read parses it,
// then each row's blob is taken as a saved recording and every sample of it is decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/character/recorded_frame.h"
#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/services/progress_data.h"
#include "game/services/storage_support.h"

void* GameOperatorNew(size_t size) { return std::malloc(size); }
void GameOperatorDelete(void* block) { std::free(block); }
float GetRendererDisplayValue() { return 0.0f; }
void SetRendererDisplayValue(float) {}
void PublishProgressRow(ProgressData&, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size < 600000 ? size : 600000);
  ProgressData progress;
  ParseSaveBytes(progress, data, length);
  for (int row = 0; row < ProgressData::kRows; ++row) {
    const uint8_t* blob = progress.RowBlob(row);
    const int32_t blob_size = progress.RowBlobSize(row);
    if (blob == nullptr || blob_size <= 0) continue;
    MemoryStream stream(kStreamRead, blob_size, blob);
    uint8_t* samples = nullptr;
    int32_t count = 0;
    const bool ok = ReadSavedRecording(stream, &samples, &count);
    if (ok != (SavedRecordingLength(blob, blob_size) >= 0)) __builtin_trap();
    if (count > kRecordingCapacity || (count > 0 && count > blob_size - 4)) __builtin_trap();
    RecordedFrame frame;
    RecordedFrame previous;
    int32_t delta = 0;
    for (int32_t at = 0; at < count;) {
      const int32_t n = DecodeRecordedFrame(&frame, previous, &delta, samples + at, count - at);
      if (n < 1 || n > count - at) __builtin_trap();
      at += n;
      previous = frame;
    }
    DataFree(samples);
  }
  return 0;
}
