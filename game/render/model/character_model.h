#pragma once
// The character's drawable for its motion trail: a translucent ribbon between two edge points of the
// character that follows their last 255 positions and fades with age, drawn with its own effect so that
// each pixel is blended at most once.

#include <cstdint>

#include "game/render/model/drawable.h"
#include "game/render/model/trail_ring.h"
#include "game/render/model/trail_settings.h"

class Effect;
struct GfxVertexDeclaration;

class CharacterModel : public Drawable {
 public:
  CharacterModel();
  ~CharacterModel() override;

  // The trail's vertex declaration, effect and parameter handles.
  void Init(Renderer* renderer);
  int CreateTrailResources(Renderer* renderer) {
    Init(renderer);
    return 1;
  }
  // Reads the settings file, empties both rings and starts the trail. False (logged; the model is left as
  // it was) when the file is short or its sample count is 0 or more than the vertices hold.
  bool Load(int32_t file_id);
  bool LoadTrailSettings(int32_t file_id) { return Load(file_id); }
  bool Apply(const TrailSettings& settings);

  void Advance(float dt) override { trailTime = trailTime + dt; }
  // One new pair of edge points at the given time, or at the model's own time.
  void RecordTrailPoints(const GfxVector3& p0, const GfxVector3& p1, float time);
  void PushTrailPoints(const GfxVector3& p0, const GfxVector3& p1) { RecordTrailPoints(p0, p1, trailTime); }
  // Stops the trail: it is no longer drawn, the rings keep their points.
  void Reset();
  void StopTrail() { Reset(); }

  // Triangles of the ribbon over the newest samples the capacity allows, never more than `vertices`
  // holds (kTrailVertexCapacity). Returns the triangle count.
  int32_t BuildTrailVertices(TrailPoint* vertices, int32_t capacity) const;
  int32_t BuildStrip(TrailPoint* vertices, int32_t capacity) const { return BuildTrailVertices(vertices, capacity); }
  void DrawTrail(Renderer* renderer);
  void Draw(Renderer* renderer) override { DrawTrail(renderer); }
  bool IsInListB() override { return true; }
  bool IsInListA() override { return false; }
  void GetSortPosition(GfxVector3* out) override { *out = headPosition; }
  // Drops the effect and the declaration; again is harmless. 1.
  int ReleaseResources();

  float trailColour[4];
  float trailDuration;
  float trailTime;
  float trailStopTime;
  int32_t trailVertexCount = 0;
  TrailRing rings[2];
  uint8_t trailActive = 0;
  GfxVector3 headPosition;
  Effect* trailEffect = nullptr;
  GfxVertexDeclaration* trailDeclaration = nullptr;
  uint32_t trailHandles[4] = {};  // matrix, time, reciprocal lifetime, colour
};
