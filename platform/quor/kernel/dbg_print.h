#pragma once
// The kernel's debug print: game code writes its log lines through it (quor log, category "game").

void DbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
