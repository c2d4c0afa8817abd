/*
 * Compresses and unpacks data by kind. The buffer functions serve zlib through one shared helper,
 * while DecompressFromStream serves streams and sends LZMA data to LzmaDecodeFromStream. That
 * decoder reads the 5 property bytes, skips the stored size, and feeds liblzma one fixed block at
 * a time until the caller's buffer is full. A caller who does not know the unpacked size asks
 * GetPackedUnpackedSize first, which leaves the stream where it was.
 */
#include "game/data/compression.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "game/data/data_support.h"
#include "game/data/stream.h"

namespace {

// zlib's compress and uncompress share one form: destination capacity in, produced length out.
using ZlibCall = int (*)(Bytef*, uLongf*, const Bytef*, uLong);

// The length goes through a local because zlib's uLongf can be wider than 32 bits. On failure the
// caller's length is left untouched, so it must not be read as the size produced.
int CallZlib(ZlibCall call, int kind, const void* source, uint32_t source_length, void* destination,
             uint32_t* destination_length) {
  if (kind != kCompressionZlib) return kCompressUnsupported;
  uLongf length = *destination_length;
  if (call(static_cast<Bytef*>(destination), &length, static_cast<const Bytef*>(source), source_length) != Z_OK) {
    return kCompressZlibFailure;
  }
  *destination_length = static_cast<uint32_t>(length);
  return kCompressOk;
}

}  // namespace

int CompressBuffer(int kind, const void* source, uint32_t source_length, void* destination,
                   uint32_t* destination_length) {
  return CallZlib(&compress, kind, source, source_length, destination, destination_length);
}

int DecompressBuffer(int kind, const void* source, uint32_t source_length, void* destination,
                     uint32_t* destination_length) {
  return CallZlib(&uncompress, kind, source, source_length, destination, destination_length);
}

// The shifts add a little for each 4 KiB and 16 KiB of input: 65536 bytes give 65536 + 16 + 4 + 11
// = 65567.
uint32_t GetCompressBound(int kind, uint32_t n) {
  if (kind != kCompressionZlib) return 0;
  return n + (n >> 12) + (n >> 14) + 11;
}

uint32_t GetPackedUnpackedSize(int kind, Stream& stream, uint32_t size) {
  if (kind == kCompressionStored) return size;
  if (kind != kCompressionLzma) return 0;
  const int position = stream.Tell();
  // An absolute seek, so the LZMA header must lie at the very start of the stream, wherever the
  // position is now.
  stream.Seek(kLzmaPropertiesSize, kSeekSet);
  uint32_t unpacked = 0;
  // Takes the low half of the 8-byte size, lowest byte first; the high half is ignored.
  for (int i = 0; i < 4; ++i) unpacked |= ReadU8(stream) << (8 * i);
  stream.Seek(position, kSeekSet);
  return unpacked;
}

int DecompressFromStream(int kind, Stream& stream, uint32_t packed_size, void* destination,
                         uint32_t* destination_size) {
  switch (kind) {
    case kCompressionStored: {
      // Checked before anything is read, so a buffer that is too small is never written to.
      if (*destination_size < packed_size) return kCompressDestinationTooSmall;
      stream.Read(destination, static_cast<int>(std::min<uint32_t>(packed_size, INT32_MAX)));
      *destination_size = packed_size;
      return kCompressOk;
    }
    case kCompressionLzma: return LzmaDecodeFromStream(stream, packed_size, destination, destination_size);
    case kCompressionZlib: return kCompressOk;
    default: return kCompressUnsupported;
  }
}

namespace {

// Lets unique_ptr return the input block to DataFree, the partner of the DataAlloc it came from.
struct FreeBlock {
  void operator()(void* block) const { DataFree(block); }
};

// The decoder's input: the stream, read through one fixed block.
struct LzmaInputState {
  Stream* stream;
  uint8_t* block;
  uint32_t packed_left;  // packed bytes after the header
  uint32_t consumed;
};

// Hands the decoder the next block; status 0 when all of it arrived, 1 (an input error) otherwise.
int LzmaInputCallback(LzmaInputState& state, const uint8_t** block, size_t* count) {
  // With 5000 packed bytes the calls ask for 4096, then 904, then 0. Asking for 0 skips the read
  // and counts as success.
  const uint32_t n = std::min<uint32_t>(state.packed_left - state.consumed, kLzmaInputBlockSize);
  const int got = n == 0 ? 0 : state.stream->Read(state.block, static_cast<int>(n));
  // A negative result from Read counts as nothing arrived, so it cannot wrap the unsigned count.
  const uint32_t arrived = got > 0 ? static_cast<uint32_t>(got) : 0;
  state.consumed += arrived;
  *block = state.block;
  *count = arrived;
  return arrived == n ? 0 : 1;
}

}  // namespace

int LzmaDecodeFromStream(Stream& stream, uint32_t packed_size, void* destination, uint32_t* destination_size) {
  uint8_t properties[kLzmaPropertiesSize];
  if (packed_size < static_cast<uint32_t>(kLzmaHeaderSize) ||
      stream.Read(properties, kLzmaPropertiesSize) != kLzmaPropertiesSize) {
    return kCompressLzmaFailure;
  }
  // Steps over the stored size: the caller's *destination_size decides how much is decoded.
  stream.Seek(8, kSeekCurrent);

  std::unique_ptr<uint8_t, FreeBlock> block(static_cast<uint8_t*>(DataAlloc(kLzmaInputBlockSize)));
  if (!block) return kCompressLzmaFailure;
  LzmaInputState input{&stream, block.get(), packed_size - kLzmaHeaderSize, 0};

  // liblzma finds the end of a filter chain by the LZMA_VLI_UNKNOWN entry.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, properties, kLzmaPropertiesSize) != LZMA_OK) {
    return kCompressLzmaFailure;
  }
  // With a null allocator liblzma takes the options from malloc, so std::free must release them.
  std::unique_ptr<void, decltype(&std::free)> options(filters[0].options, &std::free);
  // The dictionary never needs to exceed the output; the header's own value may ask for up to 4 GiB.
  auto* lzma_options = static_cast<lzma_options_lzma*>(filters[0].options);
  // For a header asking for 8 MiB, an output of 1 MiB gives a 1 MiB dictionary and an output of
  // 100 bytes gives the 4 KiB minimum. The inner max keeps the upper bound from falling below the
  // lower one, which std::clamp does not allow.
  lzma_options->dict_size =
      std::clamp<uint32_t>(*destination_size, LZMA_DICT_SIZE_MIN, std::max<uint32_t>(lzma_options->dict_size, LZMA_DICT_SIZE_MIN));
  lzma_stream decoder = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&decoder, filters) != LZMA_OK) return kCompressLzmaFailure;

  const size_t wanted = *destination_size;
  decoder.next_out = static_cast<uint8_t*>(destination);
  decoder.avail_out = wanted;
  // Starts as failure, so the one way to succeed is the branch that finds the output full.
  int result = kCompressLzmaFailure;
  bool input_failed = false;
  while (true) {
    // A new block is fetched once the last one is used up, because both share the same memory and
    // a refill would overwrite unread input.
    if (decoder.avail_in == 0 && !input_failed) {
      const uint8_t* next = nullptr;
      size_t count = 0;
      input_failed = LzmaInputCallback(input, &next, &count) != 0;
      decoder.next_in = next;
      decoder.avail_in = count;
    }
    const bool finishing = input.consumed == input.packed_left || input_failed;
    // LZMA_FINISH tells liblzma that no more input will come, as when the packed data is the
    // 13-byte header alone.
    const lzma_ret ret = lzma_code(&decoder, finishing && decoder.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    if (decoder.avail_out == 0) {
      // Full: the rest of the stream (an end marker) is not needed.
      result = (ret == LZMA_OK || ret == LZMA_STREAM_END || ret == LZMA_BUF_ERROR) ? kCompressOk : kCompressLzmaFailure;
      break;
    }
    if (ret == LZMA_STREAM_END) break;  // ended short of the unpacked size
    if (ret != LZMA_OK) break;          // data error, or no progress possible
    // Input has run out with room left in the output, so the data is too short.
    if (decoder.avail_in == 0 && finishing) break;
  }
  // The loop leaves by break, not return, so that the decoder's memory is released here on each
  // way out.
  lzma_end(&decoder);
  return result;
}
