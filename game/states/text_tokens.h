#pragma once
// Every text shown to the player passes through the token expansion: a short name in brackets, such as
// a button's, becomes a one-character code of the font, or the name of the level in play.

#include <cstddef>

// When the text at `position` starts a known token: the position moves to the token's ")" and the
// replacement comes back in a buffer shared by every expansion (valid until the next token). Otherwise
// null, and the position is unchanged.
const char* ExpandTextToken(const char*& position);

// A copy of the text with every known token replaced, ended by two zero bytes; the caller frees it with
// delete[]. A UTF-16 text (it begins FF FE; the string table keeps its zero high bytes as 2) runs to its
// two zero bytes on a character boundary, past a character whose low byte is 0. `length`, when given,
// receives the bytes before the two zeros. Null for a null text or when out of memory.
char* ExpandTextTokens(const char* text, size_t* length = nullptr);
