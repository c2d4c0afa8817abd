#pragma once
// Finding a named section of a loaded host module.

#include <cstddef>
#include <span>
#include <string_view>

namespace quor::platform {

// The bytes, as loaded, of the section `name` of the module containing `module_base`; empty
// when the module has no such loaded section.
std::span<const std::byte> FindImageSection(const void* module_base, std::string_view name);

}  // namespace quor::platform
