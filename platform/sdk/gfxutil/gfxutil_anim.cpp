/*
 * Plays keyframed animation into matrices that the caller registers. A GfxAnimSet keeps sorted
 * keys for each target and answers with a pose for a position; a GfxAnimController plays sets on
 * weighted tracks and blends their poses. AdvanceTime moves the clock, applies the weight ramps
 * that are due, moves the enabled tracks and then writes the output matrices, so what the track
 * setters change shows at the next advance. Key times are in ticks, while positions, periods and
 * the clock are in seconds. Sets are reference counted, and a registration and a track each hold a
 * reference of their own.
 */
#include "platform/sdk/gfxutil/gfxutil_anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace gfxutil::anim {
namespace {

// Bracket's binary search needs this order. The sort is stable, so keys with equal times stay in
// the order they were given.
template <typename Key>
void SortKeys(Vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The two keys around `time` and the fraction between them; times outside the keys hold the end key.
template <typename Key>
void Bracket(const Vector<Key>& keys, double time, const Key*& a, const Key*& b, float& fraction) {
  // Finds the first key later than `time`; the one before it is then at or before `time`. With
  // keys at 0, 10 and 20, time 15 gives the keys at 10 and 20 and the fraction 0.5. `keys` must
  // not be empty, which GetPose checks before each call.
  auto after = std::upper_bound(keys.begin(), keys.end(), time, [](double t, const Key& k) { return t < k.time; });
  if (after == keys.begin()) {
    a = b = &keys.front();
    fraction = 0.0f;
  } else if (after == keys.end()) {
    a = b = &keys.back();
    fraction = 0.0f;
  } else {
    b = &*after;
    a = &*(after - 1);
    const double span = b->time - a->time;
    fraction = span > 0.0 ? static_cast<float>((time - a->time) / span) : 0.0f;
  }
}

// Each component is read before it is written, so `out` may be `a` itself, as it is when
// WritePoses blends into its running mix.
void Lerp3(const float* a, const float* b, float t, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace

// Writes all 16 elements, with the translation in the last row. MatrixToPose is the way back.
void PoseToMatrix(const Pose& pose, float* m) {
  float r[16] = {};
  gfxutil::QuaternionToRotationRows(pose.rotation, r);
  // Scale, then rotate, then translate a row vector: M = S x R x T.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) m[row * 4 + col] = pose.scale[row] * r[row * 4 + col];
    m[row * 4 + 3] = 0.0f;
  }
  m[12] = pose.translation[0];
  m[13] = pose.translation[1];
  m[14] = pose.translation[2];
  m[15] = 1.0f;
}

// Takes the length of each of the first three rows as that axis's scale and the normalised rows as
// the rotation, so a row (0, 2, 0) gives scale 2 and direction (0, 1, 0). The has_ flags are left
// for the caller to set.
Pose MatrixToPose(const float* m) {
  Pose pose;
  float rows[16] = {};
  for (int row = 0; row < 3; ++row) {
    const float* r = m + row * 4;
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    pose.scale[row] = length;
    // A row of zero length would divide by zero; it gets the identity's row instead, while its
    // scale stays 0, so the axis is still flat when the matrix is rebuilt.
    for (int col = 0; col < 3; ++col) rows[row * 4 + col] = length > 0.0f ? r[col] / length : (row == col ? 1.0f : 0.0f);
  }
  // A reflection is no rotation: it is kept as a negative scale on x, leaving a proper rotation.
  const float det = rows[0] * (rows[5] * rows[10] - rows[6] * rows[9]) -
                    rows[1] * (rows[4] * rows[10] - rows[6] * rows[8]) + rows[2] * (rows[4] * rows[9] - rows[5] * rows[8]);
  // Negating both the x scale and the first row leaves their product unchanged, so PoseToMatrix
  // still rebuilds the mirrored matrix. For diag(-1, 1, 1) the scale becomes (-1, 1, 1) and the
  // rotation the identity.
  if (det < 0.0f) {
    pose.scale[0] = -pose.scale[0];
    for (int col = 0; col < 3; ++col) rows[col] = -rows[col];
  }
  pose.rotation = gfxutil::QuaternionFromRotationRows(rows);
  pose.translation[0] = m[12];
  pose.translation[1] = m[13];
  pose.translation[2] = m[14];
  return pose;
}

// Blends `from` towards `to` by t: scale and translation lerped, rotation slerped.
static void MixPose(const Pose& from, const Pose& to, float t, Pose& out) {
  Lerp3(from.scale, to.scale, t, out.scale);
  Lerp3(from.translation, to.translation, t, out.translation);
  GfxUtil_QuaternionSlerp(&out.rotation, &from.rotation, &to.rotation, t);
}

}  // namespace gfxutil::anim

using gfxutil::anim::Pose;

// A rate that is zero, negative or not a number becomes 1 tick per second, so the division that
// gives the period is always defined.
GfxAnimSet::GfxAnimSet(std::string_view name, double ticks_per_second,
                       gfxutil::Vector<gfxutil::anim::Animation> animations)
    : name_(name),
      ticks_per_second_(ticks_per_second > 0.0 ? ticks_per_second : 1.0),
      animations_(std::move(animations)) {
  // The set as a whole loops if one of its animations does, and also when it has none.
  loops_ = animations_.empty() ||
           std::any_of(animations_.begin(), animations_.end(), [](const auto& a) { return a.loops; });
  double last = 0.0;
  for (uint32_t i = 0; i < animations_.size(); ++i) {
    auto& a = animations_[i];
    // Sorting comes first: only then is back() the latest key of its list.
    gfxutil::anim::SortKeys(a.scale);
    gfxutil::anim::SortKeys(a.rotation);
    gfxutil::anim::SortKeys(a.translation);
    gfxutil::anim::SortKeys(a.matrix);
    if (!a.scale.empty()) last = std::max(last, a.scale.back().time);
    if (!a.rotation.empty()) last = std::max(last, a.rotation.back().time);
    if (!a.translation.empty()) last = std::max(last, a.translation.back().time);
    if (!a.matrix.empty()) last = std::max(last, a.matrix.back().time);
    by_name_.emplace(std::string_view(a.target), i);
  }
  // One period serves the whole set, taken from the latest key of any animation: a last key at
  // tick 60 with 30 ticks per second gives 2 seconds.
  period_ = last / ticks_per_second_;
}

uint32_t GfxAnimSet::AddRef() { return ++references_; }

// The copy goes through the constructor, which sorts the keys and works out the name table and
// period afresh. On failure to allocate, `*copy` is null.
int32_t GfxAnimSet::Clone(GfxAnimSet** copy) const {
  if (!copy) return kGfxUtilInvalidCall;
  try {
    *copy = new GfxAnimSet(name_, ticks_per_second_, animations_);
  } catch (const std::bad_alloc&) {
    *copy = nullptr;
    return kGfxOutOfMemory;
  }
  return kGfxOk;
}

uint32_t GfxAnimSet::Release() {
  // The count is kept in a local because the object is gone after the delete.
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

namespace {

// Brings a position into the period, by wrapping when looping and by clamping otherwise. With
// period 2, position 5 becomes 1 or 2, and -0.5 becomes 1.5 or 0. A looping position exactly at
// the period becomes 0.
double Fold(double position, double period, bool loops) {
  // Written as a negation so that a period that is not a number also ends here, along with the
  // zero period of a set without keys.
  if (!(period > 0.0)) return 0.0;
  if (!loops) return std::clamp(position, 0.0, period);
  double p = std::fmod(position, period);
  // fmod keeps the sign of the position, so a negative remainder is moved up by one period.
  if (p < 0.0) p += period;
  return p;
}

}  // namespace

double GfxAnimSet::GetPeriodicPosition(double position) const { return Fold(position, period_, loops_); }

// Uses the animation's own loop flag, so animations in one set can wrap or hold independently over
// the shared period. An index out of range falls back to the set's flag.
double GfxAnimSet::GetAnimationPosition(uint32_t animation, double position) const {
  const bool loops = animation < animations_.size() ? animations_[animation].loops : loops_;
  return Fold(position, period_, loops);
}

int32_t GfxAnimSet::GetAnimationNameByIndex(uint32_t index, const char** name) const {
  if (!name || index >= animations_.size()) return kGfxUtilInvalidCall;
  *name = animations_[index].target.c_str();
  return kGfxOk;
}

// A name that is not in the set gives kGfxFail and leaves `*index` as it was; null arguments give
// kGfxUtilInvalidCall.
int32_t GfxAnimSet::GetAnimationIndexByName(const char* name, uint32_t* index) const {
  if (!name || !index) return kGfxUtilInvalidCall;
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return kGfxFail;
  *index = it->second;
  return kGfxOk;
}

// Expects a position already folded into the period. Parts without keys are neither written nor
// have their flag cleared, so the caller passes a fresh Pose and reads the flags to see what was
// filled in.
int32_t GfxAnimSet::GetPose(double periodic_position, uint32_t animation, Pose* pose) const {
  if (!pose || animation >= animations_.size()) return kGfxUtilInvalidCall;
  const auto& a = animations_[animation];
  const double ticks = periodic_position * ticks_per_second_;
  float t;
  // Matrix keys take precedence: when there are any, the separate scale, rotation and translation
  // keys are not read.
  if (!a.matrix.empty()) {
    const gfxutil::anim::MatrixKey *k0, *k1;
    gfxutil::anim::Bracket(a.matrix, ticks, k0, k1, t);
    // The two matrices are split before blending so that the rotation is slerped; blending their
    // elements directly would distort it between keys.
    gfxutil::anim::MixPose(gfxutil::anim::MatrixToPose(k0->value), gfxutil::anim::MatrixToPose(k1->value), t, *pose);
    // MixPose does not touch the flags, so they are set here.
    pose->has_scale = pose->has_rotation = pose->has_translation = true;
    return kGfxOk;
  }
  if (!a.scale.empty()) {
    const gfxutil::anim::Vec3Key *k0, *k1;
    gfxutil::anim::Bracket(a.scale, ticks, k0, k1, t);
    gfxutil::anim::Lerp3(k0->value, k1->value, t, pose->scale);
    pose->has_scale = true;
  }
  if (!a.rotation.empty()) {
    const gfxutil::anim::RotationKey *k0, *k1;
    gfxutil::anim::Bracket(a.rotation, ticks, k0, k1, t);
    GfxUtil_QuaternionSlerp(&pose->rotation, &k0->value, &k1->value, t);
    pose->has_rotation = true;
  }
  if (!a.translation.empty()) {
    const gfxutil::anim::Vec3Key *k0, *k1;
    gfxutil::anim::Bracket(a.translation, ticks, k0, k1, t);
    gfxutil::anim::Lerp3(k0->value, k1->value, t, pose->translation);
    pose->has_translation = true;
  }
  return kGfxOk;
}

// The tracks all exist from the start, while outputs, sets and events are added later up to their
// limits.
GfxAnimController::GfxAnimController(uint32_t max_outputs, uint32_t max_sets, uint32_t max_tracks, uint32_t max_events)
    : max_outputs_(max_outputs), max_sets_(max_sets), max_events_(max_events), tracks_(max_tracks) {}

// A set that is both registered and on a track is held twice, so both lists give back their
// references.
GfxAnimController::~GfxAnimController() {
  for (Track& t : tracks_)
    if (t.set) t.set->Release();
  for (GfxAnimSet* s : sets_) s->Release();
}

uint32_t GfxAnimController::AddRef() { return ++references_; }

uint32_t GfxAnimController::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

uint32_t GfxAnimController::AnimationIndex(const GfxAnimSet* set, const char* name) {
  uint32_t index = kNoAnimation;
  if (set->GetAnimationIndexByName(name, &index) != kGfxOk) index = kNoAnimation;
  return index;
}

// Keeps the pointer, not just the values: the matrix must stay valid for as long as the controller
// advances. Its present contents become the rest pose. A known name is pointed at the new matrix
// and its rest pose is read again.
int32_t GfxAnimController::RegisterAnimationOutput(const char* name, GfxMatrix* matrix) {
  if (!name || !matrix) return kGfxUtilInvalidCall;
  for (Output& o : outputs_) {
    if (o.name == name) {
      o.matrix = matrix;
      o.rest = gfxutil::anim::MatrixToPose(&matrix->m[0][0]);
      return kGfxOk;
    }
  }
  // Checked after the search, so a known name can be registered again even when the controller is
  // full.
  if (outputs_.size() >= max_outputs_) return kGfxUtilInvalidCall;
  Output output{name, matrix, gfxutil::anim::MatrixToPose(&matrix->m[0][0]), {}};
  // Each set's animation of this output is found once here, not on every advance.
  for (const GfxAnimSet* s : sets_) output.animation_in_set.push_back(AnimationIndex(s, name));
  outputs_.push_back(std::move(output));
  return kGfxOk;
}

// Refuses null, a set already registered, and one more than the limit; otherwise takes a
// reference.
int32_t GfxAnimController::RegisterAnimationSet(GfxAnimSet* set) {
  if (!set || sets_.size() >= max_sets_) return kGfxUtilInvalidCall;
  if (std::find(sets_.begin(), sets_.end(), set) != sets_.end()) return kGfxUtilInvalidCall;
  set->AddRef();
  sets_.push_back(set);
  // Keeps animation_in_set parallel to sets_: entry n of each output belongs to set n. WritePoses
  // indexes by that, so both must grow together.
  for (Output& o : outputs_) o.animation_in_set.push_back(AnimationIndex(set, o.name.c_str()));
  return kGfxOk;
}

// On success the caller gets a reference of its own and must release it.
int32_t GfxAnimController::GetAnimationSet(uint32_t index, GfxAnimSet** set) {
  if (!set) return kGfxUtilInvalidCall;
  *set = nullptr;
  if (index >= sets_.size()) return kGfxUtilInvalidCall;
  *set = sets_[index];
  (*set)->AddRef();
  return kGfxOk;
}

int32_t GfxAnimController::GetAnimationSetByName(const char* name, GfxAnimSet** set) {
  if (!set || !name) return kGfxUtilInvalidCall;
  *set = nullptr;
  for (GfxAnimSet* s : sets_) {
    if (std::strcmp(s->GetName(), name) == 0) {
      *set = s;
      s->AddRef();
      return kGfxOk;
    }
  }
  return kGfxFail;
}

int32_t GfxAnimController::AdvanceTime(double time_delta, void* /*callback_handler*/) {
  time_ += time_delta;
  // The ramps run before the poses are written, so the weights reached at the new time already
  // count in this step.
  RunEvents();
  for (Track& t : tracks_)
    if (t.desc.enable) t.desc.position += time_delta * t.desc.speed;
  // Disabled tracks have kept their position, so one that is enabled again resumes where it
  // stopped.
  WritePoses();
  return kGfxOk;
}

// Only the clock goes back. Track positions stay, and so do queued events, whose start times are
// measured on this clock.
int32_t GfxAnimController::ResetTime() {
  time_ = 0.0;
  return kGfxOk;
}

// Applies events in the order they were queued, so where two ramps on a track overlap, the later
// one queued decides the weight.
void GfxAnimController::RunEvents() {
  for (auto it = events_.begin(); it != events_.end();) {
    if (time_ < it->start) {
      ++it;
      continue;
    }
    GfxTrackDesc& desc = tracks_[it->track].desc;
    if (!it->started) {
      // The ramp starts from whatever weight the track has when its start time is reached.
      it->from = desc.weight;
      it->started = true;
    }
    // A ramp without duration counts as complete as soon as its start is reached. For start 1 and
    // duration 2, time 2 gives 0.5, so a ramp from weight 1 to 0 stands at 0.5.
    const double progress = it->duration > 0.0 ? (time_ - it->start) / it->duration : 1.0;
    if (progress >= 1.0) {
      // The target is assigned outright, so a long time step cannot carry the weight past it.
      desc.weight = it->target;
      it = events_.erase(it);
    } else {
      desc.weight = it->from + (it->target - it->from) * static_cast<float>(progress);
      ++it;
    }
  }
}

void GfxAnimController::WritePoses() {
  // The registered slot of each track's set; a set played without registration is looked up by name.
  gfxutil::Vector<size_t> slot(tracks_.size());
  // A slot equal to sets_.size() marks a set that is not registered.
  for (size_t t = 0; t < tracks_.size(); ++t)
    slot[t] = static_cast<size_t>(std::find(sets_.begin(), sets_.end(), tracks_[t].set) - sets_.begin());
  for (Output& output : outputs_) {
    // Blended in track order: each playing track moves the mix towards its pose by its share of the weight.
    Pose mixed;
    float accumulated = 0.0f;
    for (size_t t = 0; t < tracks_.size(); ++t) {
      const Track& track = tracks_[t];
      // The negated test also passes over a weight that is not a number. What remains is positive,
      // so the division by the sum below is defined.
      if (!track.set || !track.desc.enable || !(track.desc.weight > 0.0f)) continue;
      const uint32_t index = slot[t] < sets_.size() ? output.animation_in_set[slot[t]]
                                                    : AnimationIndex(track.set, output.name.c_str());
      if (index == kNoAnimation) continue;
      Pose pose;
      track.set->GetPose(track.set->GetAnimationPosition(index, track.desc.position), index, &pose);
      // Parts the animation does not key keep the output's rest pose.
      if (!pose.has_scale) std::copy(output.rest.scale, output.rest.scale + 3, pose.scale);
      if (!pose.has_rotation) pose.rotation = output.rest.rotation;
      if (!pose.has_translation) std::copy(output.rest.translation, output.rest.translation + 3, pose.translation);
      accumulated += track.desc.weight;
      // Holds for the first contributing track, whose pose is taken whole because there is no mix
      // yet.
      if (accumulated == track.desc.weight) {
        mixed = pose;
      } else {
        // Dividing by the sum so far keeps a running weighted average. Weights 1, 1 and 2 give
        // fractions 1/2 and then 2/4, which leaves shares of 1/4, 1/4 and 1/2.
        gfxutil::anim::MixPose(mixed, pose, track.desc.weight / accumulated, mixed);
      }
    }
    if (!(accumulated > 0.0f)) continue;  // not animated by any playing track: keeps its last pose
    gfxutil::anim::PoseToMatrix(mixed, &output.matrix->m[0][0]);
  }
}

// Returns from the method that uses it, so it fits only members that return a status code.
#define GFX_CHECK_TRACK(track) \
  if ((track) >= tracks_.size()) return kGfxUtilInvalidCall

int32_t GfxAnimController::SetTrackAnimationSet(uint32_t track, GfxAnimSet* set) {
  GFX_CHECK_TRACK(track);
  // The new reference is taken before the old one is dropped: if the same set is assigned again
  // and the track holds its last reference, the other order would destroy it. Null empties the
  // track.
  if (set) set->AddRef();
  if (tracks_[track].set) tracks_[track].set->Release();
  tracks_[track].set = set;
  return kGfxOk;
}

int32_t GfxAnimController::GetTrackAnimationSet(uint32_t track, GfxAnimSet** set) {
  // `*set` is cleared before the track is checked, so a bad index still leaves null behind.
  if (!set) return kGfxUtilInvalidCall;
  *set = nullptr;
  GFX_CHECK_TRACK(track);
  *set = tracks_[track].set;
  if (*set) (*set)->AddRef();
  return kGfxOk;
}

int32_t GfxAnimController::SetTrackSpeed(uint32_t track, float speed) {
  GFX_CHECK_TRACK(track);
  tracks_[track].desc.speed = speed;
  return kGfxOk;
}

// A ramp already running on the track overwrites this weight at the next advance.
int32_t GfxAnimController::SetTrackWeight(uint32_t track, float weight) {
  GFX_CHECK_TRACK(track);
  tracks_[track].desc.weight = weight;
  return kGfxOk;
}

// The position is stored as given and folded into the period only when a pose is read.
int32_t GfxAnimController::SetTrackPosition(uint32_t track, double position) {
  GFX_CHECK_TRACK(track);
  tracks_[track].desc.position = position;
  return kGfxOk;
}

int32_t GfxAnimController::SetTrackEnable(uint32_t track, bool enable) {
  GFX_CHECK_TRACK(track);
  tracks_[track].desc.enable = enable;
  return kGfxOk;
}

int32_t GfxAnimController::SetTrackPriority(uint32_t track, GfxTrackPriority priority) {
  GFX_CHECK_TRACK(track);
  tracks_[track].desc.priority = priority;
  return kGfxOk;
}

int32_t GfxAnimController::GetTrackDesc(uint32_t track, GfxTrackDesc* desc) const {
  if (!desc) return kGfxUtilInvalidCall;
  GFX_CHECK_TRACK(track);
  *desc = tracks_[track].desc;
  return kGfxOk;
}

// Queues a ramp that begins when the controller's clock reaches `start`. Returns 0 when the track
// is out of range, the transition is not linear or the event list is full.
uint32_t GfxAnimController::KeyTrackWeight(uint32_t track, float weight, double start, double duration,
                                           GfxTransition transition) {
  if (track >= tracks_.size() || transition != kGfxTransitionLinear || events_.size() >= max_events_) return 0;
  const uint32_t handle = next_event_handle_++;
  // When the counter wraps it skips 0, which stands for refusal.
  if (next_event_handle_ == 0) next_event_handle_ = 1;
  events_.push_back(WeightEvent{handle, track, weight, start, duration});
  return handle;
}

// The weight stays where a ramp in progress has brought it.
int32_t GfxAnimController::UnkeyAllTrackEvents(uint32_t track) {
  GFX_CHECK_TRACK(track);
  std::erase_if(events_, [track](const WeightEvent& e) { return e.track == track; });
  return kGfxOk;
}

#undef GFX_CHECK_TRACK

// Carries over the registered sets, the tracks that fit into `max_tracks` and the clock. Outputs
// and queued events are not carried over, so the clone writes no matrices until outputs are
// registered with it.
int32_t GfxAnimController::CloneAnimationController(uint32_t max_outputs, uint32_t max_sets, uint32_t max_tracks,
                                                    uint32_t max_events, GfxAnimController** clone) {
  if (!clone) return kGfxUtilInvalidCall;
  *clone = nullptr;
  // Checked up front so that none of the registrations below runs into the limit.
  if (max_sets < sets_.size()) return kGfxUtilInvalidCall;
  auto* copy = new (std::nothrow) GfxAnimController(max_outputs, max_sets, max_tracks, max_events);
  if (!copy) return kGfxOutOfMemory;
  for (GfxAnimSet* s : sets_) copy->RegisterAnimationSet(s);
  for (uint32_t i = 0; i < max_tracks && i < tracks_.size(); ++i) {
    // Goes through the setter so that the clone's track takes its own reference to the shared set.
    copy->SetTrackAnimationSet(i, tracks_[i].set);
    copy->tracks_[i].desc = tracks_[i].desc;
  }
  copy->time_ = time_;
  *clone = copy;
  return kGfxOk;
}

int32_t GfxUtil_CreateAnimationController(uint32_t max_outputs, uint32_t max_sets, uint32_t max_tracks,
                                          uint32_t max_events, GfxAnimController** controller) {
  if (!controller) return kGfxUtilInvalidCall;
  *controller = new (std::nothrow) GfxAnimController(max_outputs, max_sets, max_tracks, max_events);
  return *controller ? kGfxOk : kGfxOutOfMemory;
}

// Accepts null and returns 0 for it; otherwise returns the references left, 0 meaning the
// controller is gone.
uint32_t GfxUtil_AnimationControllerRelease(GfxAnimController* controller) {
  return controller ? controller->Release() : 0;
}
