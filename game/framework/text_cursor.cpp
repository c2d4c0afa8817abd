/*
 * Reads characters from a text whose units are one or two bytes wide, the width being chosen once
 * from the leading mark. Positions count bytes, not characters, and nothing here checks for the
 * end while advancing: the caller stops at the terminator.
 */
#include "game/framework/text_cursor.h"

namespace {

// Low byte first. A high byte of 2 counts as 0, so 41 02 gives 0x41, while 42 30 gives 0x3042.
int WideAt(const uint8_t* p) {
  const int high = p[1] == 2 ? 0 : p[1];
  return p[0] + 256 * high;
}

}  // namespace

void TextCursor::Init(const void* source, bool force_wide) {
  text = static_cast<const uint8_t*>(source);
  position = 0;
  width = 1;
  if (HasUtf16Bom(text)) {
    position = 2;
    width = 2;
  }
  // Without a mark, a forced wide text starts at byte 0, since there is nothing to skip.
  if (force_wide) width = 2;
}

int TextCursor::GetChar() const {
  if (text == nullptr) return 0;
  const uint8_t* p = text + position;
  if (width == 1) return p[0];
  if (width == 2) return WideAt(p);
  return 0;
}

int TextCursor::Advance() {
  position += width;
  return position;
}

bool HasUtf16Bom(const void* source) {
  const auto* text = static_cast<const uint8_t*>(source);
  // The second byte is read only when the first is not the end.
  return text != nullptr && text[0] == 0xFF && text[1] == 0xFE;
}

const uint8_t* SkipUtf16Bom(const void* source) {
  const auto* text = static_cast<const uint8_t*>(source);
  return HasUtf16Bom(text) ? text + 2 : text;
}

const uint8_t* TextFindChar(const void* source, int character) {
  const auto* text = static_cast<const uint8_t*>(source);
  if (text == nullptr) return nullptr;
  if (HasUtf16Bom(text)) {
    for (const uint8_t* p = text + 2;; p += 2) {
      if (p[0] == 0 && p[1] == 0) return nullptr;
      // Only the terminator is 0: a U+0200 unit (00 02) reads as 0 but is a character.
      if (character != 0 && WideAt(p) == character) return p;
    }
  }
  // Bytes compare as 0 to 255, so a negative or larger character is not found here, nor is 0,
  // which ends the loop.
  for (const uint8_t* p = text; *p != 0; ++p) {
    if (*p == character) return p;
  }
  return nullptr;
}
