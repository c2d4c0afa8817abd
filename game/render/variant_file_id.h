#pragma once
// The one rule every resource cache asks first: which file to load when a file id is requested.

#include <cstdint>

// The variant's id when the file's name has the variant ending (and not the marker) and the variant exists;
// otherwise `file_id` itself. A name too long to compose a variant from is logged and loads itself.
int32_t ResolveVariantFileId(int32_t file_id);
