/*
 * Converts between a RowPacket and the flat bytes that travel online, and inflates a received
 * part. The builder works out both part lengths first, because they stand in the header and fix
 * where the second part begins. The reader checks that the header and the two lengths add up to
 * the exact size before it touches a part, then rejects the packet if either part is bad.
 */
#include "game/services/row_upload_packet.h"

#include <cstring>

#include "game/data/compression.h"

namespace {

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value >> 24);
  out[at + 1] = static_cast<uint8_t>(value >> 16);
  out[at + 2] = static_cast<uint8_t>(value >> 8);
  out[at + 3] = static_cast<uint8_t>(value);
}

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// An absent part has length 0 and a present one at least 12, which is how ReadPart tells them
// apart.
uint32_t PartLength(const std::optional<RowPacketPart>& part) {
  return part ? kRowPartHeaderBytes + static_cast<uint32_t>(part->compressed.size()) : 0;
}

void PutPart(std::vector<uint8_t>& out, size_t at, const RowPacketPart& part) {
  PutU32(out, at, part.uncompressed_size);
  PutU32(out, at + 4, part.column0);
  PutU32(out, at + 8, part.column1);
  if (!part.compressed.empty()) std::memcpy(out.data() + at + 12, part.compressed.data(), part.compressed.size());
}

std::optional<RowPacketPart> ReadPart(const uint8_t* p, uint32_t length, uint32_t max_uncompressed, bool* ok) {
  if (length == 0) return std::nullopt;
  if (length < kRowPartHeaderBytes) {
    *ok = false;
    return std::nullopt;
  }
  RowPacketPart part{GetU32(p), GetU32(p + 4), GetU32(p + 8), std::vector<uint8_t>(p + 12, p + length)};
  // The part is still returned here; the cleared flag makes ReadRowPacket drop the whole packet.
  if (part.uncompressed_size > max_uncompressed) *ok = false;
  return part;
}

}  // namespace

std::vector<uint8_t> BuildRowPacket(const RowPacket& packet) {
  const uint32_t length1 = PartLength(packet.lower);
  const uint32_t length2 = PartLength(packet.higher);
  std::vector<uint8_t> out(kRowPacketHeaderBytes + length1 + length2, 0);
  // A longer name is cut at 16 bytes and a shorter one is padded by the zeros already there. A
  // full 16-byte name has no terminator, hence the strnlen in the reader.
  std::memcpy(out.data(), packet.user_name.data(), std::min<size_t>(packet.user_name.size(), kRowPacketNameBytes));
  PutU32(out, 16, length1);
  PutU32(out, 20, length2);
  if (packet.lower) PutPart(out, kRowPacketHeaderBytes, *packet.lower);
  // With 100 compressed bytes in the lower part, length1 is 112 and this part starts at byte 136.
  if (packet.higher) PutPart(out, kRowPacketHeaderBytes + length1, *packet.higher);
  return out;
}

std::optional<RowPacket> ReadRowPacket(const uint8_t* data, size_t size, uint32_t max_uncompressed) {
  if (data == nullptr || size < kRowPacketHeaderBytes) return std::nullopt;
  // Held in 64 bits so that two huge lengths cannot wrap round to a matching sum.
  const uint64_t length1 = GetU32(data + 16);
  const uint64_t length2 = GetU32(data + 20);
  if (kRowPacketHeaderBytes + length1 + length2 != size) return std::nullopt;
  RowPacket packet;
  const char* name = reinterpret_cast<const char*>(data);
  packet.user_name.assign(name, strnlen(name, kRowPacketNameBytes));
  bool ok = true;
  packet.lower = ReadPart(data + kRowPacketHeaderBytes, static_cast<uint32_t>(length1), max_uncompressed, &ok);
  packet.higher =
      ReadPart(data + kRowPacketHeaderBytes + length1, static_cast<uint32_t>(length2), max_uncompressed, &ok);
  if (!ok) return std::nullopt;
  return packet;
}

std::optional<std::vector<uint8_t>> InflateRowPart(const RowPacketPart& part) {
  // The size is the part's own claim; for a packet that was read, max_uncompressed has already
  // bounded it.
  std::vector<uint8_t> out(part.uncompressed_size);
  uint32_t length = part.uncompressed_size;
  if (DecompressBuffer(kCompressionZlib, part.compressed.data(), static_cast<uint32_t>(part.compressed.size()),
                       out.data(), &length) != kCompressOk ||
      length != part.uncompressed_size)
    return std::nullopt;
  return out;
}
