/*
 * Extracts one checkpoint from a downloaded item through successive checks of total size, packet
 * layout, wanted part and inflation. The first check that fails returns its fault with empty data,
 * so callers test the fault before using the data.
 */
#include "game/states/frontend/elements/rival_card_checkpoint.h"

#include <utility>

RivalCheckpoint ReadRivalCheckpoint(const uint8_t* item, size_t size, bool higher) {
  RivalCheckpoint out;
  if (size > kMaxRivalItemBytes) {
    out.fault = "larger than two checkpoints";
    return out;
  }
  const auto packet = ReadRowPacket(item, size, ProgressData::kMaxBlobBytes);
  if (!packet) {
    out.fault = "its sizes do not match its bytes";
    return out;
  }
  const auto& part = higher ? packet->higher : packet->lower;
  // A part that declares an uncompressed size of 0 counts as absent.
  if (!part || part->uncompressed_size == 0) {
    out.fault = "no checkpoint of the level";
    return out;
  }
  auto inflated = InflateRowPart(*part);
  if (!inflated) {
    out.fault = "the checkpoint does not inflate to its size";
    return out;
  }
  out.data = std::move(*inflated);
  return out;
}
