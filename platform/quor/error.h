#pragma once
// quor's error value and the value-or-error result its operations return.

#include <expected>
#include <string>
#include <utility>

namespace quor {

struct Error {
  std::string message;
  int code = 1;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> MakeError(std::string message, int code = 1) {
  return std::unexpected<Error>(Error{std::move(message), code});
}

}  // namespace quor
