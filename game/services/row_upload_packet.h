#pragma once
// The progress-row upload packet: the active user's name, the two part lengths, then each present
// part (uncompressed size, the row's table columns 0 and 1, the zlib-compressed checkpoint). All
// integers are big-endian. Downloaded packets are another player's data: the reader checks every
// length against the bytes there are.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint32_t kRowPacketHeaderBytes = 24;
inline constexpr uint32_t kRowPartHeaderBytes = 12;
inline constexpr uint32_t kRowPacketNameBytes = 16;

struct RowPacketPart {
  uint32_t uncompressed_size = 0;
  uint32_t column0 = 0;
  uint32_t column1 = 0;
  std::vector<uint8_t> compressed;
};

struct RowPacket {
  std::string user_name;
  std::optional<RowPacketPart> lower;
  std::optional<RowPacketPart> higher;
};

std::vector<uint8_t> BuildRowPacket(const RowPacket& packet);
// Nothing when the packet is malformed (short, lengths past its end, a part shorter than its header,
// bytes left over, an uncompressed size beyond `max_uncompressed`).
std::optional<RowPacket> ReadRowPacket(const uint8_t* data, size_t size, uint32_t max_uncompressed);
// The part's checkpoint, inflated to exactly its uncompressed size; nothing when it does not inflate so.
std::optional<std::vector<uint8_t>> InflateRowPart(const RowPacketPart& part);
