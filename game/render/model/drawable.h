#pragma once
// The base of everything the scene draws: placement and the world matrix built from it, colour controls,
// render flags, the object's lights and clip planes, and the virtual operations through which the scene
// sorts, files and draws it.

#include <cstdint>

#include "game/render/light_set.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class Light;
class Renderer;
struct TextureSubstitutionList;

// Render flag bits.
inline constexpr uint32_t kDrawableLightCountMask = 0x7;
inline constexpr uint32_t kDrawableDefaultFlags = 0x270;
inline constexpr uint32_t kDrawableTranslucent = 0x100;
inline constexpr uint32_t kDrawableDepthBias = 0x400;
inline constexpr int32_t kDrawableClipPairCapacity = 2;

class Drawable {
 public:
  Drawable();
  Drawable(const Drawable&) = delete;
  Drawable& operator=(const Drawable&) = delete;

  // Virtual operations in table order; the fourth and thirteenth are open slots.
  virtual ~Drawable();
  virtual void Draw(Renderer* renderer);
  virtual bool CanBatch();
  virtual void OpenSlot4();
  virtual bool IsInListB();
  virtual bool IsInListA();
  virtual bool SetModel(int32_t file_id, Renderer* renderer);
  virtual void GetCentre(GfxVector3* out);
  virtual void GetSortPosition(GfxVector3* out);
  virtual void UpdateSortPosition(const GfxMatrix* view_projection);
  virtual void ReceiveRegionList(int32_t count, Light* const* list, int32_t index);
  virtual void Advance(float dt);
  virtual void OpenSlot13();
  virtual void UpdateMatrix();
  virtual void OnMatrixUpdated();
  virtual void SetLocation(GfxVector3 location);
  virtual GfxVector3 GetLocation();

  void SetTint(GfxVector4 colour) { tint = colour; }
  void SetColourScale(float value) { colourScale = value; }
  void SetDrawParam(const TextureSubstitutionList* value) { drawParam = value; }
  // One clip-plane pair; false (and logged) once both pairs are taken.
  bool AddParamPair(int32_t kind, float height);
  // Commits targetOpacity; the scene calls it once per collection.
  void UpdateOpacity();
  void BeginDraw(Renderer* renderer);
  void EndDraw(Renderer* renderer);

  // Game code writes visible, targetOpacity and the placement directly; changing the placement clears
  // matrixValid.
  uint32_t renderFlags;
  uint8_t visible;
  uint8_t enabled;
  uint8_t matrixValid;
  GfxVector3 position;
  GfxVector3 rotation;  // pitch about x, yaw about y, roll about z
  GfxVector3 scale;
  float colourScale;
  GfxVector4 tint;
  float opacity;
  float targetOpacity;
  GfxMatrix world;
  LightSet lights;
  int32_t region;
  GfxVector3 sortPosition;
  int32_t clipPlaneCount;
  int32_t clipPlaneKinds[kDrawableClipPairCapacity];
  float clipPlaneHeights[kDrawableClipPairCapacity];
  // Handed to the frame drawing as its texture substitutions.
  const TextureSubstitutionList* drawParam;
};
