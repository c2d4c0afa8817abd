#pragma once
// The kernel's debug print: game code writes its log lines through it (quor log, category "game").

#include <cstdarg>

void DbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same over an argument list, for the game's own printf-like log functions.
void VDbgPrint(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// A line about a failure that ends the title, at the error level.
void DbgPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
