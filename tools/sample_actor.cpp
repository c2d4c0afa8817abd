#include "tools/sample_actor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "tests/support/character_files.h"
#include "tools/sample_canvas.h"
#include "tools/sample_mesh.h"

namespace sample_actor {

namespace {

using sample_canvas::Canvas;
using sample_canvas::Colour;
using sample_mesh::BoxFaces;
using sample_mesh::UvRect;
using sample_mesh::Vec3;
using sample_canvas::Shade;

constexpr float kPi = 3.14159265f;
float Radians(float degrees) { return degrees * kPi / 180.0f; }

enum BoneIndex {
  kHips, kTorso, kNeck, kUpperArmLeft, kForearmLeft, kUpperArmRight, kForearmRight, kHand, kThighLeft, kShinLeft,
  kThighRight, kShinRight, kBoneCount
};
constexpr float kHipsHeight = 0.82f;

// A key of a move, in degrees: the torso's lean forward, the head's nod, each upper arm's raise forward
// from hanging down and its elbow's bend, the sword's angle from the forearm (0 along it, 90 forward from
// a hanging arm), each thigh's swing forward and its knee's bend; the hips' lowering and shift ahead.
struct Key {
  float t;
  float torso, head;
  float arm_left, elbow_left, arm_right, elbow_right, sword;
  float thigh_left, knee_left, thigh_right, knee_right;
  float hips_down = 0.0f, hips_ahead = 0.0f;
};
using Move = std::vector<Key>;

Key At(float t, Key key) {
  key.t = t;
  return key;
}

// The moves' poses.
const Key kReady{0, 3, 0, 8, 15, 14, 28, 60, 4, 6, -4, 8};
const Key kBreath{0, 5, -2, 10, 18, 16, 32, 62, 4, 8, -4, 10, 0.01f};
const Key kStance{0, 5, 0, 15, 50, 55, 35, 45, 18, 20, -15, 15, 0.04f};
const Key kGuard{0, 0, 0, 30, 60, 80, 70, 20, 20, 20, -15, 15, 0.04f};
const Key kRaised{0, 0, -5, -15, 20, 100, 70, -10, 25, 15, -15, 15};
const Key kSlash{0, 12, 5, -20, 15, 55, 10, 70, 35, 30, -15, 10, 0.05f};
const Key kFollow{0, 15, 5, -20, 15, 30, 0, 95, 35, 30, -15, 10, 0.05f};
const Key kRecoil{0, -18, -20, -20, 30, 40, 10, 120, -10, 25, 20, 15, 0.05f};
const Key kSlump{0, 34, 35, 10, 10, 15, 5, 150, 45, 110, 10, 100, 0.24f};
const Key kHang{0, 0, -10, 100, 70, 100, 70, 0, 8, 15, -5, 20};
const Key kHangSway{0, 0, -10, 100, 65, 100, 65, 0, 14, 20, 0, 25};
const Key kPull{0, 20, 0, 80, 30, 80, 30, 10, 45, 100, 10, 30};
const Key kTakeOff{0, 15, 0, -30, 30, -20, 30, 60, 30, 60, -10, 30, 0.1f};
const Key kAir{0, 10, 0, 80, 30, 90, 40, 30, 45, 90, -10, 80};
const Key kAirOut{0, 5, 0, 60, 20, 70, 30, 40, 35, 40, -15, 30};
const Key kFalling{0, -5, -10, 95, 20, 95, 30, 20, 20, 40, -5, 20};
const Key kLanding{0, 25, 10, 30, 30, 30, 30, 60, 50, 100, 40, 80, 0.18f};
const Key kCrouch{0, 25, 10, 20, 40, 35, 40, 50, 55, 110, 40, 90, 0.3f};
const Key kCrouchShift{0, 25, 10, 20, 40, 35, 40, 50, 40, 90, 55, 110, 0.3f};
const Key kBend{0, 40, 20, 30, 20, 60, 0, 90, 30, 50, 10, 30, 0.15f};
const Key kUse{0, 10, 10, 90, 100, 20, 30, 60, 4, 6, -4, 8};
const Key kTurnOpen{0, 0, 0, 30, 20, 35, 25, 60, 10, 10, -10, 10, 0.03f};
const Key kVictory{0, -5, -10, 100, 20, 100, 40, 0, 4, 6, -4, 8};
const Key kTaunt{0, 0, -5, 15, 50, 100, 60, 0, 18, 20, -15, 15, 0.04f};
// The walk and run cycles: left leg ahead, passing, right leg ahead, passing.
const Key kWalkA{0, 4, 0, -18, 10, 20, 30, 60, 25, 5, -20, 20};
const Key kWalkPass{0, 4, 0, 0, 12, 12, 30, 60, 5, 5, 10, 45, -0.015f};
const Key kWalkB{0, 4, 0, 18, 10, -5, 30, 60, -20, 20, 25, 5};
const Key kWalkPassB{0, 4, 0, 0, 12, 12, 30, 60, 10, 45, 5, 5, -0.015f};
const Key kRunA{0, 14, 0, -25, 60, 20, 70, 50, 42, 20, -25, 70};
const Key kRunPass{0, 14, 0, 0, 60, 10, 70, 50, 10, 60, 10, 30, -0.04f};
const Key kRunB{0, 14, 0, 20, 60, -15, 70, 50, -25, 70, 42, 20};
const Key kRunPassB{0, 14, 0, 0, 60, 10, 70, 50, 10, 30, 10, 60, -0.04f};

Move Cycle(const Key& a, const Key& pass, const Key& b, const Key& pass_b) {
  return {At(0, a), At(0.25f, pass), At(0.5f, b), At(0.75f, pass_b), At(1, a)};
}

bool Has(const std::string& name, std::initializer_list<const char*> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](const char* p) { return name.find(p) != std::string::npos; });
}

// The move an animation shows, by what its name says.
Move MoveOf(const std::string& n) {
  if (Has(n, {"Defeat", "Killed", "Deadly", "Lying", "GroundFall", "FatalHit", "StruckLying", "KnockedDown"}))
    return {At(0, kRecoil), At(0.5f, kLanding), At(1, kSlump)};
  if (Has(n, {"Hit", "Struck", "Knocked", "Bumped", "Pushed", "ContestLost", "Stagger"}))
    return {At(0, kReady), At(0.3f, kRecoil), At(1, kReady)};
  if (Has(n, {"Strike", "Riposte", "FinishingBlow", "FinishRelease", "ClosingMove", "ExchangeStep", "ContestWon"}))
    return {At(0, kStance), At(0.3f, kRaised), At(0.6f, kSlash), At(0.8f, kFollow), At(1, kStance)};
  if (Has(n, {"Parry", "Guard", "Counter", "Brace"})) return {At(0, kStance), At(0.4f, kGuard), At(1, kStance)};
  if (Has(n, {"Taunt"})) return {At(0, kStance), At(0.5f, kTaunt), At(1, kStance)};
  if (Has(n, {"Engaged"}) && Has(n, {"Advance", "Approach", "Step", "RunIn"}))
    return {At(0, kStance), At(0.5f, kGuard), At(1, kStance)};
  if (Has(n, {"Engage"})) return {At(0, kStance), At(0.5f, kBreath), At(1, kStance)};
  if (Has(n, {"Land"})) return {At(0, kAirOut), At(0.3f, kLanding), At(1, kReady)};
  if (Has(n, {"Leap", "Jump", "Hop"})) return {At(0, kTakeOff), At(0.4f, kAir), At(1, kAirOut)};
  if (Has(n, {"Lift", "ClimbOnto", "ClimbOut", "ClimbPull", "PullUp", "ClimbToLedge"}))
    return {At(0, kHang), At(0.5f, kPull), At(1, kReady)};
  if (Has(n, {"Hang", "Climb", "Ledge", "Frame", "DropToLedge"}))
    return {At(0, kHang), At(0.5f, kHangSway), At(1, kHang)};
  if (Has(n, {"Fall"})) return {At(0, kFalling), At(0.5f, kAirOut), At(1, kFalling)};
  if (Has(n, {"Run"})) return Cycle(kRunA, kRunPass, kRunB, kRunPassB);
  if (Has(n, {"Walk", "Step", "Exit", "CrouchDash"})) return Cycle(kWalkA, kWalkPass, kWalkB, kWalkPassB);
  if (Has(n, {"Crouch", "Low", "Duck", "Roll"})) return {At(0, kCrouch), At(0.5f, kCrouchShift), At(1, kCrouch)};
  if (Has(n, {"Take", "UseItem", "HoldAttachment"}))
    return {At(0, kReady), At(0.4f, kBend), At(0.7f, kUse), At(1, kReady)};
  if (Has(n, {"Turn"})) return {At(0, kReady), At(0.5f, kTurnOpen), At(1, kReady)};
  if (Has(n, {"LevelDone"})) return {At(0, kReady), At(0.5f, kVictory), At(1, kVictory)};
  return {At(0, kReady), At(0.5f, kBreath), At(1, kReady)};
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The bones' turns of a key (in the bone order), radians.
std::vector<float> Angles(const Key& k) {
  std::vector<float> a(kBoneCount, 0.0f);
  a[kTorso] = Radians(k.torso);
  a[kNeck] = Radians(k.head);
  // A limb hangs along -y: a turn by -angle swings it forward; a knee bends backward.
  a[kUpperArmLeft] = Radians(-k.arm_left);
  a[kForearmLeft] = Radians(-k.elbow_left);
  a[kUpperArmRight] = Radians(-k.arm_right);
  a[kForearmRight] = Radians(-k.elbow_right);
  // The blade lies along the hand frame's -z, which a turn by -90 degrees lays along the forearm.
  a[kHand] = Radians(-(90.0f + k.sword));
  a[kThighLeft] = Radians(-k.thigh_left);
  a[kShinLeft] = Radians(k.knee_left);
  a[kThighRight] = Radians(-k.thigh_right);
  a[kShinRight] = Radians(k.knee_right);
  return a;
}

// A point (y, z) turned about x as the runtime's rotation matrix turns a row vector.
std::array<float, 2> Turn(float y, float z, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {y * c - z * s, y * s + z * c};
}

struct Placed {
  float y, z, angle;  // the bone's origin in the model and its total turn
};

std::vector<Placed> Place(const Pose& pose) {
  const std::vector<Bone>& bones = Bones();
  std::vector<Placed> placed(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    const Bone& b = bones[i];
    float y = b.y, z = b.z;
    if (i == kHips) {
      y += pose.hips_y;
      z += pose.hips_z;
    }
    if (b.parent < 0) {
      placed[i] = {y, z, pose.angles[i]};
    } else {
      const Placed& p = placed[static_cast<size_t>(b.parent)];
      const std::array<float, 2> at = Turn(y, z, p.angle);
      placed[i] = {p.y + at[0], p.z + at[1], p.angle + pose.angles[i]};
    }
  }
  return placed;
}

// The pose of a key, the hips shifted (as little as will do) so that every bone lies within the box with
// a margin.
Pose PoseOfKey(const Key& k) {
  Pose pose;
  pose.angles = Angles(k);
  pose.hips_y = -k.hips_down;
  pose.hips_z = k.hips_ahead;
  constexpr float kMargin = 0.04f;
  float lo = 1e9f, hi = -1e9f;
  const std::vector<Placed> placed = Place(pose);
  for (size_t i = 0; i < placed.size(); ++i) {
    if (i == kHand) continue;  // the game leaves the hand frame out of the box
    lo = std::min(lo, placed[i].z);
    hi = std::max(hi, placed[i].z);
  }
  // Every bone hangs from the hips: moving them moves all.
  float shift = 0.0f;
  if (hi > kBoxFront - kMargin) shift = kBoxFront - kMargin - hi;
  if (lo + shift < kBoxBack + kMargin) shift = kBoxBack + kMargin - lo;
  pose.hips_z += shift;
  return pose;
}

// Numbers of the X text.
std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
  return text;
}

// Texture rectangles of the 128 x 128 atlas, in texels.
UvRect Rect(int x0, int y0, int x1, int y1) {
  return {static_cast<float>(x0) / 128.0f, static_cast<float>(y0) / 128.0f, static_cast<float>(x1) / 128.0f,
          static_cast<float>(y1) / 128.0f};
}
UvRect Flipped(UvRect r) {
  std::swap(r.u0, r.u1);
  return r;
}
const UvRect kTunicRect = Rect(0, 0, 32, 48);
const UvRect kBeltRect = Rect(32, 0, 64, 16);
const UvRect kSkinRect = Rect(64, 0, 80, 16);
const UvRect kProfileRect = Rect(80, 0, 112, 32);
const UvRect kHairRect = Rect(112, 0, 128, 16);
const UvRect kFaceRect = Rect(112, 16, 128, 32);
const UvRect kSleeveRect = Rect(32, 16, 48, 48);
const UvRect kGloveRect = Rect(48, 16, 64, 32);
const UvRect kTrousersRect = Rect(0, 48, 16, 96);
const UvRect kBootRect = Rect(16, 48, 32, 64);
const UvRect kBladeRect = Rect(64, 32, 96, 40);
const UvRect kGuardRect = Rect(96, 32, 112, 40);
const UvRect kHiltRect = Rect(112, 32, 128, 40);

struct Look {
  Colour tunic, trim, trousers, boots, skin, hair, glove, eye;
  bool helmet;
};

archive_builder::Bytes Paint(const Look& look, uint32_t seed) {
  Canvas c(128, 128, 0xFF808080);
  c.Fill(0, 0, 32, 48, look.tunic);
  c.Grain(0, 0, 32, 48, 0.12f, seed);
  c.Fill(0, 0, 32, 3, look.trim);
  c.Fill(14, 0, 18, 48, look.trim);  // the tunic's front seam
  c.Fill(0, 44, 32, 48, look.trim);
  c.Fill(32, 0, 64, 16, look.trousers);
  c.Fill(32, 5, 64, 11, look.trim);  // the belt
  c.Fill(44, 5, 52, 11, 0xFFD8C060);  // its buckle
  c.Fill(64, 0, 80, 16, look.skin);
  c.Grain(64, 0, 80, 16, 0.05f, seed + 1);
  // The head's side: the back of the head on the left, the face on the right.
  c.Fill(80, 0, 112, 32, look.skin);
  c.Fill(80, 0, 112, 9, look.hair);
  c.Fill(80, 0, 95, 24, look.hair);
  if (look.helmet) {
    c.Fill(80, 0, 112, 12, look.trim);
    c.Fill(80, 10, 112, 13, 0xFF202020);
  }
  c.Fill(102, 13, 106, 17, 0xFFFFFFFF);
  c.Fill(104, 14, 106, 17, look.eye);
  c.Fill(107, 23, 112, 25, Shade(look.skin, 0.7f));  // the mouth
  c.Fill(112, 0, 128, 16, look.helmet ? look.trim : look.hair);
  c.Grain(112, 0, 128, 16, 0.15f, seed + 2);
  c.Fill(112, 16, 128, 32, look.skin);
  c.Fill(112, 16, 128, 20, look.helmet ? look.trim : look.hair);
  c.Fill(114, 22, 117, 25, look.eye);
  c.Fill(123, 22, 126, 25, look.eye);
  c.Fill(32, 16, 48, 48, look.tunic);
  c.Fill(32, 44, 48, 48, look.trim);
  c.Grain(32, 16, 48, 48, 0.12f, seed + 3);
  c.Fill(48, 16, 64, 32, look.glove);
  c.Fill(0, 48, 16, 96, look.trousers);
  c.Grain(0, 48, 16, 96, 0.1f, seed + 4);
  c.Fill(16, 48, 32, 64, look.boots);
  c.Fill(16, 61, 32, 64, Shade(look.boots, 0.6f));
  // The blade: steel lighter along its edge.
  for (int y = 32; y < 40; ++y)
    c.Fill(64, y, 96, y + 1, sample_canvas::Mix(0xFF8090A0, 0xFFF0F4FF, static_cast<float>(y - 32) / 7.0f));
  c.Fill(96, 32, 112, 40, 0xFFD8B040);
  c.Fill(112, 32, 128, 40, 0xFF4A2C18);
  return c.Dds();
}

}  // namespace

const std::vector<Bone>& Bones() {
  static const std::vector<Bone> bones = {
      {"Hips", -1, 0.0f, kHipsHeight, 0.0f},   {"Torso", kHips, 0.0f, 0.08f, 0.0f},
      {"Neck", kTorso, 0.0f, 0.47f, 0.01f},    {"UpperArmLeft", kTorso, -0.21f, 0.42f, 0.0f},
      {"ForearmLeft", kUpperArmLeft, 0.0f, -0.3f, 0.0f}, {"UpperArmRight", kTorso, 0.21f, 0.42f, 0.0f},
      {"ForearmRight", kUpperArmRight, 0.0f, -0.3f, 0.0f}, {"Hand", kForearmRight, 0.0f, -0.27f, 0.0f},
      {"ThighLeft", kHips, -0.09f, -0.02f, 0.0f}, {"ShinLeft", kThighLeft, 0.0f, -0.4f, 0.0f},
      {"ThighRight", kHips, 0.09f, -0.02f, 0.0f}, {"ShinRight", kThighRight, 0.0f, -0.4f, 0.0f},
  };
  return bones;
}

Pose PoseOf(const std::string& animation, float fraction) {
  const Move move = MoveOf(animation);
  size_t i = 0;
  while (i + 2 < move.size() && move[i + 1].t <= fraction) ++i;
  const Key& a = move[i];
  const Key& b = move[i + 1];
  const float span = b.t - a.t;
  const float t = span > 0 ? std::clamp((fraction - a.t) / span, 0.0f, 1.0f) : 0.0f;
  // Between keys the runtime turns each bone evenly and moves the hips in a line, as here.
  const Pose pa = PoseOfKey(a), pb = PoseOfKey(b);
  Pose pose;
  pose.angles.resize(pa.angles.size());
  for (size_t j = 0; j < pa.angles.size(); ++j) pose.angles[j] = Lerp(pa.angles[j], pb.angles[j], t);
  pose.hips_y = Lerp(pa.hips_y, pb.hips_y, t);
  pose.hips_z = Lerp(pa.hips_z, pb.hips_z, t);
  return pose;
}

std::vector<std::array<float, 3>> BoneOrigins(const Pose& pose) {
  const std::vector<Placed> placed = Place(pose);
  std::vector<std::array<float, 3>> out;
  float x = 0.0f;
  std::vector<float> xs(Bones().size());
  for (size_t i = 0; i < placed.size(); ++i) {
    const Bone& b = Bones()[i];
    xs[i] = b.x + (b.parent >= 0 ? xs[static_cast<size_t>(b.parent)] : 0.0f);
    x = xs[i];
    out.push_back({x, placed[i].y, placed[i].z});
  }
  return out;
}

std::string ActorText() {
  const std::vector<Bone>& bones = Bones();
  // The bind pose is the rest pose, every bone only moved from its parent: its origin in the model is the
  // sum of the moves, and its skin offset the move back.
  std::vector<Vec3> origin(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    const Vec3 parent = bones[i].parent >= 0 ? origin[static_cast<size_t>(bones[i].parent)] : Vec3{};
    origin[i] = {parent.x + bones[i].x, parent.y + bones[i].y, parent.z + bones[i].z};
  }
  sample_mesh::MeshBuilder mesh;
  auto box = [&](int bone, Vec3 lo, Vec3 hi, const BoxFaces& faces) {
    const Vec3 o = origin[static_cast<size_t>(bone)];
    mesh.AddBox({o.x + lo.x, o.y + lo.y, o.z + lo.z}, {o.x + hi.x, o.y + hi.y, o.z + hi.z}, faces, 0, bone);
  };
  box(kHips, {-0.17f, -0.1f, -0.15f}, {0.17f, 0.09f, 0.16f}, BoxFaces::All(kBeltRect));
  box(kTorso, {-0.18f, 0.0f, -0.15f}, {0.18f, 0.46f, 0.18f}, BoxFaces::All(kTunicRect));
  BoxFaces head = BoxFaces::All(kSkinRect);
  head.uv[0] = Flipped(kProfileRect);
  head.uv[1] = kProfileRect;
  head.uv[3] = kHairRect;
  head.uv[4] = kHairRect;
  head.uv[5] = kFaceRect;
  box(kNeck, {-0.12f, 0.0f, -0.13f}, {0.12f, 0.28f, 0.15f}, head);
  for (int side : {kUpperArmLeft, kUpperArmRight}) {
    box(side, {-0.065f, -0.31f, -0.07f}, {0.065f, 0.05f, 0.07f}, BoxFaces::All(kSleeveRect));
    box(side + 1, {-0.058f, -0.28f, -0.062f}, {0.058f, 0.0f, 0.062f}, BoxFaces::All(kGloveRect));
  }
  box(kForearmLeft, {-0.065f, -0.35f, -0.065f}, {0.065f, -0.25f, 0.065f}, BoxFaces::All(kSkinRect));
  // The fist and the sword in it, its blade along the hand frame's -z.
  box(kHand, {-0.065f, -0.065f, -0.065f}, {0.065f, 0.065f, 0.065f}, BoxFaces::All(kSkinRect));
  box(kHand, {-0.015f, -0.02f, 0.04f}, {0.015f, 0.02f, 0.12f}, BoxFaces::All(kHiltRect));
  box(kHand, {-0.03f, -0.12f, -0.09f}, {0.03f, 0.12f, -0.05f}, BoxFaces::All(kGuardRect));
  box(kHand, {-0.014f, -0.045f, -0.66f}, {0.014f, 0.045f, -0.08f}, BoxFaces::All(kBladeRect));
  for (int side : {kThighLeft, kThighRight}) {
    box(side, {-0.08f, -0.41f, -0.095f}, {0.08f, 0.03f, 0.095f}, BoxFaces::All(kTrousersRect));
    box(side + 1, {-0.07f, -0.33f, -0.08f}, {0.07f, 0.0f, 0.08f}, BoxFaces::All(kTrousersRect));
    box(side + 1, {-0.075f, -0.4f, -0.1f}, {0.075f, -0.29f, 0.2f}, BoxFaces::All(kBootRect));
  }
  std::vector<sample_mesh::MeshBuilder::Bone> skin;
  for (size_t i = 0; i < bones.size(); ++i)
    skin.push_back({bones[i].name, sample_mesh::Translation(-origin[i].x, -origin[i].y, -origin[i].z)});

  // The frames: the fixtures' actor's (character_files.h) with the skeleton under the root-motion frame
  // and the hand at the end of the right arm.
  std::ostringstream x;
  x << "xof 0303txt 0032\nAnimTicksPerSecond { 100; }\nFrame Root {\n Frame Motion {\n"
    << "  Frame Body {\n   FrameTransformMatrix { " << sample_mesh::TranslationMatrixText(0, 1, 0) << " }\n"
    << "   Frame Head { FrameTransformMatrix { " << sample_mesh::TranslationMatrixText(0, 0.4f, 0.2f) << " } }\n"
    << "   Frame Attach { FrameTransformMatrix { " << sample_mesh::TranslationMatrixText(0, 0, 0) << " } }\n  }\n"
    << "  Frame Foot { FrameTransformMatrix { " << sample_mesh::TranslationMatrixText(0, 0.02f, 0.3f) << " } }\n"
    << "  Frame Heel { FrameTransformMatrix { " << sample_mesh::TranslationMatrixText(0, 0.04f, -0.2f) << " } }\n";
  // Children follow their parents in the bone order: each bone's frame opens, then its children's.
  std::function<void(int, int)> write = [&](int index, int depth) {
    const Bone& b = bones[static_cast<size_t>(index)];
    const std::string pad(static_cast<size_t>(depth), ' ');
    x << pad << "Frame " << b.name << " {\n" << pad << " FrameTransformMatrix { "
      << sample_mesh::TranslationMatrixText(b.x, b.y, b.z) << " }\n";
    for (size_t c = 0; c < bones.size(); ++c)
      if (bones[c].parent == index) write(static_cast<int>(c), depth + 1);
    x << pad << "}\n";
  };
  write(kHips, 2);
  x << " }\n Frame Skin {\n" << mesh.Text("ActorMesh", {"1"}, skin) << " }\n}\n";

  // Every animation set: the root motion as the fixtures' actor has it, and the figure's move.
  for (const character_files::ActorAnimation& a : character_files::ActorAnimations()) {
    x << "AnimationSet " << a.name << " {\n" << character_files::MotionAnimationText(a);
    const Move move = MoveOf(a.name);
    std::vector<int> ticks;
    for (const Key& k : move) ticks.push_back(static_cast<int>(std::lround(k.t * static_cast<float>(a.ticks))));
    std::vector<Pose> poses;
    for (const Key& k : move) poses.push_back(PoseOfKey(k));
    for (size_t b = 0; b < bones.size(); ++b) {
      x << " Animation { { " << bones[b].name << " } AnimationKey { 0; " << move.size() << "; ";
      for (size_t k = 0; k < move.size(); ++k) {
        const float half = poses[k].angles[b] / 2.0f;
        x << ticks[k] << ";4;" << Num(std::cos(half)) << "," << Num(std::sin(half)) << ",0.0,0.0;;"
          << (k + 1 == move.size() ? "; }" : ", ");
      }
      if (b == kHips) {
        x << " AnimationKey { 2; " << move.size() << "; ";
        for (size_t k = 0; k < move.size(); ++k)
          x << ticks[k] << ";3;0.0," << Num(kHipsHeight + poses[k].hips_y) << "," << Num(poses[k].hips_z) << ";;"
            << (k + 1 == move.size() ? "; }" : ", ");
      }
      x << " }\n";
    }
    x << "}\n";
  }
  return x.str();
}

archive_builder::Bytes PlayerTexture() {
  return Paint({0xFF2A4C9A, 0xFFD4A843, 0xFF4A3424, 0xFF5A3A1E, 0xFFE2B48C, 0xFF3A2414, 0xFF7A5230, 0xFF203060,
                false},
               11);
}

archive_builder::Bytes GuardTexture() {
  return Paint({0xFF3C6A3A, 0xFF8A8A80, 0xFF5A5048, 0xFF3A3028, 0xFFD8AC88, 0xFF8A6A40, 0xFF6A6058, 0xFF304020,
                false},
               37);
}

archive_builder::Bytes OpponentTexture() {
  return Paint({0xFF9A1E1E, 0xFF303034, 0xFF1E1E22, 0xFF141416, 0xFFC89C7C, 0xFF101010, 0xFF2A2A2E, 0xFFC01010,
                true},
               23);
}

}  // namespace sample_actor
