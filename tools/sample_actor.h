#pragma once
// The sample game's characters: the actor's frames (root motion, body, head, hand, feet) and animation
// sets with the same root motion as the fixtures' actor, and a skinned figure over a skeleton of its own
// whose every action moves it: legs and arms walking and running, the sword raised and swung in the
// strikes, arms up in leaps, hangs and climbs, a recoil in hits, a slump in defeat, a reach in pickups.
// The sword is held by the hand frame, whose motion the strike trail follows. The player and the opponent
// share the model and differ by their texture.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace sample_actor {

// The skeleton's bones: each is placed at (x, y, z) from its parent at rest (parent -1: the root-motion
// frame) and turns only about the model's x axis (the figure's left-right axis, which the side view looks
// along).
struct Bone {
  const char* name;
  int parent;
  float x, y, z;
};
const std::vector<Bone>& Bones();

// A pose: each bone's turn about x (radians, in the bone order) and the hips' shift in y and z.
struct Pose {
  std::vector<float> angles;
  float hips_y = 0.0f, hips_z = 0.0f;
};
// The pose of an animation of the actor (its name) at `fraction` (0 to 1) of its length.
Pose PoseOf(const std::string& animation, float fraction);
// Where each bone's origin lies in the model (x, y, z) in that pose, in the bone order.
std::vector<std::array<float, 3>> BoneOrigins(const Pose& pose);

// The body box of the actor's named frames at rest, which the game takes from the frames' origins (the
// hand frame left out): z from -0.2 to 0.3, y from 0 to 1.4. Every bone origin of every pose stays inside
// it and above the feet band (y of at least `kLowestBone`), so the figure changes no box of play.
inline constexpr float kBoxBack = -0.2f, kBoxFront = 0.3f, kBoxTop = 1.4f, kLowestBone = 0.15f;

// The X text of the actor: the fixtures' actor's frames and root motion with the skeleton and the skinned
// figure, and the textures of the player (blue and gold), the opponent (red and black, helmeted) and the
// guard (green and grey), each 128 x 128.
std::string ActorText();
archive_builder::Bytes PlayerTexture();
archive_builder::Bytes OpponentTexture();
archive_builder::Bytes GuardTexture();

}  // namespace sample_actor
