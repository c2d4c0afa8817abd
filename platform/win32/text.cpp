/*
 * Converts between UTF-8 and wide strings that hold one code point per wchar_t, which relies on a
 * 32-bit wchar_t. Both decoders loop over DecodeOne and differ only on an invalid sequence: the
 * strict one gives up, the lossy one writes kReplacement and goes on.
 */
#include "platform/win32/win32.h"

namespace win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Surrogates are left out because they have no valid UTF-8 form.
bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Expects a scalar value. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one sequence at `i`; advances `i` past it (one byte for an invalid one).
std::optional<char32_t> DecodeOne(std::string_view bytes, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  // Moved before any check, so a failure still uses up one byte and the callers' loops end.
  ++i;
  if (lead < 0x80) return lead;
  int length;
  char32_t c;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    // `length` counts the bytes after the lead; `minimum` is the smallest code point that needs
    // this form.
    length = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  std::size_t j = i;
  for (int k = 0; k < length; ++k, ++j) {
    if (j >= bytes.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(bytes[j]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // C0 80 decodes to 0, below 0x80, and is refused as overlong.
  if (c < minimum || !IsScalarValue(c)) return std::nullopt;
  i = j;
  return c;
}

}  // namespace

std::optional<std::string> Utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    if (!IsScalarValue(c)) return std::nullopt;
    AppendUtf8(out, c);
  }
  return out;
}

std::optional<std::wstring> WideFromUtf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = DecodeOne(bytes, i);
    if (!c) return std::nullopt;
    out += static_cast<wchar_t>(*c);
  }
  return out;
}

std::wstring WideFromUtf8Lossy(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    // A cut-off E2 82 gives two replacements, one per byte.
    out += static_cast<wchar_t>(DecodeOne(bytes, i).value_or(kReplacement));
  }
  return out;
}

}  // namespace win32
