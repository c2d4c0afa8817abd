#pragma once
// The compression kinds of the game's data: 0 stored, 1 LZMA, 2 zlib. A thin layer that selects,
// frames and checks; the decoders are zlib and liblzma's raw LZMA1 decoder.

#include <cstdint>

class Stream;

enum : int { kCompressionStored = 0, kCompressionLzma = 1, kCompressionZlib = 2 };

// Result codes.
enum : int {
  kCompressOk = 0,
  kCompressUnsupported = 1,
  kCompressDestinationTooSmall = 2,
  kCompressLzmaFailure = 3,
  kCompressZlibFailure = 4,
};

// LZMA header as stored: 5 property bytes, then an 8-byte unpacked size (low 32 bits used).
inline constexpr int kLzmaPropertiesSize = 5;
inline constexpr int kLzmaHeaderSize = 13;
inline constexpr int kLzmaInputBlockSize = 4096;

int CompressBuffer(int kind, const void* source, uint32_t source_length, void* destination,
                   uint32_t* destination_length);
int DecompressBuffer(int kind, const void* source, uint32_t source_length, void* destination,
                     uint32_t* destination_length);
uint32_t GetCompressBound(int kind, uint32_t n);
// Kind 0: `size`; kind 1: the unpacked size from the LZMA header at the stream's start (position kept).
uint32_t GetPackedUnpackedSize(int kind, Stream& stream, uint32_t size);
// `packed_size` includes the LZMA header.
int DecompressFromStream(int kind, Stream& stream, uint32_t packed_size, void* destination,
                         uint32_t* destination_size);
// Decodes from the stream's position into exactly *destination_size bytes: a stream that ends, or is
// exhausted, before the destination is full is a failure (3), as is any decoder error.
int LzmaDecodeFromStream(Stream& stream, uint32_t packed_size, void* destination, uint32_t* destination_size);
