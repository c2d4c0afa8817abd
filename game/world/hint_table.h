#pragma once
// The hint file: a u32 count, then one string-table message id per hint index.

#include <cstdint>

class MemoryStream;

// A new array of the message ids (the caller frees it with delete[]) and their count. False, with nothing
// made, after a data fault named after the stream's file (no count, or more ids than the file holds).
bool ReadHintTable(MemoryStream& stream, int32_t** hints, int32_t* count);
