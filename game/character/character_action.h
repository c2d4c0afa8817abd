#pragma once
// The base of a character's actions: each action is a state of the character's ActionRegistry with the
// animation it plays and at which speed, the flags word that tells the motion code how to move, two
// tables of transitions that react to the command bits, and the transition that runs when the animation
// has played out. Its Update is the heart of the character's step.

#include <cstdint>

#include "game/framework/state_machine.h"

class ActionRegistry;
class Character;

// Commands 0 to 18 have an entry in each table; 0 to 3 are the directions, taken relative to the facing.
inline constexpr int kTransitionCount = 19;
inline constexpr int kExtraAnimationCapacity = 8;

// Bits of an action's flags word (the character keeps the current action's copy in actionFlags).
inline constexpr uint32_t kActionSnapSupport = 0x1;           // the support test snaps to the surface
inline constexpr uint32_t kActionGroundResponseA = 0x2;       // the ground response runs (with 0x4)
inline constexpr uint32_t kActionGroundResponseB = 0x4;
inline constexpr uint32_t kActionWallResponse = 0x8;
inline constexpr uint32_t kActionRootMotion = 0x20;           // the velocity comes from the model's motion
inline constexpr uint32_t kActionUseVelocityX = 0x40;         // velocityX = actionVelocityX
inline constexpr uint32_t kActionSideMark = 0x80;             // marked on every action of a side character
inline constexpr uint32_t kActionInheritFlags = 0x100;        // Enter keeps the previous action's flags
inline constexpr uint32_t kActionAnchor = 0x400;              // the presented position carries the motion
inline constexpr uint32_t kActionBackwards = 0x800;           // the velocity pointed against the facing
inline constexpr uint32_t kActionCeilingResponse = 0x10000;
inline constexpr uint32_t kActionFeetClipFront = 0x40000;
inline constexpr uint32_t kActionFeetClipBack = 0x80000;
inline constexpr uint32_t kActionNoContactPush = 0x100000;
inline constexpr uint32_t kActionUseVelocityY = 0x400000;     // velocityY = actionVelocityY
inline constexpr uint32_t kActionKeepFeetBox = 0x2000000;
inline constexpr uint32_t kActionEdgeSlide = 0x8000000;
inline constexpr uint32_t kActionForceObjectTest = 0x10000000;
inline constexpr uint32_t kActionBodyClipFront = 0x20000000;
inline constexpr uint32_t kActionBodyClipBack = 0x40000000;

// A transition handler: (character, target, argument). Non-zero means it changed or queued the
// character's action, which stops the rest of the step's scans. Every handler is a Character operation
// of this form, so a table entry names it as &Character::GoToAction.
using TransitionHandler = uint8_t (Character::*)(int32_t target, int32_t argument);

struct ActionTransition {
  TransitionHandler handler;  // none: the entry is empty; the other words count only while it is set
  int32_t target;             // usually an action id
  int32_t argument;
  // Command table: 0 fires on every step the command is held, any other value on the step it starts.
  // End table: 0 fires on every step it is not held, any other value on the step it is released.
  uint8_t mode;
};

class CharacterAction : public State {
 public:
  // Defaults of every field; the handlers of all tables empty.
  CharacterAction(ActionRegistry* registry, Character* character);
  ~CharacterAction() override = default;
  CharacterAction(const CharacterAction&) = delete;
  CharacterAction& operator=(const CharacterAction&) = delete;

  // The base parts the action classes call from their overrides.
  void Enter() override;
  void Exit() override;
  void Update() override;

  // The class's name (a string of the game's data); the base gives a generic one.
  virtual const char* GetName() const;
  // The class's set-up, run once by the registry right after it registered the action.
  virtual void Init() {}
  virtual void SetFlagsInherit() { flags = kActionInheritFlags; }
  virtual void ClearFlags() { flags = 0; }

  // Speed as signed 16.16. A name the model does not have keeps mainAnimation; the speed is still set.
  void SetAnimation(const char* name, int32_t speed);
  // Writes the index (-1 when the model lacks the name) into the next entry and counts it only when
  // found. A ninth addition is refused with a log line.
  void AddAnimation(const char* name);

  // Variant choices of the answering actions (held with the action classes' common form):
  // one of the set bits of `mask` below the extra count, at random (GameRand), becomes the variant and its
  // extra animation the main animation; nothing changes when no bit is left.
  void ChooseRandomVariant(uint32_t mask);
  void ChooseVariant(uint32_t mask) { ChooseRandomVariant(mask); }
  // The variant of the action the character left, when it indexes an extra animation; else -1.
  void InheritVariant();
  // A blend time that follows the running action's animation length and speed.
  void SetBlendFromCurrentAction();
  // The player's character plays the last of the extra animations (variant -1 when there are none).
  bool IsPlayerOnLastVariant() const;

  Character* character;
  ActionRegistry* registry;  // the same object as the State owner
  uint8_t taken;             // a handler fired this step: the remaining scans are skipped
  int32_t stepCount;         // steps since Enter
  int32_t mainAnimation;     // index in the character's model; -1 none
  int32_t variant;           // spare index for the action classes; the base never reads it
  int32_t extraAnimationCount;
  int32_t extraAnimations[kExtraAnimationCapacity];
  float speed;
  float blendTime;
  uint8_t alternateTrack;  // passed to AnimatedModel::PlayAnimation
  uint32_t flags;
  ActionTransition commandTransitions[kTransitionCount];
  ActionTransition commandEndTransitions[kTransitionCount];
  ActionTransition endTransition;  // its mode is not read

 protected:
  // For an Exit override that sends the registry to another action than the one requested.
  void ReplacePendingAction(int id);

 private:
  // One scan of a table; true when its entry for command k fires this step.
  bool Fires(const ActionTransition& entry, int k, bool end_table) const;
  void Scan(ActionTransition (&table)[kTransitionCount], bool end_table);
};
