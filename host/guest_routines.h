#pragma once
// Host routines for guest instructions too long to expand inline in translated code.

#include <cstdint>

#include "platform/quor/ppc/ppc_context.h"

namespace host {

// Makes MXCSR's flush-to-zero and denormals-are-zero bits follow `flush`, updating `*copy`
// (the context's copy of MXCSR); MXCSR is reloaded only when the mode changes.
void SetFlushDenormals(uint32_t* copy, bool flush);

// The guest's pack-to-colour instruction: the four elements of `src` (each 3.0 + k * 2^-22)
// become one A8R8G8B8 word in guest element 0 of `dst`. True when any element saturated.
bool PackFloatsToBytes(quor::ppc::PPCVector* dst, const quor::ppc::PPCVector* src);

// `est` with each element whose `src` element is a denormal replaced by its log2 estimate.
quor::ppc::PPCVector VectorEstimateHelper(const quor::ppc::PPCVector* src, const quor::ppc::PPCVector* est);

}  // namespace host
