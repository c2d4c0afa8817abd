// The save files from the player's device: the options file and a progress file, parsed as a read
// of the file parses them. A file is either taken whole or marks the record corrupt and leaves it
// as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "game/services/storage_support.h"

void* GameOperatorNew(size_t size) { return std::malloc(size); }
void GameOperatorDelete(void* block) { std::free(block); }
float GetRendererDisplayValue() { return 0.0f; }
void SetRendererDisplayValue(float) {}
void PublishProgressRow(ProgressData&, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size < 600000 ? size : 600000);
  OptionsData options;
  ParseSaveBytes(options, data, length < OptionsData::kFileSize ? length : OptionsData::kFileSize);
  if (options.corrupt && (options.option_word != 0 || options.hints != 1)) __builtin_trap();

  ProgressData progress;
  uint8_t* old = static_cast<uint8_t*>(GameOperatorNew(3));
  std::memcpy(old, "old", 3);
  progress.SetRowBlob(4, old, 3, false);
  ParseSaveBytes(progress, data, length);
  int64_t blobs = 0;
  for (int row = 0; row < ProgressData::kRows; ++row) blobs += progress.RowBlobSize(row);
  if (progress.corrupt) {
    if (progress.RowBlob(4) != old || progress.header_word != 0) __builtin_trap();
  } else if (blobs > length - ProgressData::kFixedBytes) {
    __builtin_trap();  // the blobs came from the file and cannot be larger than it
  }
  return 0;
}
