#pragma once
// A drawable for a flat, reflecting piece of the level: up to 512 meshes in one plane, each with its world
// matrix, drawn with its own effect and the texture of its reflection pass, in which the scene is drawn
// once more from a view fitted to the plane into the mesh's own square render target.

#include <cstdint>

#include "game/render/model/drawable.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class Effect;
class GfxMesh;
struct Frame;
struct TextureRecord;

inline constexpr int32_t kLevelMeshCapacity = 512;
inline constexpr uint32_t kLevelMeshFlagWord = 0x20020000;
inline constexpr uint32_t kLevelMeshBlendedFlag = 0x100;
inline constexpr uint32_t kReflectionFormat = 0x18280186;
inline constexpr uint32_t kReflectionDepthFormat = 0x1A220197;
inline constexpr uint32_t kSurfacePassFormat = 0x2D22AB9F;

class LevelMesh : public Drawable {
 public:
  LevelMesh();
  ~LevelMesh() override;

  // Makes the level mesh show the first mesh of `frame`, cloned into the level-mesh layout on the main
  // device, and builds the plane frame from it. False (logged; the mesh then holds no instance) when the
  // frame has no mesh or the clone fails.
  bool InitFromFrame(Renderer* renderer, Frame* frame, int32_t texture_file_id, uint32_t unused,
                     int32_t reflection_size, float opacity);
  // The same from a mesh and its world matrix (a level geometry frame's).
  bool InitFromMesh(Renderer* renderer, GfxMesh* source, const GfxMatrix& matrix, int32_t texture_file_id,
                    int32_t reflection_size, float opacity);
  bool Init(Renderer* renderer, Frame* frame, int32_t texture_file_id, int32_t reflection_size, float opacity) {
    return InitFromFrame(renderer, frame, texture_file_id, 0, reflection_size, opacity);
  }
  // Normal, axes, plane matrix, centre and edges from instance 0.
  void BuildPlaneFrame(Renderer* renderer);
  // The shared extent of every instance, the edge vectors and centre, and the texture coordinates.
  void PrepareGeometry(Renderer* renderer);
  // Byte offset of the first texture coordinate in the mesh's layout, -1 when it has none.
  static int32_t FindTexCoordOffset(GfxMesh* mesh);
  // Surfaces at their tiles, target and surface-pass textures, effect with handles and technique.
  void CreateRenderResources(Renderer* renderer);
  int LoadEffect(Renderer* renderer);
  int SetUpEffect(Renderer* renderer) { return LoadEffect(renderer); }

  bool IsCoplanar(const LevelMesh& other) const;
  // Moves `source`'s instances (and their references) to this mesh. False (logged, nothing moved) when
  // they do not all fit.
  bool MergeInstances(LevelMesh* source);
  bool MergeFrom(LevelMesh* source) { return MergeInstances(source); }

  // The view and projection of the reflection pass from the scene camera's eye.
  void FitPlaneView(const GfxVector3& eye);
  void UpdateReflectionCamera(const GfxVector3& eye) { FitPlaneView(eye); }
  // Bracket the drawing of the scene into the reflection target; always called as a pair.
  void BeginReflection(Renderer* renderer);
  void EndReflection(Renderer* renderer);
  void DrawSurfacePass(Renderer* renderer, float unused);

  void Draw(Renderer* renderer) override;
  void GetSortPosition(GfxVector3* out) override { *out = planePoint; }
  bool IsInListB() override { return IsTranslucent(); }
  bool IsInListA() override { return IsOpaque(); }
  bool IsTranslucent() const;
  bool IsOpaque() const { return !IsTranslucent(); }

  GfxMesh* meshes[kLevelMeshCapacity] = {};
  GfxMatrix meshMatrices[kLevelMeshCapacity];
  int32_t meshCount = 0;
  GfxVertexDeclaration* vertexDeclaration = nullptr;
  Effect* effect = nullptr;
  uint32_t parameterHandles[3] = {};  // target texture, matrix, opacity
  uint32_t techniqueHandles[4] = {};
  uint32_t furtherHandles[3] = {};    // own texture, surface-pass texture, intensity
  int32_t targetSize = 0;
  uint8_t hasOwnTexture = 0;
  uint8_t surfacePass = 0;
  int32_t surfacePassEffectIndex = -1;
  int32_t secondEffectIndex = -1;
  float quadVertices[24] = {};
  GfxVector3 planePoint{};
  GfxVector3 planeNormal{};
  GfxMatrix planeMatrix;
  GfxVector3 tangent{};
  GfxVector3 bitangent{};
  GfxVector3 edgeU{};
  GfxVector3 edgeV{};
  int32_t ownTextureFileId = -1;
  int32_t postPassEffectIndex = -1;
  GfxSurface* colourSurface = nullptr;
  GfxSurface* depthSurface = nullptr;
  GfxTexture* targetTexture = nullptr;
  GfxTexture* surfacePassTexture = nullptr;
  TextureRecord* ownTexture = nullptr;
  GfxSurface* savedRenderTarget = nullptr;
  GfxSurface* savedDepthSurface = nullptr;
  GfxVector3 unitEdgeV{};
  GfxMatrix planeProjection;
  GfxMatrix planeView;
  float eyeDistance = 0.0f;
  GfxVector3 mirrorEye{};
  GfxVector3 viewEye{};
  float nearDistance = 0.0f;
  float edgeULength = 0.0f;
  float edgeVLength = 0.0f;
  float scaledExtent = 0.0f;
  float meshOpacity;
  uint32_t materialFlagWord = kLevelMeshFlagWord;
  float surfacePassIntensity = 0.0f;
  float constantCopy = 0.0f;

 private:
  // Plane-space points of instances [first, end) into `out`, which holds their vertex counts.
  void ToPlaneSpace(int32_t first, int32_t end, GfxVector3* out) const;
};

// Depth surface base after a colour surface of that size: its size in on-chip tiles.
uint32_t ColourSurfaceTiles(uint32_t width, uint32_t height);
