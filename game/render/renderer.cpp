/*
 * Brings the renderer up and takes it down. The constructor puts the members into a state that can
 * be torn down; Init then builds in order of need: configuration, main device, surfaces, effects,
 * particle engines, effect library, capture targets and, near the end, the sprites placed from the
 * configuration. Init can stop halfway with kRendererFail and cleans nothing up itself, leaving
 * that to ReleaseResources. Missing files for the particles, the effect list or the bars are
 * logged and do not stop it.
 */
#include "game/render/renderer.h"

#include <cstring>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/device_helpers.h"
#include "game/render/effect.h"
#include "game/render/effects/effect_library.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer_kernel.h"
#include "game/data/fixed_point.h"
#include "game/framework/game_operator_new.h"
#include "game/render/sprite.h"
#include "game/render/text_renderer.h"

namespace {

constexpr uint32_t kBackBufferWidth = 1280;
constexpr uint32_t kBackBufferHeight = 720;
constexpr uint32_t kFrameFormat = 0x18280186;
constexpr uint32_t kPresentFormat = 0x28280106;
constexpr uint32_t kTilingFormat = 0x28280186;
constexpr uint32_t kDepthFormat = 0x1A220197;
constexpr uint32_t kCaptureColourFormat = 0x2D20AB8D;
constexpr uint32_t kLoaderBufferBytes = 0x20000;
constexpr uint32_t kSecondaryRingBytes = 0x300000;

// Works by whole-number division, so `multiple` need not be a power of two but must not be 0: for
// 700 and 40, 739 / 40 is 18, and 18 times 40 is 720. A value of 0 stays 0.
uint32_t RoundUp(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// Width and height of the largest screen tile, rounded to what the on-chip surfaces need.
void GetMaxTileExtent(const guest_data::ScreenTilingTable& table, uint32_t* width, uint32_t* height) {
  // Width and height are maximised separately and may come from different tiles. A width of 700
  // becomes 720 and then 736: the second rounding has the last word, so the result is a multiple
  // of 32 but not always of 40.
  uint32_t w = 0;
  uint32_t h = 0;
  // At most the first four rectangles are read, however many the table claims.
  const uint32_t count = table.count < 4 ? table.count : 4;
  for (uint32_t i = 0; i < count; ++i) {
    const guest_data::ScreenTileRect& r = table.rects[i];
    if (r.right - r.left > w) w = r.right - r.left;
    if (r.bottom - r.top > h) h = r.bottom - r.top;
  }
  *width = RoundUp(RoundUp(w, 40), 32);
  *height = RoundUp(RoundUp(h, 8), 32);
}

// The configuration entry for the video mode, from the file when it can be read.
void ChooseConfig(RendererConfigEntry* config, const RendererVideoMode& mode) {
  const char* name = guest_data::kRendererConfigFileName;
  const int id = GetArchiveManager() != nullptr ? GetArchiveManager()->FindFile(name) : -1;
  if (id < 0) {
    *config = DefaultRendererConfigEntry();
    // The default entry is stored before the fault is reported, so the caller has a usable
    // configuration if this call returns.
    QuitOnDataFault(name, "the renderer configuration file is missing");
    return;
  }
  MemoryStream stream = MemoryStream::OpenArchiveFile(id);
  // A negative size turned into size_t would become a huge length, so it is passed as 0.
  const RendererConfigResult result =
      ChooseRendererConfig(stream.buffer(), static_cast<size_t>(stream.size() > 0 ? stream.size() : 0), mode, config);
  // The two file faults are tested first; an intact file that simply has no entry for the mode is
  // only logged, since the built-in entry serves.
  if (result.truncatedHeader) {
    QuitOnDataFault(name, "%d bytes: shorter than its entry count", stream.size());
  } else if (result.missingEntries != 0) {
    QuitOnDataFault(name, "the entry count exceeds the file by %u entries", result.missingEntries);
  } else if (result.choice == RendererConfigChoice::kDefault) {
    RendererLog("renderer: no configuration entry for %ux%u; using the built-in 1280x720 entry", mode.width,
                mode.height);
  }
}

// Screen matrix of a widescreen entry: transpose(T1 x S x T2).
void BuildScreenMatrix(GfxMatrix* out, const RendererConfigEntry& config) {
  using namespace guest_data;
  GfxUtil_MatrixIdentity(out);
  // Other entries keep the identity written above, so the matrix can be applied without asking for
  // the mode.
  if (config.widescreen == 0) return;
  GfxMatrix t1, s, t2;
  GfxUtil_MatrixTranslation(&t1, kScreenMatrixTranslate1X, kScreenMatrixTranslate1Y, kZero);
  const float sy = kScreenMatrixScale * kScreenMatrixAspectFactor * config.aspect;
  GfxUtil_MatrixScaling(&s, kScreenMatrixScale, sy, kOne);
  GfxUtil_MatrixTranslation(&t2, kScreenMatrixTranslate2X, kScreenMatrixTranslate2Y, kZero);
  GfxUtil_MatrixMultiply(out, &t1, &s);
  GfxUtil_MatrixMultiply(out, out, &t2);
  GfxUtil_MatrixTranspose(out, out);
}

}  // namespace

Renderer::Renderer() {
  // Everything is cleared first, including what the renderer's layout leaves unset at construction, so
  // that a teardown after an early failure releases only what was created.
  effectVectorSet = 0;
  materialBlendValue = guest_data::kZero;
  materialBlendWeight = guest_data::kOne;
  GfxUtil_MatrixIdentity(&screenMatrix);
  std::memset(effectHandles, 0, sizeof effectHandles);
  passKind = kPassNone;
  effectLibrary = nullptr;
  // Indices start at -1 for none, since 0 could name a real entry.
  libraryScreenPassIndex = -1;
  screenPassIndex = -1;
  particleEngines[0] = particleEngines[1] = nullptr;
  presentTexture = nullptr;
  tilingTexture = nullptr;
  tileColourSurface = nullptr;
  tileDepthSurface = nullptr;
  frameSurface = nullptr;
  for (float& c : clearColour) c = guest_data::kZero;
  deviceDepthSurface = nullptr;
  clearDepth = guest_data::kZero;
  tiled = 0;
  initialised = 0;
  mainDevice = nullptr;
  config = DefaultRendererConfigEntry();
  loaderDevice = nullptr;
  loaderCommandBuffer = nullptr;
  mainEffect = nullptr;
  screenEffect = nullptr;
  auxiliaryEffects[0] = auxiliaryEffects[1] = nullptr;
  materialEffects[0] = materialEffects[1] = nullptr;
  currentEffect = nullptr;
  for (GfxVertexDeclaration*& d : vertexDeclarations) d = nullptr;
  flipY = 0;
  clipPlaneCount = 0;
  clipPlaneMask = 0;
  textRenderer = nullptr;
  for (int i = 0; i < 3; ++i) depthCaptureParams[i] = guest_data::kDepthCaptureParams[i];
  captureTextures[0] = captureTextures[1] = nullptr;
  captureHandles[0] = captureHandles[1] = 0;
  captureDepthTexture = nullptr;
  captureColourSurface = nullptr;
  captureLibraryIndices[0] = captureLibraryIndices[1] = -1;
  captureDepthSurface = nullptr;
  savedRenderTarget = nullptr;
  savedDepthSurface = nullptr;
  savedHiZEnable = 0;
  savedHiZWriteEnable = 0;
  materialFlagEnable = 1;
  materialOverride = 0;
  materialLightCount = 0;
  effectPool = nullptr;
  GfxUtil_MatrixIdentity(&worldMatrix);
  GfxUtil_MatrixIdentity(&viewMatrix);
  GfxUtil_MatrixIdentity(&projectionMatrix);
  for (Sprite*& s : barSprites) s = nullptr;
  fadeSprite = nullptr;
  maxPrimitiveCount = 0;
  for (float& g : appliedGamma) g = guest_data::kInitialAppliedGamma;
  bandSwitch = 0;
  sceneLightWords[0] = sceneLightWords[1] = 0;
  barOverride = 0;
  for (void*& p : capturePhysical) p = nullptr;
}

uint32_t Renderer::Init() {
  // Set before anything can fail, so it means that Init was begun, not that it succeeded;
  // ReleaseResources sets it back to 0.
  initialised = 1;

  const RendererVideoMode mode = ReadVideoMode();
  ChooseConfig(&config, mode);
  BuildScreenMatrix(&screenMatrix, config);

  GfxPresentParameters parameters;
  std::memset(&parameters, 0, sizeof parameters);
  parameters.back_buffer_width = kBackBufferWidth;
  parameters.back_buffer_height = kBackBufferHeight;
  parameters.back_buffer_format = kFrameFormat;
  parameters.multisample_type = 0;
  // The device makes its own depth surface because of this; Init fetches it further down as
  // deviceDepthSurface.
  parameters.enable_auto_depth_stencil = 1;
  parameters.auto_depth_stencil_format = kDepthFormat;
  // The device flag follows the display mode, not the chosen entry.
  parameters.flags = mode.widescreen == 0 ? 1 : 0;
  parameters.presentation_interval = 1;
  parameters.presentation_options[0] = 1;
  parameters.presentation_options[1] = 1;
  if (Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 1, &parameters, &mainDevice) < 0) {
    // Nulled so that ReleaseResources does not release a device that was never made.
    mainDevice = nullptr;
    RendererLog("renderer: the main graphics device could not be created");
    return kRendererFail;
  }

  GfxRingBufferParameters ring;
  std::memset(&ring, 0, sizeof ring);
  ring.secondary_ring_size = kSecondaryRingBytes;
  Gfx_SetRingBufferParameters(mainDevice, &ring);

  GfxCaps caps;
  std::memset(&caps, 0, sizeof caps);
  if (Gfx_GetAdapterDeviceCaps(0, kGfxDeviceDisplay, &caps) < 0) {
    RendererLog("renderer: the device capabilities could not be read");
    return kRendererFail;
  }
  maxPrimitiveCount = caps.max_primitive_count;

  presentTexture = Gfx_CreateTexture(kBackBufferWidth, kBackBufferHeight, 1, 1, 0, kPresentFormat, 0, 3);
  tilingTexture = Gfx_CreateTexture(kBackBufferWidth, kBackBufferHeight, 1, 1, 0, kTilingFormat, 0, 3);

  uint32_t tile_width = 0;
  uint32_t tile_height = 0;
  GetMaxTileExtent(guest_data::kScreenTiling, &tile_width, &tile_height);
  const GfxSurfaceParameters at_zero{0, 0, 0};
  tileColourSurface = Gfx_CreateEdramSurface(tile_width, tile_height, kFrameFormat, 2, &at_zero);
  // The depth tile follows the colour tile on chip.
  const int32_t colour_tiles =
      tileColourSurface != nullptr ? static_cast<int32_t>(tileColourSurface->edram_size) / 5120 : 0;
  // The offset is counted in tiles of 5120 bytes: a colour surface of 5,120,000 bytes puts the
  // depth surface at tile 1000. Starting both at 0 would let colour and depth overwrite each
  // other.
  const GfxSurfaceParameters after_colour{static_cast<uint32_t>(colour_tiles), 0, 0};
  tileDepthSurface = Gfx_CreateEdramSurface(tile_width, tile_height, kDepthFormat, 2, &after_colour);

  // These start at offset 0 like the colour tile: they are used at other times.
  captureColourSurface = Gfx_CreateEdramSurface(512, 512, kCaptureColourFormat, 0, &at_zero);
  frameSurface = Gfx_CreateEdramSurface(kBackBufferWidth, kBackBufferHeight, kFrameFormat, 0, &at_zero);

  Gfx_SetRenderTarget(mainDevice, 0, frameSurface);
  deviceDepthSurface = Gfx_GetDepthStencilSurface(mainDevice);
  Gfx_SetBackendControlMode(mainDevice, 2);
  Gfx_SetZFunc(mainDevice, 6);

  // The depth range runs from one to zero, so near is large and far is small. That is why
  // clearDepth is zero, the farthest value; the range, the clear value and the depth comparison
  // set above have to be changed together.
  const GfxViewport viewport{0, 0, kBackBufferWidth, kBackBufferHeight, guest_data::kOne, guest_data::kZero};
  Gfx_SetViewport(mainDevice, &viewport);
  clearDepth = guest_data::kZero;

  // Zero is success here but failure for CreateEffects below, so the two tests read opposite ways.
  if (CreateEffectPool(&effectPool) != 0) {
    effectPool = nullptr;
    RendererLog("renderer: the effect pool could not be created");
    return kRendererFail;
  }
  if (CreateEffects() == 0) {
    RendererLog("renderer: a vertex declaration could not be built");
    return kRendererFail;
  }
  ResetScreenAdjust();

  CreateParticleEngines();
  CreateEffectLibrary();
  // Looked up by name, so it has to follow the loading of the effect library.
  libraryScreenPassIndex = FindEffectIndex(guest_data::kDefaultScreenPassName);

  if (CreateCaptureTargets() == 0) {
    RendererLog("renderer: the capture targets could not be created");
    return kRendererFail;
  }
  Gfx_SetZEnable(mainDevice, 1);

  textRenderer = GameNew<TextRenderer>();

  // The loader device's result is not looked at; loaders check the device they are given.
  if (Gfx_CreateDevice(0, kGfxDeviceCommandBuffer, nullptr, 0, nullptr, &loaderDevice) < 0) loaderDevice = nullptr;
  loaderCommandBuffer = Gfx_CreateCommandBuffer(kLoaderBufferBytes, 0);
  // Recording starts only if both the device and the buffer exist; lacking either does not fail
  // Init.
  if (loaderDevice != nullptr && loaderCommandBuffer != nullptr)
    Gfx_BeginCommandBuffer(loaderDevice, loaderCommandBuffer, 0, 0, 0, nullptr, 0);

  CreateScreenSprites();

  SetGamma(config.gammaParams[0], config.gammaParams[1], config.gammaParams[2]);
  return kRendererOk;
}

void Renderer::CreateParticleEngines() {
  const char* name = guest_data::kParticleDefinitionFileName;
  const int id = GetArchiveManager() != nullptr ? GetArchiveManager()->FindFile(name) : -1;
  if (id < 0) RendererLog("renderer: the particle definition file \"%s\" is not in the game files", name);
  // Both engines read the same file; without it they hold no kinds and draw nothing.
  for (ParticleEngine*& engine : particleEngines) {
    engine = GameNew<ParticleEngine>();
    if (engine != nullptr) engine->Load(id, this);
  }
}

// The library object is kept when its list is missing or loads badly, and Init goes on either way;
// only a failed allocation leaves the pointer null.
void Renderer::CreateEffectLibrary() {
  effectLibrary = GameNew<EffectLibrary>();
  if (effectLibrary == nullptr) return;
  const char* name = guest_data::kEffectListFileName;
  const int id = GetArchiveManager() != nullptr ? GetArchiveManager()->FindFile(name) : -1;
  if (id < 0) {
    RendererLog("renderer: the effect list file \"%s\" is not in the game files", name);
    return;
  }
  MemoryStream stream = MemoryStream::OpenArchiveFile(id);
  if (effectLibrary->Load(stream, this) == 0) RendererLog("renderer: the effect library did not load completely");
}

void Renderer::CreateScreenSprites() {
  using namespace guest_data;
  const char* name = kBarTextureFileName;
  const int bar_texture = GetArchiveManager() != nullptr ? GetArchiveManager()->FindFile(name) : -1;
  // Bars without their texture are drawn untextured in their colour.
  if (bar_texture < 0) RendererLog("renderer: the bar texture \"%s\" is not in the game files", name);
  auto make = [&](uint8_t screen_transform) {
    Sprite* sprite = GameNew<Sprite>();
    if (sprite == nullptr) return sprite;
    sprite->SetTexCoords(kZero, kZero, kOne, kOne);
    sprite->SetTexture(bar_texture, this);
    sprite->screenTransform = screen_transform;
    return sprite;
  };
  // Bars use raw screen coordinates; the fade follows the screen matrix.
  for (Sprite*& bar : barSprites) bar = make(0);
  fadeSprite = make(1);

  const auto place = [](Sprite* sprite, float x, float y, float w, float h) {
    if (sprite != nullptr) sprite->SetRect(SaturateToInt32(x), SaturateToInt32(y), SaturateToInt32(w), SaturateToInt32(h));
  };
  // A fraction of 1 gives bars of height 0, and smaller values give taller ones. Both bars have
  // the same height, and the lower one ends at the bottom edge of the screen.
  const float h = kScreenHeight * (kBarScale * (kOne - config.verticalFraction));
  place(barSprites[0], 0, 0, 1280, h);
  place(barSprites[1], 0, kScreenHeight - h, 1280, h);
  // The side bars run the full height, so they overlap the upper and lower bars in the corners.
  const float w = kScreenWidth * (kBarScale * (kOne - config.horizontalFraction));
  place(barSprites[2], 0, 0, w, 720);
  place(barSprites[3], kScreenWidth - w, 0, w, 720);
  // Reaches from -100 to 1380 across and from -100 to 820 down, 100 units beyond 1280x720 on each
  // side, which leaves room for the screen matrix to shift or shrink it without baring an edge.
  place(fadeSprite, -100, -100, 1480, 920);
}

// Users are released before what they use: sprites, text, the effect library and the particle
// engines first, then the effects and their pool, then declarations, surfaces and textures, and
// the devices near the end. Keep that order when adding a member.
void Renderer::ReleaseResources() {
  for (Sprite*& bar : barSprites) {
    if (bar == nullptr) continue;
    bar->ReleaseTexture();
    GameDelete(bar);
    bar = nullptr;
  }
  if (fadeSprite != nullptr) {
    fadeSprite->ReleaseTexture();
    GameDelete(fadeSprite);
    fadeSprite = nullptr;
  }
  GameDelete(textRenderer);
  textRenderer = nullptr;
  if (effectLibrary != nullptr) {
    effectLibrary->Destroy();
    GameDelete(effectLibrary);
    effectLibrary = nullptr;
  }
  for (ParticleEngine*& engine : particleEngines) {
    if (engine == nullptr) continue;
    engine->Destroy(this);
    GameDelete(engine);
    engine = nullptr;
  }

  ReleaseEffect(screenEffect);
  ReleaseEffect(auxiliaryEffects[0]);
  ReleaseEffect(materialEffects[0]);
  ReleaseEffect(materialEffects[1]);
  ReleaseEffect(auxiliaryEffects[1]);
  ReleaseEffect(mainEffect);
  // Only cleared: no reference is given back for it here, unlike the effects above, and it must
  // not go on pointing at one of them.
  currentEffect = nullptr;
  if (effectPool != nullptr) {
    effectPool->Release();
    effectPool = nullptr;
  }
  // Unbound while the device is still alive, so that the device no longer refers to a texture
  // about to be released.
  if (mainDevice != nullptr) Gfx_SetTexture(mainDevice, 0, nullptr, 0x80000000u);

  ReleaseResource(vertexDeclarations[1]);
  ReleaseResource(vertexDeclarations[3]);
  ReleaseResource(vertexDeclarations[0]);
  ReleaseResource(vertexDeclarations[2]);
  // References a scene or capture left unfinished still holds.
  ReleaseResource(savedRenderTarget);
  ReleaseResource(savedDepthSurface);
  ReleaseResource(captureDepthSurface);
  ReleaseCaptureTexture(0);
  ReleaseCaptureTexture(1);
  ReleaseCaptureTexture(2);
  // Declarations 0 to 3 were released above; the loop takes the rest.
  for (int i = 4; i < kVertexDeclarationCount; ++i) ReleaseResource(vertexDeclarations[i]);
  ReleaseResource(deviceDepthSurface);
  ReleaseResource(tileColourSurface);
  ReleaseResource(tileDepthSurface);
  ReleaseResource(frameSurface);
  ReleaseResource(captureColourSurface);
  // The textures the frame is shown from and the loader's buffer are released as well, so that a
  // relaunch or a second renderer does not leak them.
  ReleaseResource(presentTexture);
  ReleaseResource(tilingTexture);

  // The loader device goes before the command buffer it was recording into.
  if (loaderDevice != nullptr) {
    Gfx_Device_Release(loaderDevice);
    loaderDevice = nullptr;
  }
  if (loaderCommandBuffer != nullptr) {
    Gfx_DestroyCommandBuffer(loaderCommandBuffer);
    loaderCommandBuffer = nullptr;
  }
  // Released after the other graphics objects, so the device is still there while they are given
  // back.
  if (mainDevice != nullptr) {
    Gfx_Device_Release(mainDevice);
    mainDevice = nullptr;
  }
  initialised = 0;
}

// Null until the engine exists, so early callers must test the result.
Renderer* GetRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}
