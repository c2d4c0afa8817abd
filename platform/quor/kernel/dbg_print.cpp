/*
 * Formats the game's printf-style lines and writes them to the log, with both levels sharing
 * WriteGameLine.
 */
#include "platform/quor/kernel/dbg_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/quor/log.h"

namespace {

void WriteGameLine(int level, const char* format, va_list args) {
  if (format == nullptr) return;
  // Measuring the length uses up an argument list, so it works on a copy and leaves args for the
  // real formatting.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    // One extra byte holds vsnprintf's terminator and is cut off again afterwards.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
  }
  // Game lines often end in a newline of their own; the log adds one.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Passed as an argument, so braces in the game's text are not read as format fields.
  quor::log::Write("game", level, "{}", text);
}

}  // namespace

void VDbgPrint(const char* format, va_list args) { WriteGameLine(quor::log::kInfo, format, args); }

void DbgPrintError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteGameLine(quor::log::kError, format, args);
  va_end(args);
}

void DbgPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VDbgPrint(format, args);
  va_end(args);
}
