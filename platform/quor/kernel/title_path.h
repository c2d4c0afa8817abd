#pragma once
// The components of a title path after its device ("game:", a mounted root name), joined with '/'.

#include <string>
#include <string_view>

namespace quor::kernel {

// Appends the components of `rest` to `relative`; false for a component that would leave the
// folder (".."). Empty and "." components are skipped.
bool AppendTitleComponents(std::string_view rest, std::string* relative);

}  // namespace quor::kernel
