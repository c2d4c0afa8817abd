// The drawing back end's readers of game data: effect shader text translated for each stage (the entry
// named in the text's first line), and the bytes decoded as block-compressed texels of every kind.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfx/gl/texture_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The entry is the name in the first line (a comment, so the text still reads).
  std::string entry;
  for (size_t i = 0; i < text.size() && text[i] != '\n' && entry.size() < 32; ++i)
    if (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_') entry += text[i];
  std::string error;
  for (gfx::gl::ShaderStage stage : {gfx::gl::ShaderStage::kVertex, gfx::gl::ShaderStage::kPixel})
    gfx::gl::CompileShader(text, entry.empty() ? "main" : entry, stage, &error);
  if (size >= 2) {
    // The first two bytes choose the level's size; the pitch may claim more than the bytes hold.
    const uint32_t width = 1u + data[0] % 64, height = 1u + data[1] % 64;
    std::vector<uint8_t> rgba;
    for (gfx::gl::TexelKind kind : {gfx::gl::TexelKind::kBlock1, gfx::gl::TexelKind::kBlock3,
                                    gfx::gl::TexelKind::kBlock5}) {
      const uint32_t pitch = (width + 3) / 4 * (kind == gfx::gl::TexelKind::kBlock1 ? 8 : 16);
      gfx::gl::DecodeBlocks(kind, data + 2, size - 2, pitch, width, height, &rgba);
    }
  }
  return 0;
}
