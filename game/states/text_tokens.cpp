/*
 * Replaces short codes in parentheses within game text by single bytes or longer strings.
 * ExpandTextTokens walks the text twice with ExpandTextToken, first to measure and then to copy,
 * so the level in play must not change between the passes. Each replacement sits in one shared
 * buffer and lasts only until the next token is expanded.
 */
#include "game/states/text_tokens.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "game/data/string_table.h"
#include "game/framework/guest_data.h"
#include "game/states/level_state_base.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "game/states/gameplay_state.h"

namespace {

constexpr size_t kMaxTokenName = 5;
constexpr char kSkippedInName = 2;
constexpr int kLevelNameEntry = 10;
constexpr int kGuideEntry = 4;
// Indexed by the position in the name table. The guide entry, 4, is handled before the lookup, so
// its 0 is not used.
constexpr char kOneCharCodes[6] = {14, 15, 16, 17, 0, 1};
constexpr char kTwoCharCodes[10] = {26, 26, 22, 23, 24, 25, 26, 26, 26, 26};

char gTokenBuffer[guest_data::kTokenBufferBytes];

const char* LevelNameInPlay() {
  LevelStateBase* gameplay = GetGameplayState();
  World* world = gameplay != nullptr && gameplay->activeHolder != nullptr ? gameplay->activeHolder->world : nullptr;
  // An empty name still counts as a replacement, so without a level the token vanishes from the
  // text.
  if (world == nullptr || world->levelInfo == nullptr) return "";
  return GetString(static_cast<uint32_t>(world->levelInfo->NameTextId()));
}

int FindName(const char* name, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return -1;
}

// Two zero bytes on a character boundary end a UTF-16 text.
size_t WideTextBytes(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Starts behind the two-byte order mark and moves by whole characters. In the bytes 41 00 00 01
  // the two zeros belong to different characters and do not end the text.
  size_t length = 2;
  while (bytes[length] != 0 || bytes[length + 1] != 0) length += 2;
  return length;
}

}  // namespace

const char* ExpandTextToken(const char*& position) {
  if (position == nullptr || *position != '(') return nullptr;
  const char* close = std::strchr(position + 1, ')');
  if (close == nullptr) return nullptr;
  const auto enclosed = static_cast<size_t>(close - position - 1);
  // The limit applies before skipped bytes are dropped, which also guarantees that the name and
  // its terminator fit the array.
  if (enclosed > kMaxTokenName) return nullptr;
  char name[kMaxTokenName + 1];
  size_t length = 0;
  for (const char* c = position + 1; c < close; ++c)
    if (*c != kSkippedInName) name[length++] = *c;
  name[length] = '\0';
  // The single-byte cases below write only the first byte and rely on the second being zero
  // already.
  gTokenBuffer[0] = gTokenBuffer[1] = '\0';

  if (length == 1) {
    const int entry = FindName(name, guest_data::kOneCharTokenNames, 6);
    if (entry < 0) return nullptr;
    if (entry == kGuideEntry)
      std::snprintf(gTokenBuffer, sizeof gTokenBuffer, "%s", guest_data::kGuideTokenFormat);
    else
      gTokenBuffer[0] = kOneCharCodes[entry];
  } else if (length == 2) {
    const int entry = FindName(name, guest_data::kTwoCharTokenNames, 11);
    if (entry < 0) return nullptr;
    // The level name must be picked out first, since the code table has ten entries and this index
    // is 10.
    if (entry == kLevelNameEntry) {
      // A name longer than the buffer is cut at its end.
      std::snprintf(gTokenBuffer, sizeof gTokenBuffer, "%s", LevelNameInPlay());
    } else {
      gTokenBuffer[0] = kTwoCharCodes[entry];
    }
  } else {
    return nullptr;
  }
  // This stops on the closing parenthesis because the caller's loop steps past it. On failure the
  // position is unchanged, so the opening parenthesis is copied as an ordinary character.
  position = close;
  return gTokenBuffer;
}

char* ExpandTextTokens(const char* text, size_t* length_out) {
  if (text == nullptr) return nullptr;
  const bool wide = static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE;
  const char* end = text + (wide ? WideTextBytes(text) : std::strlen(text));
  size_t length = 0;
  for (const char* p = text; p < end; ++p) {
    const char* replacement = ExpandTextToken(p);
    length += replacement != nullptr ? std::strlen(replacement) : 1;
  }
  // The two extra bytes end either kind of text and are not counted in length_out. The caller owns
  // the array and must free it with delete[].
  char* expanded = new (std::nothrow) char[length + 2];
  if (expanded == nullptr) return nullptr;
  size_t at = 0;
  for (const char* p = text; p < end; ++p) {
    if (const char* replacement = ExpandTextToken(p)) {
      const size_t n = std::strlen(replacement);
      std::memcpy(expanded + at, replacement, n);
      at += n;
    } else {
      expanded[at++] = *p;
    }
  }
  expanded[at] = expanded[at + 1] = '\0';
  if (length_out != nullptr) *length_out = at;
  return expanded;
}
