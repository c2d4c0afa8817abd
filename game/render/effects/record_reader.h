#pragma once
// Little-endian fields of the effect and particle data files, read with their bounds checked: a field
// past the end, a bad short string or a count the file cannot hold is a data fault naming the file, and
// the reader returns false.

#include <cstdint>
#include <string>

class MemoryStream;

namespace record_reader {

// A one-byte length (at most 127) and that many bytes.
bool ReadName(MemoryStream& stream, std::string* out);
bool ReadWord(MemoryStream& stream, uint32_t* out);
// A signed 16.16 value.
bool ReadFixed(MemoryStream& stream, float* out);
// `count` records of at least `bytes` each must fit in what is left.
bool CheckCount(MemoryStream& stream, int64_t count, int64_t bytes, const char* what);

}  // namespace record_reader
