#pragma once
// The one rule every resource cache asks first: which file to load when a file id is requested.

#include <cstdint>

#include "game/framework/guest_data.h"

enum class VariantName { kNone, kComposed, kTooLong };

// Whether `name` asks for a variant (it has the variant ending and not the marker) and, when it does,
// the variant's name in `out`: the whole name, then the suffix. A name too long to compose one is refused.
VariantName ComposeVariantName(const char* name, char (&out)[guest_data::kVariantNameCapacity + 1]);

// The variant's id when the file's name asks for one and the variant exists; otherwise `file_id` itself.
// A name too long to compose a variant from is logged and loads itself.
int32_t ResolveVariantFileId(int32_t file_id);
