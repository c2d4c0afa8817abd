#pragma once
// Walks a game text character by character, single-byte or UTF-16 (after an FF FE mark) alike.
// Loaded UTF-16 texts hold each zero high byte as 2, so they have no zero byte before their end.

#include <cstdint>

struct TextCursor {
  const uint8_t* text = nullptr;
  int position = 0;
  int width = 1;

  void Init(const void* text, bool force_wide);
  int GetChar() const;
  int Advance();
};

bool HasUtf16Bom(const void* text);
const uint8_t* SkipUtf16Bom(const void* text);
// The first character equal to `character`, or null when the text ends first.
const uint8_t* TextFindChar(const void* text, int character);
