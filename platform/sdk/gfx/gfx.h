#pragma once
// The console graphics runtime as the game calls it: devices, resources with reference counts, textures and
// on-chip surfaces with memory, render/sampler state with getters, vertex declarations, draws, resolves and
// presents. Clears and resolves move real bytes and every draw is logged per frame (see gfx_control.h); a
// display device with drawing on (gfx_output.h) also carries its frames out on OpenGL and shows them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Status words.
inline constexpr int32_t kGfxOk = 0;
inline constexpr int32_t kGfxFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kGfxOutOfMemory = static_cast<int32_t>(0x8007000Eu);

// Device types.
inline constexpr uint32_t kGfxDeviceDisplay = 1;
inline constexpr uint32_t kGfxDeviceCommandBuffer = 2;

// Primitive types.
enum GfxPrimitiveType : uint32_t {
  kGfxPointList = 1,
  kGfxLineList = 2,
  kGfxLineStrip = 3,
  kGfxTriangleList = 4,
  kGfxTriangleFan = 5,
  kGfxTriangleStrip = 6,
  kGfxRectList = 8,
  kGfxQuadList = 13,
};
// Primitives drawn by `vertices` vertices of that type; 0 for an unknown type.
uint32_t Gfx_PrimitiveCount(uint32_t primitive, uint32_t vertices);

// Clear flags of Gfx_Clear / Gfx_ClearF: colour targets 0 to 3, depth, stencil.
inline constexpr uint32_t kGfxClearTarget0 = 0x01;
inline constexpr uint32_t kGfxClearAllTargets = 0x0F;
inline constexpr uint32_t kGfxClearDepth = 0x10;
inline constexpr uint32_t kGfxClearStencil = 0x20;

// Resolve flags: the low bits pick the source (0 to 3 colour target, 4 depth); 0x100 clears the colour target
// after the copy, 0x200 clears depth and stencil.
inline constexpr uint32_t kGfxResolveSourceMask = 0x7;
inline constexpr uint32_t kGfxResolveDepth = 0x4;
inline constexpr uint32_t kGfxResolveClearColour = 0x100;
inline constexpr uint32_t kGfxResolveClearDepth = 0x200;

// Format words: the low six bits name the texel layout; the other bits (tiling, endian, swizzle) are carried
// as given.
inline constexpr uint32_t kGfxFormatCodeMask = 0x3F;
inline constexpr uint32_t kGfxFormatA8R8G8B8 = 0x18280186;  // what decoded images use: B, G, R, A bytes
inline constexpr uint32_t kGfxFormatL8 = 0x28000102;
inline constexpr uint32_t kGfxFormatDxt1 = 0x1A200052;
inline constexpr uint32_t kGfxFormatDxt2 = 0x1A200153;
inline constexpr uint32_t kGfxFormatDxt3 = 0x1A200053;
inline constexpr uint32_t kGfxFormatDxt4 = 0x1A200154;
inline constexpr uint32_t kGfxFormatDxt5 = 0x1A200054;
inline constexpr uint32_t kGfxFormatD24S8 = 0x1A220197;

struct GfxFormatInfo {
  uint32_t block_width;   // texels per block side (1 for plain formats, 4 for block-compressed)
  uint32_t block_bytes;   // bytes per block (per texel for plain formats)
};
GfxFormatInfo Gfx_GetFormatInfo(uint32_t format);

// Render-state comparison functions and blend factors use the runtime's numbers (compare 4 greater, blend 1
// one, 6 source alpha, 7 inverse source alpha); they are kept as given.
enum GfxRenderState : uint32_t {
  kGfxRsZEnable,
  kGfxRsZWriteEnable,
  kGfxRsZFunc,
  kGfxRsCullMode,
  kGfxRsAlphaTestEnable,
  kGfxRsAlphaFunc,
  kGfxRsAlphaRef,
  kGfxRsAlphaBlendEnable,
  kGfxRsSrcBlend,
  kGfxRsDestBlend,
  kGfxRsBlendOp,
  kGfxRsColorWriteEnable,
  kGfxRsHiZEnable,
  kGfxRsHiZWriteEnable,
  kGfxRsViewportEnable,
  kGfxRsClipPlaneEnable,
  kGfxRsBackendControlMode,
  // Stencil: front faces, then the back faces' set used while two-sided stencil is on. Operations and
  // compare functions are the runtime's numbers (0 keep, 2 replace; 4 greater, 8 always).
  kGfxRsStencilEnable,
  kGfxRsStencilFail,
  kGfxRsStencilZFail,
  kGfxRsStencilPass,
  kGfxRsStencilFunc,
  kGfxRsStencilRef,
  kGfxRsStencilMask,
  kGfxRsStencilWriteMask,
  kGfxRsTwoSidedStencil,
  kGfxRsCcwStencilFail,
  kGfxRsCcwStencilZFail,
  kGfxRsCcwStencilPass,
  kGfxRsCcwStencilFunc,
  kGfxRsCcwStencilRef,
  kGfxRsCcwStencilMask,
  kGfxRsCcwStencilWriteMask,
  kGfxRsCount,
};
inline constexpr uint32_t kGfxUnmappedRenderStates = 16;

enum GfxSamplerState : uint32_t {
  kGfxSsMinFilter,
  kGfxSsMagFilter,
  kGfxSsMipFilter,
  kGfxSsAddressU,
  kGfxSsAddressV,
  kGfxSsAddressW,
  kGfxSsLodBias,  // the bits of an f32
  kGfxSsCount,
};
// Pixel samplers 0 to 15, vertex samplers 16 to 19.
inline constexpr uint32_t kGfxSamplerCount = 20;
inline constexpr uint32_t kGfxFirstVertexSampler = 16;
inline constexpr uint32_t kGfxClipPlaneCount = 6;
inline constexpr uint32_t kGfxRenderTargetCount = 4;
inline constexpr uint32_t kGfxStreamCount = 16;

struct GfxRect {
  int32_t left, top, right, bottom;
};
struct GfxPoint {
  int32_t x, y;
};
struct GfxViewport {
  uint32_t x, y, width, height;
  float min_z, max_z;
};
struct GfxGammaRamp {
  uint16_t red[256];
  uint16_t green[256];
  uint16_t blue[256];
};

// Device creation block (124 bytes, u32 words at fixed offsets).
struct GfxPresentParameters {
  uint32_t back_buffer_width;           // +0
  uint32_t back_buffer_height;          // +4
  uint32_t back_buffer_format;          // +8
  uint32_t back_buffer_count;           // +12
  uint32_t multisample_type;            // +16
  uint32_t multisample_quality;         // +20
  uint32_t swap_effect;                 // +24
  uint32_t device_window;               // +28
  uint32_t windowed;                    // +32
  uint32_t enable_auto_depth_stencil;   // +36
  uint32_t auto_depth_stencil_format;   // +40
  uint32_t flags;                       // +44
  uint32_t fullscreen_refresh_rate;     // +48
  uint32_t presentation_interval;       // +52
  uint32_t presentation_options[2];     // +56, +60
  uint32_t reserved[15];                // up to 124 bytes
};
static_assert(sizeof(GfxPresentParameters) == 124);

// Ring buffer parameters (24 bytes).
struct GfxRingBufferParameters {
  uint32_t flags;                   // +0
  uint32_t primary_ring_size;       // +4
  uint32_t primary_ring_address;    // +8
  uint32_t secondary_ring_size;     // +12
  uint32_t secondary_ring_address;  // +16
  uint32_t segment_count;           // +20
};
static_assert(sizeof(GfxRingBufferParameters) == 24);

// Capability record (304 bytes).
struct GfxCaps {
  uint32_t device_type;              // +0
  uint32_t adapter;                  // +4
  uint32_t max_texture_width;        // +8
  uint32_t max_texture_height;       // +12
  uint32_t max_volume_extent;        // +16
  uint32_t max_simultaneous_textures;  // +20
  uint32_t max_user_clip_planes;     // +24
  uint32_t max_streams;              // +28
  uint32_t max_render_targets;       // +32
  uint32_t reserved_a[36];           // +36
  uint32_t max_primitive_count;      // +180
  uint32_t max_vertex_index;         // +184
  uint32_t reserved_b[29];           // up to 304 bytes
};
static_assert(sizeof(GfxCaps) == 304);
static_assert(offsetof(GfxCaps, max_primitive_count) == 180);

// Vertex declaration element (12 bytes); a list ends with an element whose stream is 0xFF.
struct GfxVertexElement {
  uint16_t stream;
  uint16_t offset;
  uint32_t type;
  uint8_t method;
  uint8_t usage;
  uint8_t usage_index;
  uint8_t pad;
};
static_assert(sizeof(GfxVertexElement) == 12);
inline constexpr uint16_t kGfxDeclEndStream = 0xFF;

// Element types and usages. The packed colour is the console's number; the others are this runtime's.
inline constexpr uint32_t kGfxDeclTypeFloat1 = 0x2C83A4;
inline constexpr uint32_t kGfxDeclTypeFloat2 = 0x2C23A5;
inline constexpr uint32_t kGfxDeclTypeFloat3 = 0x2A23B9;
inline constexpr uint32_t kGfxDeclTypeFloat4 = 0x1A23A6;
inline constexpr uint32_t kGfxDeclTypeColor = 0x182886;  // 4 bytes read as a packed colour
inline constexpr uint32_t kGfxDeclTypeUByte4 = 0x1A2286;
inline constexpr uint32_t kGfxDeclTypeUByte4N = 0x1A2086;
inline constexpr uint32_t kGfxDeclTypeShort2 = 0x2C2359;
inline constexpr uint32_t kGfxDeclTypeShort4 = 0x1A235A;
inline constexpr uint32_t kGfxDeclTypeFloat16x2 = 0x2C235F;
inline constexpr uint32_t kGfxDeclTypeFloat16x4 = 0x1A2360;
enum GfxDeclUsage : uint8_t {
  kGfxUsagePosition = 0, kGfxUsageBlendWeight = 1, kGfxUsageBlendIndices = 2, kGfxUsageNormal = 3,
  kGfxUsagePointSize = 4, kGfxUsageTexCoord = 5, kGfxUsageTangent = 6, kGfxUsageBinormal = 7,
  kGfxUsageColor = 10,
};

// ---- Resources ---------------------------------------------------------------------------------------

enum GfxResourceType : uint32_t {
  kGfxResourceNone = 0,
  kGfxResourceTexture = 3,
  kGfxResourceSurface = 4,
  kGfxResourceVertexBuffer = 5,
  kGfxResourceIndexBuffer = 6,
  kGfxResourceVertexDeclaration = 8,
  kGfxResourceVertexShader = 9,
  kGfxResourcePixelShader = 10,
};

// Resource flags.
inline constexpr uint32_t kGfxResourceOwnedByRuntime = 0x1;  // the last release frees it
inline constexpr uint32_t kGfxResourceOwnsData = 0x2;        // the data block belongs to the resource

// Every resource starts with this head. Resources the runtime makes are freed on their last release; a
// header the caller made (GfxUtil_SetTextureHeader) stays the caller's memory.
struct GfxResource {
  GfxResource();
  GfxResource(const GfxResource&) = delete;
  GfxResource& operator=(const GfxResource&) = delete;
  virtual ~GfxResource();

  uint32_t type = kGfxResourceNone;
  std::atomic<uint32_t> references{0};
  uint32_t flags = 0;
  const uint64_t serial;  // never reused: names the resource to the drawing back end
  // Moves on at every write to the resource's bytes (Gfx_Resource_Changed): the drawing back end hands the
  // bytes to OpenGL again only when it differs from the version it handed over last.
  std::atomic<uint64_t> version{1};
};
uint32_t Gfx_Resource_AddRef(GfxResource* resource);
// The count left; releasing a resource whose count is already 0 changes nothing and is logged.
uint32_t Gfx_Resource_Release(GfxResource* resource);
// The resource's bytes are being written (a lock or unlock for writing, a level handed out, a copy or
// resolve into it). Every writer of a texture's or buffer's bytes calls it, or one of the calls below that do.
void Gfx_Resource_Changed(GfxResource* resource);
// Locks that only read leave the version as it is.
inline constexpr uint32_t kGfxLockReadOnly = 0x10;

struct GfxSurfaceDesc {
  uint32_t format;
  uint32_t type;
  uint32_t usage;
  uint32_t multisample_type;
  uint32_t width;
  uint32_t height;
  uint32_t size;  // bytes of the level
  uint32_t pitch;  // bytes per row of blocks
};

struct GfxTexture : GfxResource {
  GfxTexture() { type = kGfxResourceTexture; }
  uint32_t format = 0;
  uint32_t width = 0, height = 0, depth = 1, levels = 0;
  uint32_t usage = 0, pool = 0, resource_type = 0;
  uint32_t base_offset = 0;  // level 0 within the data block, before GfxUtil_OffsetResourceAddress
  uint32_t mip_offset = 0;   // levels 1 and on
  uint32_t pitch = 0;        // bytes per row of blocks of level 0
  uint32_t data_size = 0;    // bytes of all levels
  uint8_t* base_data = nullptr;
  uint8_t* mip_data = nullptr;
  // The one value a resolve last gave every texel of level `filled_level`, while `version` is still the
  // one that resolve left: a resolve of the same value over all of that level again finds it done.
  uint32_t filled_level = UINT32_MAX, filled_value = 0;
  uint64_t filled_version = 0;
};
int32_t Gfx_GetLevelDesc(GfxTexture* texture, uint32_t level, GfxSurfaceDesc* desc);
// Texels of a level, for writing (the texture counts as changed); null when the level does not exist or the
// texture has no memory yet.
uint8_t* Gfx_GetLevelData(GfxTexture* texture, uint32_t level);
// The same, only to read them.
const uint8_t* Gfx_ReadLevelData(const GfxTexture* texture, uint32_t level);

// Surface placement on the on-chip memory: offsets in tiles of kGfxEdramTileBytes.
struct GfxSurfaceParameters {
  uint32_t base;
  uint32_t hierarchical_z_base;
  uint32_t colour_exp_bias;
};
inline constexpr uint32_t kGfxEdramTileBytes = 5120;
inline constexpr uint32_t kGfxEdramTiles = 2048;

struct GfxSurface : GfxResource {
  GfxSurface() { type = kGfxResourceSurface; }
  uint32_t format = 0;
  uint32_t width = 0, height = 0;
  uint32_t multisample_type = 0;
  GfxSurfaceParameters placement{};
  uint32_t edram_size = 0;  // bytes the surface takes on chip
  uint32_t pitch = 0;       // bytes per row of `pixels` (one sample per pixel)
  std::vector<uint8_t> pixels;
  // Since a clear of all of it, every texel holds `fill` and `pixels` is not written yet: it is when part of
  // the surface is cleared.
  bool filled = false;
  uint32_t fill = 0;
};

struct GfxVertexDeclaration : GfxResource {
  GfxVertexDeclaration() { type = kGfxResourceVertexDeclaration; }
  std::vector<GfxVertexElement> elements;  // without the end marker
};

struct GfxVertexBuffer : GfxResource {
  GfxVertexBuffer() { type = kGfxResourceVertexBuffer; }
  uint32_t usage = 0, pool = 0;
  std::vector<uint8_t> bytes;
  uint32_t locks = 0;
  uint32_t writing_locks = 0;  // of `locks`, those not read-only
};

// Indices of 16 or 32 bits, as the format says.
inline constexpr uint32_t kGfxFormatIndex16 = 101;
inline constexpr uint32_t kGfxFormatIndex32 = 102;
struct GfxIndexBuffer : GfxResource {
  GfxIndexBuffer() { type = kGfxResourceIndexBuffer; }
  uint32_t usage = 0, format = kGfxFormatIndex16, pool = 0;
  std::vector<uint8_t> bytes;
};

// Shaders are named objects (the effect stand-in makes one per pass), bound and logged. A shader made from
// shader text carries its translated code, which a drawing device runs; one without it draws nothing.
namespace gfx::gl {
struct CompiledShader;
}
struct GfxVertexShader : GfxResource {
  GfxVertexShader() { type = kGfxResourceVertexShader; }
  std::string name;
  std::shared_ptr<const gfx::gl::CompiledShader> code;
};
struct GfxPixelShader : GfxResource {
  GfxPixelShader() { type = kGfxResourcePixelShader; }
  std::string name;
  std::shared_ptr<const gfx::gl::CompiledShader> code;
};

GfxTexture* Gfx_CreateTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                              uint32_t format, uint32_t pool, uint32_t resource_type);
GfxSurface* Gfx_CreateEdramSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample_type,
                                   const GfxSurfaceParameters* placement);
GfxVertexDeclaration* Gfx_CreateVertexDeclaration(const GfxVertexElement* elements);
GfxVertexBuffer* Gfx_CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool);
int32_t Gfx_VertexBuffer_Lock(GfxVertexBuffer* buffer, uint32_t offset, uint32_t size, void** data, uint32_t flags);
int32_t Gfx_VertexBuffer_Unlock(GfxVertexBuffer* buffer);
GfxIndexBuffer* Gfx_CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool);
GfxVertexShader* Gfx_CreateVertexShader(const std::string& name);
GfxPixelShader* Gfx_CreatePixelShader(const std::string& name);

// ---- Devices -----------------------------------------------------------------------------------------

struct GfxDevice;

// A recording device (type 2) records every draw, clear, resolve and tiling command into the buffer it is
// recording; a command that does not fit is refused. Gfx_BeginCommandBuffer starts a buffer empty, so a
// buffer is recycled by ending it and beginning it again.
struct GfxCommandBuffer {
  uint32_t size = 0;
  uint32_t flags = 0;
  uint32_t used = 0;  // bytes recorded
  bool recording = false;
};
GfxCommandBuffer* Gfx_CreateCommandBuffer(uint32_t size, uint32_t flags);
void Gfx_DestroyCommandBuffer(GfxCommandBuffer* buffer);
int32_t Gfx_BeginCommandBuffer(GfxDevice* device, GfxCommandBuffer* buffer, uint32_t flags,
                               uint64_t inherited_state_mask, uint64_t persistent_state_mask,
                               const GfxRect* tile_rects, uint32_t tile_count);
int32_t Gfx_EndCommandBuffer(GfxDevice* device, GfxCommandBuffer* buffer);

// The creating thread owns the new device.
int32_t Gfx_CreateDevice(uint32_t adapter, uint32_t device_type, void* focus_window, uint32_t behaviour_flags,
                         GfxPresentParameters* parameters, GfxDevice** device);
uint32_t Gfx_Device_AddRef(GfxDevice* device);
uint32_t Gfx_Device_Release(GfxDevice* device);
int32_t Gfx_SetRingBufferParameters(GfxDevice* device, const GfxRingBufferParameters* parameters);
int32_t Gfx_GetAdapterDeviceCaps(uint32_t adapter, uint32_t device_type, GfxCaps* caps);

// Thread ownership: the id of a thread is never 0.
uint32_t Gfx_CurrentThreadId();
void Gfx_AcquireThreadOwnership(GfxDevice* device);
void Gfx_ReleaseThreadOwnership(GfxDevice* device);
uint32_t Gfx_QueryThreadOwnership(GfxDevice* device);

// Targets. The getters add a reference for the caller; null when nothing is bound.
void Gfx_SetRenderTarget(GfxDevice* device, uint32_t index, GfxSurface* surface);
GfxSurface* Gfx_GetRenderTarget(GfxDevice* device, uint32_t index);
void Gfx_SetDepthStencilSurface(GfxDevice* device, GfxSurface* surface);
GfxSurface* Gfx_GetDepthStencilSurface(GfxDevice* device);
void Gfx_SetViewport(GfxDevice* device, const GfxViewport* viewport);
void Gfx_GetViewport(GfxDevice* device, GfxViewport* viewport);

// Render states.
void Gfx_SetRenderState(GfxDevice* device, GfxRenderState state, uint32_t value);
uint32_t Gfx_GetRenderState(GfxDevice* device, GfxRenderState state);
void Gfx_SetZEnable(GfxDevice* device, uint32_t on);
uint32_t Gfx_GetZEnable(GfxDevice* device);
void Gfx_SetZWriteEnable(GfxDevice* device, uint32_t on);
uint32_t Gfx_GetZWriteEnable(GfxDevice* device);
void Gfx_SetZFunc(GfxDevice* device, uint32_t function);
uint32_t Gfx_GetZFunc(GfxDevice* device);
void Gfx_SetCullMode(GfxDevice* device, uint32_t mode);
uint32_t Gfx_GetCullMode(GfxDevice* device);
void Gfx_SetAlphaTestEnable(GfxDevice* device, uint32_t on);
uint32_t Gfx_GetAlphaTestEnable(GfxDevice* device);
void Gfx_SetAlphaFunc(GfxDevice* device, uint32_t function);
uint32_t Gfx_GetAlphaFunc(GfxDevice* device);
void Gfx_SetAlphaRef(GfxDevice* device, uint32_t reference);
uint32_t Gfx_GetAlphaRef(GfxDevice* device);
void Gfx_SetAlphaBlendEnable(GfxDevice* device, uint32_t on);
uint32_t Gfx_GetAlphaBlendEnable(GfxDevice* device);
void Gfx_SetSrcBlend(GfxDevice* device, uint32_t factor);
uint32_t Gfx_GetSrcBlend(GfxDevice* device);
void Gfx_SetDestBlend(GfxDevice* device, uint32_t factor);
uint32_t Gfx_GetDestBlend(GfxDevice* device);
void Gfx_SetBlendOp(GfxDevice* device, uint32_t op);
uint32_t Gfx_GetBlendOp(GfxDevice* device);
void Gfx_SetColorWriteEnable(GfxDevice* device, uint32_t mask);
uint32_t Gfx_GetColorWriteEnable(GfxDevice* device);
void Gfx_SetHiZEnable(GfxDevice* device, uint32_t mode);
uint32_t Gfx_GetHiZEnable(GfxDevice* device);
void Gfx_SetHiZWriteEnable(GfxDevice* device, uint32_t mode);
uint32_t Gfx_GetHiZWriteEnable(GfxDevice* device);
void Gfx_SetViewportEnable(GfxDevice* device, uint32_t on);
uint32_t Gfx_GetViewportEnable(GfxDevice* device);
void Gfx_SetClipPlaneEnable(GfxDevice* device, uint32_t mask);
uint32_t Gfx_GetClipPlaneEnable(GfxDevice* device);
void Gfx_SetBackendControlMode(GfxDevice* device, uint32_t mode);
uint32_t Gfx_GetBackendControlMode(GfxDevice* device);
void Gfx_SetUnmappedRenderState(GfxDevice* device, uint32_t state, uint32_t value);
uint32_t Gfx_GetUnmappedRenderState(GfxDevice* device, uint32_t state);
void Gfx_SetClipPlane(GfxDevice* device, uint32_t index, const float* plane);
void Gfx_GetClipPlane(GfxDevice* device, uint32_t index, float* plane);
void Gfx_SetShaderGprAllocation(GfxDevice* device, uint32_t flags, uint32_t vertex_registers,
                                uint32_t pixel_registers);
void Gfx_GetShaderGprAllocation(GfxDevice* device, uint32_t* vertex_registers, uint32_t* pixel_registers);

// Sampler states; the mip filter and addressing live in the sampler's fetch constant, which a change marks
// dirty until the next draw.
void Gfx_SetSamplerState(GfxDevice* device, uint32_t sampler, GfxSamplerState state, uint32_t value);
uint32_t Gfx_GetSamplerState(GfxDevice* device, uint32_t sampler, GfxSamplerState state);
void Gfx_SetSamplerMinFilter(GfxDevice* device, uint32_t sampler, uint32_t filter);
void Gfx_SetSamplerMagFilter(GfxDevice* device, uint32_t sampler, uint32_t filter);
void Gfx_SetSamplerMipFilter(GfxDevice* device, uint32_t sampler, uint32_t filter);
void Gfx_SetSamplerAddressU(GfxDevice* device, uint32_t sampler, uint32_t mode);
void Gfx_SetSamplerAddressV(GfxDevice* device, uint32_t sampler, uint32_t mode);
void Gfx_SetSamplerLodBias(GfxDevice* device, uint32_t sampler, uint32_t bias_bits);

// Textures and objects bound for drawing. A bound object holds a reference until it is replaced.
void Gfx_SetTexture(GfxDevice* device, uint32_t sampler, GfxTexture* texture, uint32_t dirty_bit = 0);
GfxTexture* Gfx_GetTexture(GfxDevice* device, uint32_t sampler);  // no reference added
void Gfx_SetVertexDeclaration(GfxDevice* device, GfxVertexDeclaration* declaration);
GfxVertexDeclaration* Gfx_GetVertexDeclaration(GfxDevice* device);
void Gfx_SetStreamSource(GfxDevice* device, uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset,
                         uint32_t stride);
void Gfx_SetIndices(GfxDevice* device, GfxIndexBuffer* buffer);
GfxIndexBuffer* Gfx_GetIndices(GfxDevice* device);  // no reference added
void Gfx_SetVertexShader(GfxDevice* device, GfxVertexShader* shader);
GfxVertexShader* Gfx_GetVertexShader(GfxDevice* device);
void Gfx_SetPixelShader(GfxDevice* device, GfxPixelShader* shader);
GfxPixelShader* Gfx_GetPixelShader(GfxDevice* device);

// Clears: flags as kGfxClear*; colour is ARGB.
void Gfx_Clear(GfxDevice* device, uint32_t rect_count, const GfxRect* rects, uint32_t flags, uint32_t colour,
               float depth, uint32_t stencil);
void Gfx_ClearF(GfxDevice* device, uint32_t flags, const GfxRect* rect, const float* colour, float depth,
                uint32_t stencil);

// Draws.
void Gfx_DrawVertices(GfxDevice* device, uint32_t primitive, uint32_t start_vertex, uint32_t vertex_count);
// The vertices are copied; the caller's memory may go away after the call.
void Gfx_DrawVerticesUP(GfxDevice* device, uint32_t primitive, uint32_t vertex_count, const void* vertices,
                        uint32_t stride);
// Indexed draw of the utility library's meshes.
void Gfx_DrawIndexedVertices(GfxDevice* device, uint32_t primitive, int32_t base_vertex, uint32_t start_index,
                             uint32_t index_count);

// Tiled rendering and resolves.
void Gfx_BeginTiling(GfxDevice* device, uint32_t flags, uint32_t tile_count, const GfxRect* tile_rects,
                     const float* clear_colour, float clear_depth, uint32_t clear_stencil);
void Gfx_EndTiling(GfxDevice* device, uint32_t resolve_flags, const GfxRect* rects, GfxTexture* destination,
                   const float* clear_colour, float clear_depth, uint32_t clear_stencil, const void* parameters);
void Gfx_Resolve(GfxDevice* device, uint32_t flags, const GfxRect* source, GfxTexture* destination,
                 const GfxPoint* destination_point, uint32_t destination_level, uint32_t destination_slice,
                 const float* clear_colour, float clear_depth, uint32_t clear_stencil, const void* parameters);

// Presentation.
void Gfx_FlushBeforeSwap(GfxDevice* device);
void Gfx_Swap(GfxDevice* device, GfxTexture* front_buffer, uint32_t flags);
void Gfx_SetGammaRamp(GfxDevice* device, uint32_t flags, const GfxGammaRamp* ramp);

// Shader constants the utility library's effects push at BeginPass and CommitChanges; each draw logs the set
// in force.
struct GfxConstantValue {
  std::string name;
  std::vector<float> floats;
  std::vector<int32_t> ints;
  GfxTexture* texture = nullptr;
};
struct GfxShaderConstants {
  std::string technique;
  uint32_t pass = 0;
  std::vector<GfxConstantValue> values;
  const GfxConstantValue* Find(const std::string& name) const;
};
void Gfx_SetShaderConstants(GfxDevice* device, std::shared_ptr<const GfxShaderConstants> constants);
