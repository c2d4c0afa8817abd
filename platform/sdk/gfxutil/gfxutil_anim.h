#pragma once
// Animation sets (keyed scale, rotation, translation and matrix tracks per named output) and the animation
// controller that mixes up to its track count of sets by weight and writes the pose into registered matrices.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfxutil/gfxutil_alloc.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"
#include "platform/sdk/gfxutil/gfxutil_quaternion.h"

// The runtime's status words, and the library's answer to a call with bad arguments.
inline constexpr int32_t kGfxUtilInvalidCall = static_cast<int32_t>(0x80070057u);

enum GfxTransition : uint32_t { kGfxTransitionLinear = 0 };
enum GfxTrackPriority : uint32_t { kGfxPriorityLow = 0, kGfxPriorityHigh = 1 };

struct GfxTrackDesc {
  uint32_t priority = kGfxPriorityLow;
  float weight = 0.0f;
  float speed = 0.0f;
  double position = 0.0;
  bool enable = false;
};

namespace gfxutil::anim {

struct Vec3Key {
  double time;  // in ticks
  float value[3];
};
struct RotationKey {
  double time;
  GfxQuaternion value;
};
struct MatrixKey {
  double time;
  float value[16];
};

// The keys of one output (a frame, by name) in one set. Matrix keys, when present, key the whole pose and
// are sampled like the other kinds: decomposed, their rotations slerped and the rest lerped.
struct Animation {
  String target;
  Vector<Vec3Key> scale;
  Vector<RotationKey> rotation;
  Vector<Vec3Key> translation;
  Vector<MatrixKey> matrix;
  bool loops = true;  // closed (wraps at the set's period); open plays once and holds its last pose
};

// One output's pose: scale, rotation and translation. A mirrored pose has a negative x scale.
struct Pose {
  float scale[3] = {1.0f, 1.0f, 1.0f};
  GfxQuaternion rotation;
  float translation[3] = {0.0f, 0.0f, 0.0f};
  bool has_scale = false, has_rotation = false, has_translation = false;
};

void PoseToMatrix(const Pose& pose, float* matrix16);  // S x R x T in the row-vector convention
Pose MatrixToPose(const float* matrix16);             // the inverse for matrices without shear, reflections kept

}  // namespace gfxutil::anim

class GfxAnimSet : public gfxutil::SdkObject {
 public:
  GfxAnimSet(std::string_view name, double ticks_per_second, gfxutil::Vector<gfxutil::anim::Animation> animations);

  uint32_t AddRef();
  uint32_t Release();
  // A new set with the same name, keys and options.
  int32_t Clone(GfxAnimSet** copy) const;

  const char* GetName() const { return name_.c_str(); }
  // Length in seconds: the last key time of any animation over the ticks per second.
  double GetPeriod() const { return period_; }
  // A looping set (one with a closed animation, or none at all) wraps the position into [0, period); a set
  // whose animations are all open clamps it.
  double GetPeriodicPosition(double position) const;
  // The same for one animation by its own option.
  double GetAnimationPosition(uint32_t animation, double position) const;
  uint32_t GetNumAnimations() const { return static_cast<uint32_t>(animations_.size()); }
  int32_t GetAnimationNameByIndex(uint32_t index, const char** name) const;
  int32_t GetAnimationIndexByName(const char* name, uint32_t* index) const;
  // The interpolated pose of one animation at a periodic position (seconds); missing parts stay unset.
  int32_t GetPose(double periodic_position, uint32_t animation, gfxutil::anim::Pose* pose) const;
  double ticks_per_second() const { return ticks_per_second_; }

 private:
  ~GfxAnimSet() = default;
  std::atomic<uint32_t> references_{1};  // shared between the loading thread and the main thread
  gfxutil::String name_;
  double ticks_per_second_;
  bool loops_ = true;
  double period_ = 0.0;
  gfxutil::Vector<gfxutil::anim::Animation> animations_;
  // Keys view the animations' own targets, so a lookup by name copies nothing.
  std::unordered_map<std::string_view, uint32_t, std::hash<std::string_view>, std::equal_to<std::string_view>,
                     gfxutil::SdkAllocator<std::pair<const std::string_view, uint32_t>>>
      by_name_;
};

class GfxAnimController : public gfxutil::SdkObject {
 public:
  GfxAnimController(uint32_t max_outputs, uint32_t max_sets, uint32_t max_tracks, uint32_t max_events);

  uint32_t AddRef();
  uint32_t Release();

  uint32_t GetMaxNumAnimationOutputs() const { return max_outputs_; }
  uint32_t GetMaxNumAnimationSets() const { return max_sets_; }
  uint32_t GetMaxNumTracks() const { return static_cast<uint32_t>(tracks_.size()); }
  uint32_t GetMaxNumEvents() const { return max_events_; }

  // `matrix` receives the output's pose; its value now is the rest pose that
  // supplies the parts an animation does not key. Registering a name again moves it to the new matrix.
  int32_t RegisterAnimationOutput(const char* name, GfxMatrix* matrix);
  int32_t RegisterAnimationSet(GfxAnimSet* set);
  uint32_t GetNumAnimationSets() const { return static_cast<uint32_t>(sets_.size()); }
  // The set with one reference added for the caller.
  int32_t GetAnimationSet(uint32_t index, GfxAnimSet** set);
  int32_t GetAnimationSetByName(const char* name, GfxAnimSet** set);

  // Moves the clock and the enabled tracks on and writes the blended pose of every output that a playing
  // track's set keys; an output no playing set keys keeps its last pose.
  int32_t AdvanceTime(double time_delta, void* callback_handler);
  int32_t ResetTime();
  double GetTime() const { return time_; }

  int32_t SetTrackAnimationSet(uint32_t track, GfxAnimSet* set);
  int32_t GetTrackAnimationSet(uint32_t track, GfxAnimSet** set);
  int32_t SetTrackSpeed(uint32_t track, float speed);
  int32_t SetTrackWeight(uint32_t track, float weight);
  int32_t SetTrackPosition(uint32_t track, double position);
  int32_t SetTrackEnable(uint32_t track, bool enable);
  int32_t SetTrackPriority(uint32_t track, GfxTrackPriority priority);
  int32_t GetTrackDesc(uint32_t track, GfxTrackDesc* desc) const;

  // Moves the track's weight linearly to `weight` from global time `start` over `duration`.
  // Returns an event handle, or 0 when the track is invalid or the event table is full.
  uint32_t KeyTrackWeight(uint32_t track, float weight, double start, double duration, GfxTransition transition);
  int32_t UnkeyAllTrackEvents(uint32_t track);

  // A controller with the same sets, track settings and time, and no outputs or events.
  int32_t CloneAnimationController(uint32_t max_outputs, uint32_t max_sets, uint32_t max_tracks, uint32_t max_events,
                                   GfxAnimController** clone);

 private:
  struct Track {
    GfxAnimSet* set = nullptr;
    GfxTrackDesc desc;
  };
  static constexpr uint32_t kNoAnimation = 0xFFFFFFFFu;
  struct Output {
    gfxutil::String name;
    GfxMatrix* matrix;
    gfxutil::anim::Pose rest;
    gfxutil::Vector<uint32_t> animation_in_set;  // per registered set: its animation of this output, or none
  };
  struct WeightEvent {
    uint32_t handle;
    uint32_t track;
    float target;
    double start;
    double duration;
    bool started = false;
    float from = 0.0f;
  };

  ~GfxAnimController();
  static uint32_t AnimationIndex(const GfxAnimSet* set, const char* name);
  void RunEvents();
  void WritePoses();

  std::atomic<uint32_t> references_{1};  // shared between the loading thread and the main thread
  uint32_t max_outputs_, max_sets_, max_events_;
  double time_ = 0.0;
  uint32_t next_event_handle_ = 1;
  gfxutil::Vector<Track> tracks_;
  gfxutil::Vector<GfxAnimSet*> sets_;
  gfxutil::Vector<Output> outputs_;
  gfxutil::Vector<WeightEvent> events_;
};

int32_t GfxUtil_CreateAnimationController(uint32_t max_outputs, uint32_t max_sets, uint32_t max_tracks,
                                          uint32_t max_events, GfxAnimController** controller);
uint32_t GfxUtil_AnimationControllerRelease(GfxAnimController* controller);
