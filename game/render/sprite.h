#pragma once
// A textured, coloured screen-space quad: loading and fade bars, HUD pieces, front-end pictures. Its owner
// creates it, sets rectangle, texture coordinates and texture, and draws it during a frame. Also the vertex
// format that sprites and glyph quads share, and the texture-size queries they both use.

#include <cstdint>

#include "platform/sdk/gfx/gfx.h"

class Renderer;
struct TextureRecord;

// The pre-transformed vertex of sprites and glyphs (the renderer's vertex declaration 1), 32 bytes.
struct ScreenVertex {
  float x, y, z, w;
  uint32_t colour;  // ARGB
  float u, v;
  float mode;  // kUnitValue for sprites and button glyphs, kRestValue for text glyphs
};
static_assert(sizeof(ScreenVertex) == 32);

struct SpriteVertex {
  int32_t x, y;
  float u, v;
};

// Width and height of mip level 0 of a record's texture; 0 without a record or a texture.
struct Texture {
  static uint32_t GetWidth(const TextureRecord* record);
  static uint32_t GetHeight(const TextureRecord* record);
};

// A sampler as screen quads read it: the filter for minification and magnification, clamped addressing,
// base level only, no LOD bias.
void SetSamplerStates(GfxDevice* device, uint32_t sampler, uint32_t filter);
// Sampler 0 with linear filters.
void SetScreenSamplerStates(GfxDevice* device);

class Effect;
// Draws `vertices` once per pass of the effect's current technique (begun with flags 7), with the
// screen sampler states set in each pass.
void DrawScreenPasses(Effect* effect, GfxDevice* device, uint32_t primitive, uint32_t vertex_count,
                      const ScreenVertex* vertices);

class Sprite {
 public:
  Sprite();

  // Corners in triangle-strip order: (x, y), (x, y + h), (x + w, y), (x + w, y + h); sums wrap as 32-bit
  // values and a negative size mirrors the quad.
  void SetRect(int32_t x, int32_t y, int32_t w, int32_t h);
  void SetTexCoords(float u0, float v0, float u1, float v1);
  // Acquires the archive file's texture; a texture already held is not released first.
  void SetTexture(int32_t file_id, Renderer* renderer);
  // Tells the cache the sprite is done with its texture (not forced: the record stays cached).
  void ReleaseTexture();
  uint32_t GetTextureWidth() const { return Texture::GetWidth(texture); }
  uint32_t GetTextureHeight() const { return Texture::GetHeight(texture); }

  // One triangle strip through the screen effect, with the 2D states saved and restored around it. The
  // override, when given, replaces the sprite's texture for this draw.
  void Draw(Renderer* renderer, GfxTexture* override_texture);

  uint8_t screenTransform;  // 1: the renderer's screen matrix; 0: positions are final pixels
  uint32_t colour;          // ARGB of all four corners
  TextureRecord* texture;   // shared record of the texture cache, not owned
  SpriteVertex vertices[4];
  uint8_t depthTest;  // non-zero: depth-tested against the scene at `depth`
  float depth;
};
