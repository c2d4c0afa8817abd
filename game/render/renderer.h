#pragma once
// The engine's single rendering object: the main and loader graphics devices, the frame's textures and
// on-chip surfaces, the renderer's effects and their handle table, the world, view and projection
// matrices, and the companion objects (particle engines, effect library, text renderer, screen sprites).

#include <cstdint>

#include "game/render/renderer_config.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class Effect;
class EffectLibrary;
class ParticleEngine;
class TextRenderer;
class Sprite;
class GfxEffectPool;
class GfxMesh;

inline constexpr uint32_t kRendererOk = 0;
inline constexpr uint32_t kRendererFail = 0x80004005;
inline constexpr int kEffectHandleCount = 72;
inline constexpr int kVertexDeclarationCount = 9;

// Pass kinds (Renderer::SetPass).
enum : uint32_t {
  kPassNone = 0,
  kPassShadowDepth1 = 1,
  kPassShadowSecond1 = 2,
  kPassShadowDepth2 = 3,
  kPassShadowSecond2 = 4,
  kPassDepthOnly = 5,
  kPassOpaque = 6,
  kPassBlended = 7,
  kPass2D = 8,
  kPassReflection = 9,
};

// Screen pixel rectangle as Sprite::SetRect takes it.
struct ScreenRect {
  int32_t x, y, width, height;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

class Renderer {
 public:
  Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer() = default;

  // kRendererOk, or kRendererFail with what was created so far left for ReleaseResources.
  uint32_t Init();
  // Releases what Init created; safe after a failed or partial Init.
  void ReleaseResources();
  void Destroy() { ReleaseResources(); }

  // The device loaders create their resources on. Taken by the thread that owns it, it first recycles the
  // loader's command buffer when half of it is used, so that a long load never finds the buffer full.
  GfxDevice* GetLoaderDevice();
  GfxCommandBuffer* GetLoaderBuffer() const { return loaderCommandBuffer; }
  // Ends the loader's command buffer and begins it again, empty (nothing ever runs what it recorded);
  // only from the thread that owns the loader device, and only while it is recording.
  void RecycleLoaderBuffer();

  // Effects and handles.
  int CreateEffects();
  uint32_t GetHandle(int index) const { return effectHandles[index]; }
  int32_t FindEffectIndex(const char* name);
  void QueryMeshNormalTangent(GfxMesh* mesh, uint8_t* has_normal, uint8_t* has_tangent);
  // The source cleaned and cloned into `declaration` on `device` (null: the main device), with normals and
  // tangent frames computed where the layout has them and the source had not; null when the clone fails.
  // The adjacency (three per face) is updated in place.
  GfxMesh* ConvertMesh(GfxMesh* source, uint32_t* adjacency, const GfxVertexElement* declaration,
                       uint8_t compute_normals, uint8_t compute_tangents, uint8_t unused, GfxDevice* device);

  // Device ownership between threads; only the low byte of `loader` counts.
  uint32_t AcquireDeviceForThread(uint32_t loader);
  uint32_t ReleaseDeviceFromThread(uint32_t loader);

  // Shader parameters and matrices.
  void SetWorldMatrix(const GfxMatrix* m);
  void UpdateViewProjection();
  void GetViewProjection(GfxMatrix* out) const;
  void SetMaterialParameters(uint32_t flags, uint8_t commit);
  void SetEffectVector(const float* v, float value);
  Renderer* SetMaterialBlendWeight(float weight);
  void SetObjectParameters(float a, float b, float c);
  void AddClipPlane(float height, int32_t mode);
  void SetClipPlanes();
  void ClearClipPlanes();
  void SetTextColour(uint32_t argb);
  void SetScreenAdjust(int32_t a, int32_t b, int32_t c);
  void ResetScreenAdjust();
  void ApplySharedTexture(int slot);
  uint32_t GetPassVariant(uint32_t flags) const;

  // Capture targets.
  uint8_t CreateCaptureTargets();
  uint32_t CreateCaptureTexture(GfxTexture** slot);
  uint32_t CreateCaptureDepthTexture(GfxTexture** slot);

  // Passes and scenes.
  void SetPass(uint32_t kind);
  bool IsPassKind1or3() const { return passKind == 1 || passKind == 3; }
  bool IsPassKind2or4() const { return passKind == 2 || passKind == 4; }
  void BeginScene(uint8_t tiled_scene);
  void EndScene(int32_t screen_pass);
  void FinishCapturePass();
  void BeginDepthCapturePass(uint32_t slot);
  void CaptureDepthToTexture(uint32_t slot);
  void ApplyScreenEffect(int32_t library_index);
  void ApplyMaterial(uint32_t flags);
  // Runs the effect library entry's full-screen steps over `source` into the bound target.
  static void DrawScreenPass(EffectLibrary* library, Renderer* renderer, uint32_t target_format,
                             int32_t library_index, GfxTexture* source);

  // Present and gamma.
  void Present();
  void SetGamma(float a, float b, float c);

  // View and projection.
  void SetViewMatrix(const GfxMatrix* m);
  void SetProjectionMatrix(const GfxMatrix* m);

  // Screen bars, fades and safe area, drawn through the bar and fade sprites.
  void DrawLoadingSprites();
  void DrawClosingBars(float fraction);
  void DrawFadeSprite(float level);
  void GetLoadingBarRects(ScreenRect rects[4]) const;
  void GetClosingBarRects(float fraction, ScreenRect rects[2]) const;
  static uint32_t FadeColour(uint32_t colour, float level);
  void GetSafeArea(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) const;
  void GetHudArea(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) const;

  // Text through the text renderer; without one nothing is drawn and every measure is 0.
  void DrawText(float x, float y, float scale_x, float scale_y, float line_spacing, const void* text, int32_t font,
                uint32_t colour, uint32_t second_colour, uint32_t flags);
  void DrawTextEx(float x, float y, const void* text, int32_t font, uint32_t colour);
  float MeasureText(float scale_x, float scale_y, const void* text, int32_t font);
  float MeasureTextHeight(const void* text, int32_t font, float scale_x, float scale_y);
  void SetTextOverrideColour(uint32_t argb);

  // Fields, in the order of the renderer's layout. The constructor clears every one, also those the
  // layout gives no starting value, so that teardown after a failed Init releases only what was made.
  uint8_t effectVectorSet;
  float materialBlendValue;
  float materialBlendWeight;
  GfxMatrix screenMatrix;
  uint32_t effectHandles[kEffectHandleCount];
  uint32_t passKind;
  EffectLibrary* effectLibrary;
  int32_t libraryScreenPassIndex;
  int32_t screenPassIndex;
  ParticleEngine* particleEngines[2];
  GfxTexture* presentTexture;
  GfxTexture* tilingTexture;
  GfxSurface* tileColourSurface;
  GfxSurface* tileDepthSurface;
  GfxSurface* frameSurface;
  float clearColour[4];
  GfxSurface* deviceDepthSurface;
  float clearDepth;
  uint8_t tiled;
  uint32_t initialised;
  GfxDevice* mainDevice;
  RendererConfigEntry config;
  GfxDevice* loaderDevice;
  GfxCommandBuffer* loaderCommandBuffer;
  Effect* mainEffect;
  Effect* screenEffect;
  Effect* auxiliaryEffects[2];
  Effect* materialEffects[2];
  Effect* currentEffect;
  // Index 0 is vertex declaration 1.
  GfxVertexDeclaration* vertexDeclarations[kVertexDeclarationCount];
  uint8_t flipY;
  uint32_t clipPlaneCount;
  uint32_t clipPlaneMask;
  TextRenderer* textRenderer;
  float depthCaptureParams[3];
  GfxTexture* captureTextures[2];
  uint32_t captureHandles[2];
  GfxTexture* captureDepthTexture;
  GfxSurface* captureColourSurface;
  int32_t captureLibraryIndices[2];
  GfxSurface* captureDepthSurface;
  GfxSurface* savedRenderTarget;
  GfxSurface* savedDepthSurface;
  uint32_t savedHiZEnable;
  uint32_t savedHiZWriteEnable;
  uint8_t materialFlagEnable;
  uint8_t materialOverride;
  uint32_t materialLightCount;
  GfxEffectPool* effectPool;
  GfxMatrix worldMatrix;
  GfxMatrix viewMatrix;
  GfxMatrix projectionMatrix;
  Sprite* barSprites[4];
  Sprite* fadeSprite;
  uint32_t maxPrimitiveCount;
  float appliedGamma[3];
  // Set by the world's frame: 1 while a frame with colour bands is drawn, and one word per scene light
  // (the level's effect index of that light).
  uint8_t bandSwitch;
  int32_t sceneLightWords[2];
  // Non-zero while something else owns the screen bars: a world frame then draws no letterbox.
  uint32_t barOverride;

 private:
  // The four bar sprites and the fade sprite with their texture and rectangles.
  void CreateScreenSprites();
  // Two particle engines over the particle definition file; the effect library from its list file.
  void CreateParticleEngines();
  void CreateEffectLibrary();
  // Slots 0 and 1 are the capture textures, 2 the depth texture.
  uint32_t CreateCaptureTarget(GfxTexture** slot, uint32_t format, int physical_slot);
  void ReleaseCaptureTexture(int physical_slot);
  // Physical blocks behind the capture textures, freed at release.
  void* capturePhysical[3];
};

// The engine's renderer; null before Engine::Init creates it.
Renderer* GetRenderer();
