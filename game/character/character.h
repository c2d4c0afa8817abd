#pragma once
// A level entity that moves and acts: the player, the characters the AI drives and the player's companion.
// It is made for every object record of type codes 3 to 14, keeps its code as its kind and presents itself
// to the world as type code 3. It owns its action registry (191 actions), an optional command list, an
// optional owned controller and auxiliary state, its texture sets and its trail model; the animated model
// and the other render objects belong to the scene. Its controller (the EntityRoot link) sets its command
// bits every step; its current action moves it and reacts to them.
//
// Positions, sizes, distances and velocities are signed 16.16 (0x10000 is one collision cell), x to the
// right and y upwards, velocities per step; `facing` is +1 (right) or -1 (left).
//
// The operations are grouped by the file that holds them (character_<topic>.cpp). The character overrides
// Entity operations under the Entity's names: SetOn (the character's visibility), Halt (StopSounds),
// SyncRender (SyncRenderObjects), OnRegionChanged (RegionChanged), SaveState and LoadState (the character's
// state record). The world notes the objects each character meets in its
// interaction pass (World::NoteObjectsAtCharacters, NoteObject).

#include <cstdint>

#include "game/character/character_action.h"
#include "game/world/model_entity.h"

class ActionRegistry;
class AnimatedModel;
class CharacterModel;
struct CharacterRecord;
class CommandList;
class Controller;
class Drawable;
class MemoryStream;
class Renderer;
class Stream;
struct Frame;
struct SoundSlot;
struct TextureSet;

// The controller of a character is any object its EntityRoot link names.
using CharacterController = Controller;

inline constexpr int32_t kFlashFrameCapacity = 3;
inline constexpr int32_t kCharacterTypeCode = 3;

class Character : public ModelEntity {
 public:
  // --- Construction and the level record (character.cpp) ---------------------------------------------

  // Entity flags 3 and every field at its initial value.
  Character(int32_t type_code, World* world);
  // Releases the flash and record texture sets, the registry, the command list, the owned controller and
  // the auxiliary state; the trail model and the render objects stay the scene's.
  ~Character() override;

  // The rest of the level record after the entity part, and everything built from it. False after a data
  // fault named after the stream's file.
  bool Read(MemoryStream& stream) override;

  // --- Entity operations the character overrides ---------------------------------------------------------

  // The character's visibility (character_sounds.cpp): a character that started hidden is shown again.
  void SetOn(uint8_t on) override;
  // StopSounds (character_sounds.cpp).
  void Halt() override;
  // SyncRenderObjects (character_render_sync.cpp).
  void SyncRender(Renderer* renderer) override;
  // RegionChanged with the region it entered, compared with the one it left (character_interactions.cpp).
  void OnRegionChanged(Entity* previous_region) override;
  // The character's state record (character_state.cpp).
  void SaveState(Stream& stream) override;
  void LoadState(Stream& stream) override;

  // --- Step update (character_update.cpp) ---------------------------------------------------------------

  // Once per step: commands, the command list, the action machine (which moves the character), the
  // per-kind hooks, sounds, countdowns, the exit region, the presented position and the idle flag.
  void Update() override;

  // The per-step hooks the update calls, in slot order after the Entity operations and PlaceAtEntity.
  // StepHook1 is UpdateNamedModel (1 while the named model's animation plays); StepHook2 and StepHook3 are
  // UpdateBodyEffects and UpdateContactSounds; the kind hooks run CheckExchangePartner,
  // CheckCaughtByPlayer, UpdateEngagedEffects and UpdateAttachmentBinding (their topics settle which).
  virtual void PlaceAtEntity(const char* entity_name, int32_t new_facing);
  virtual uint8_t StepHook1();
  virtual void StepHook2();
  virtual void StepHook3();
  virtual void StepKind6();
  virtual void StepKind7();
  virtual void StepSpecialModel();
  virtual void StepKind10();

  // --- Motion (character_motion.cpp) ------------------------------------------------------------------

  // One motion step, from the current action's base Update after the animation advanced.
  void UpdateMotion();

  // --- Model placement and body boxes (character_boxes.cpp) -------------------------------------------

  // Places the model at the position and facing and derives the body and feet boxes from its frames.
  void UpdateModelAndBoxes();
  // The body box: x + bodyBoxLeft, x + bodyBoxRight, y + bodyBoxBottom, y + bodyBoxTop.
  void GetBox(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) override;
  // The body box's centre, halves rounded toward zero.
  void GetCenter(int32_t* cx, int32_t* cy) override;
  void GetCentre(int32_t* cx, int32_t* cy) { GetCenter(cx, cy); }
  // The feet box against the entity's box, touching edges included.
  uint8_t OverlapsEntityBox(Entity* entity);
  // The position inside the entity's box, edges included.
  uint8_t IsPositionInEntityBox(Entity* entity);
  uint8_t IsInsideEntityBox(Entity* entity) { return IsPositionInEntityBox(entity); }

  // --- Queries and exchange counters (character_queries.cpp) ------------------------------------------

  // -1 while no action is current.
  int32_t GetCurrentActionId() const;
  uint32_t GetActionFlags() const { return actionFlags; }
  int32_t GetActionStepCount() const;
  float GetCurrentActionSpeed() const;
  int32_t GetCurrentActionVariant() const;
  int32_t GetTimedSoundStart() const { return timedSoundStart; }
  // The length of the current action's main animation (with the action classes' common form).
  int32_t GetCurrentActionAnimationLength() const;
  // -1 when the model has no animation of that name (or no model).
  int32_t FindAnimation(const char* name) const;
  // Loads the trail settings file (by name or id) into the trail model.
  void LoadModelData(const char* file_name);
  void LoadModelData(int32_t file_id);
  void ResetModelTrail();
  // n for n > 3; a direction 0..3 taken relative to the facing: (n - facing + 1) & 3.
  int32_t MapCommandToFacing(int32_t n) const;

  uint8_t IsKind4() const { return kind == 4; }
  uint8_t IsKind5() const { return kind == 5; }
  uint8_t IsKind6() const { return kind == 6; }
  uint8_t IsKind7() const { return kind == 7; }
  uint8_t IsKind10() const { return kind == 10; }
  uint8_t IsKind12() const { return kind == 12; }
  uint8_t IsKind14() const { return kind == 14; }
  // One of the two special model files (the second only on level 20), or kind 8 or 9.
  uint8_t UsesSpecialModel() const;
  uint8_t HasSideIndex() const { return sideIndex >= 0; }
  static uint8_t IsOpposingSide(const Character* a, const Character* b);
  uint8_t IsFacingTowards(const Entity* other) const;
  uint8_t IsLevelWithTarget() const;
  uint8_t HasActionFlag200() const { return (actionFlags & 0x200) != 0; }
  uint8_t IsFlag1OrInActions86To106() const;
  uint8_t IsFlag1OrInActions42To46() const;
  uint8_t CanBeKnockedDown() const { return IsFlag1OrInActions42To46(); }
  uint8_t IsInActions20To28Or66To68() const;
  uint8_t IsInActions86To106() const;
  uint8_t IsInActions115To162() const;
  uint8_t IsInActions153To155() const;
  uint8_t IsInListedActionsA() const;
  uint8_t IsInStrikeAction() const;
  uint8_t IsInAction125WithArg375() const;
  uint8_t WasInActions120To122() const;

  // Starts the counters of an exchange; with `leader` set the opponent's too, as the follower. A leader
  // without an opponent resets only its own.
  void ResetOpponentCounters(uint8_t leader);
  // 0, 1 or 2 as opponentCounter is below, equal to or above the opponent's (an absent one counts 0).
  int32_t CompareCounterWithOpponent() const;

  // --- Requests and transition handlers (character_handlers.cpp) --------------------------------------

  // Marks the current action taken, drops the queued action and requests `id` at the registry's next
  // update (at once while nothing is current). The last request before that update wins.
  void RequestAction(int32_t id);

  // Handlers: (target, argument) -> non-zero when the step's scans stop.
  uint8_t GoToAction(int32_t target, int32_t argument = 0);
  uint8_t QueueAction(int32_t target, int32_t argument = 0);
  uint8_t GoToActionByStepCount(int32_t target, int32_t argument);
  uint8_t GoToActionAfterTimedMove(int32_t target, int32_t argument = 0);
  uint8_t GoToActionUnlessDirectionCommand(int32_t target, int32_t argument);
  uint8_t GoToActionByBackCommand(int32_t target, int32_t argument) {
    return GoToActionUnlessDirectionCommand(target, argument);
  }
  uint8_t GoToFollowAction(int32_t target = 0, int32_t argument = 0);
  uint8_t GoToFollowUpAction(int32_t target = 0, int32_t argument = 0) { return GoToFollowAction(target, argument); }
  uint8_t GoToAlternateFollowAction(int32_t target = 0, int32_t argument = 0);
  uint8_t GoToTurnFollowUpAction(int32_t target = 0, int32_t argument = 0) {
    return GoToAlternateFollowAction(target, argument);
  }
  uint8_t GoToActionReleasingOpponent(int32_t target, int32_t argument);
  uint8_t DisengageOrGoToAction(int32_t target, int32_t argument) { return GoToActionReleasingOpponent(target, argument); }
  uint8_t GoToActionBySupport(int32_t target, int32_t argument);
  uint8_t GoToActionByGroundTest(int32_t target, int32_t argument) { return GoToActionBySupport(target, argument); }
  uint8_t GoToActionByLedgeFlag(int32_t target, int32_t argument);
  uint8_t GoToActionByOpponentDistance(int32_t target, int32_t argument);
  uint8_t ChooseByOpponentDistance(int32_t target, int32_t argument) { return GoToActionByOpponentDistance(target, argument); }
  uint8_t UseNearbyObject(int32_t target = 0, int32_t argument = 0);
  uint8_t UseExitObject(int32_t target = 0, int32_t argument = 0);
  uint8_t EnterLinkedObject(int32_t target = 0, int32_t argument = 0) { return UseExitObject(target, argument); }
  // The target is the delay in milliseconds.
  uint8_t CompleteLevel(int32_t delay_ms, int32_t argument = 0);
  // The target is a command number.
  uint8_t BufferCommand(int32_t command, int32_t argument = 0);
  uint8_t SkipCommand(int32_t index, int32_t argument = 0);
  uint8_t SetSkippedTransition(int32_t index, int32_t argument = 0) { return SkipCommand(index, argument); }
  uint8_t SetActionLatch(int32_t target = 0, int32_t argument = 0);
  uint8_t MarkEngageCommand(int32_t target = 0, int32_t argument = 0) { return SetActionLatch(target, argument); }

  // --- Action speed, animation steps and answer variants (character_speed.cpp) ------------------------

  int32_t GetAnimationStep() const;
  int32_t GetAnimationStepLength() const;
  int32_t GetAnimationStepLengthOf(int32_t animation) const;
  // actionVelocityX that covers the distance over the rest of the current animation (less a skip window).
  void SetSpeedToCoverDistance(int32_t distance);
  // ... over the whole given animation; -1: half the distance per step.
  void SetSpeedForAnimation(int32_t distance, int32_t animation);
  // A skip window of that width (0..256, in 256ths of the animation) around its middle.
  void SetAnimationSkipWindow(int32_t width);
  void SetAnimationSeekWindow(int32_t width) { SetAnimationSkipWindow(width); }
  // Masks of the variants that answer what the character does; -1 for none. A character of kind 4 or 6
  // without an opponent answers -1.
  int32_t GetVariantValue() const;
  int32_t GetVariantFollowUp() const;

  // --- Support, wall and grab-cell probes (character_probes.cpp) --------------------------------------

  uint8_t TestSupport(uint8_t snap);
  uint8_t TestGround(uint8_t mode) { return TestSupport(mode); }
  uint8_t TestWallContact();
  uint8_t FindCeiling(int32_t* height);
  uint8_t FindGrabCell(int32_t dx, int32_t dy, int32_t radius, uint32_t flags);
  uint8_t IsLedgeAtGrabCell(uint32_t flags);
  uint8_t IsLedgeAtGrabCellMode1() { return IsLedgeAtGrabCell(1); }
  uint8_t FindLedgeAbove();
  uint8_t FindLedgeBelow();
  int32_t GetDistanceToLedge();
  void StartMoveToLedge(int32_t unused = 0);
  void SnapToCell();

  // --- Scans ahead (character_scans.cpp) --------------------------------------------------------------

  int32_t GetClearanceAhead(int32_t maximum, uint32_t flags);
  int32_t GetDistanceToEdgeAhead(int32_t maximum, uint32_t flags);
  int32_t GetDistanceToWallAhead(int32_t maximum, int32_t* out_class, uint32_t flags);
  int32_t FindLedgeAhead(int32_t maximum, uint32_t flags);
  uint8_t CanReachLedgeAhead(int32_t* distance);
  uint8_t FindWallGap(int32_t* wall_distance, int32_t* ledge_distance, uint8_t check_class);
  int32_t FindObjectAhead(Entity** object);
  int32_t GetDistanceToType21ObjectAhead();
  int32_t GetClearanceWithObjects(int32_t maximum);
  int32_t GetDistanceToUseCandidateAhead();
  int32_t GetDistanceToExitAhead();
  void TriggerObjectsAhead(uint8_t pass_self);
  int32_t GetGapDistanceAhead(int32_t range, uint32_t flags);

  // --- Ground, ceiling and wall responses (character_responses.cpp) -----------------------------------

  void RespondToGround();
  uint8_t CheckEdgeSupport();
  void BumpCeiling();
  void RespondToWall();

  // --- Action choosers (character_choosers.cpp); handlers -------------------------------------------

  uint8_t ChooseLedgeJumpAction(int32_t target, int32_t argument);
  uint8_t ChooseTurnJumpAction(int32_t target, int32_t argument);
  // A non-zero target checks the forward command first.
  uint8_t ChooseStepAction(int32_t check, int32_t argument = 0);
  uint8_t ChooseLedgeApproachAction(int32_t target, int32_t argument = 0);
  uint8_t ChooseClimbUpAction(int32_t target, int32_t argument = 0) { return ChooseLedgeApproachAction(target, argument); }
  uint8_t ChooseGrabAction(int32_t target, int32_t argument = 0);
  uint8_t ChooseClimbDownAction(int32_t target, int32_t argument = 0) { return ChooseGrabAction(target, argument); }
  uint8_t ChooseWallGapAction(int32_t target = 0, int32_t argument = 0);
  uint8_t ChooseGrabCellAction(int32_t target = 0, int32_t argument = 0) { return ChooseWallGapAction(target, argument); }
  uint8_t GoToActionIfPathClear(int32_t target, int32_t argument);
  uint8_t GoForwardByClearance(int32_t target, int32_t argument) { return GoToActionIfPathClear(target, argument); }
  uint8_t GoToActionUnlessEdgeNear(int32_t target, int32_t argument = 0);
  uint8_t ChooseActionByHeadroom(int32_t target, int32_t argument);
  uint8_t ChooseLandingAction(int32_t target, int32_t argument) { return ChooseActionByHeadroom(target, argument); }
  uint8_t ChooseEngageAction(int32_t target, int32_t argument = 0);
  uint8_t ChooseStrikeAction(int32_t target, int32_t argument);

  // --- Landing checks and jump choices (character_landing.cpp) ----------------------------------------

  void BeginFall(uint8_t straight_down);
  uint8_t CheckLandingA();
  uint8_t CheckLandingB();
  uint8_t CheckLandingC();
  uint8_t ChooseRunJumpAction(int32_t target, int32_t argument);
  uint8_t ChooseStandingJumpAction(int32_t target, int32_t argument);
  uint8_t EngageOrPlanRunJump(int32_t target, int32_t argument);
  uint8_t EngageOrRun(int32_t action_a, int32_t action_b);
  uint8_t ChooseStopAction(int32_t target, int32_t argument) { return EngageOrRun(target, argument); }
  uint8_t EngageOrRunAfterDelay(int32_t target, int32_t argument);
  uint8_t GoToActionByStepCountOrStop(int32_t target, int32_t argument) { return EngageOrRunAfterDelay(target, argument); }
  uint8_t FallUnlessGround(int32_t target, int32_t argument);
  uint8_t ChooseFallOrGroundAction(int32_t target, int32_t argument) { return FallUnlessGround(target, argument); }
  uint8_t KeepLedgeOrDrop(int32_t action_a, int32_t action_b);
  uint8_t ChooseLedgeOrDrop(int32_t action_a, int32_t action_b) { return KeepLedgeOrDrop(action_a, action_b); }
  uint8_t KeepLedgeBehindOrDrop(int32_t action_a, int32_t action_b);
  uint8_t ChooseLedgeOrDropBehind(int32_t action_a, int32_t action_b) { return KeepLedgeBehindOrDrop(action_a, action_b); }
  // An action's Update.
  uint8_t StepToEdge();
  uint8_t RealignToCell() { return StepToEdge(); }
  void SnapToGrabCell(int32_t dx, int32_t dy);

  // --- Opponent queries and exchange (character_opponent.cpp) -----------------------------------------

  Character* FindReachableOpponent();
  void BeginOpponentExchange(int32_t range);
  int32_t GetReferenceX() const;
  int32_t GetOpponentDistance() const;
  uint8_t IsOpponentInReach() const;
  uint8_t IsOpponentNear() const;
  uint8_t IsOpponentWithinRange() const;
  uint8_t IsOpponentFar() const;
  uint8_t IsWithinExchangeRange();
  uint8_t IsOpponentInAction160() const;
  uint8_t IsLastHealthWithinTime();
  uint8_t RollExchangeChance();
  uint8_t AskOpponentToCounter() { return RollExchangeChance(); }
  uint8_t CanBePushed() const;
  uint8_t CanExchangeClose() const { return CanBePushed(); }
  int32_t GetExchangeTarget() const;
  int32_t GetContestLimit() const { return GetExchangeTarget(); }
  int32_t GetControllerDelaySteps() const;
  uint8_t SyncSpeedWithOpponent();
  void SyncSpeedWithControllerDelay();
  void MatchSpeedToControllerDelay() { SyncSpeedWithControllerDelay(); }

  // --- Opponent engagement, exchange and defeat (character_engagement.cpp) ----------------------------

  uint8_t EngageOpponent(Character* other);
  uint8_t EngageReachableOpponent();
  uint8_t TryEngageOpponent(int32_t target, int32_t argument);
  uint8_t EngageReachableOpponentOnCommand(int32_t target, int32_t argument) { return TryEngageOpponent(target, argument); }
  uint8_t ResolveOpponentExchange(int32_t target, int32_t argument);
  uint8_t ResolveExchangeOutcome(int32_t target, int32_t argument);
  uint8_t ChooseExchangeEndAction(int32_t target, int32_t argument) { return ResolveExchangeOutcome(target, argument); }
  void LandStrike();
  void StepButtonExchange();
  void UpdateCounterContest() { StepButtonExchange(); }
  void CheckExchangePartner();
  void Defeat();
  void HandleDefeat();
  void Vanish();
  void CheckCaughtByPlayer();
  void RequestSpecialModelAction();
  void RequestSpecialFollowUp() { RequestSpecialModelAction(); }

  // --- Controllers and auxiliary state (character_controllers.cpp) ------------------------------------

  // The owned controller is replaced (the old one destroyed) and becomes the link.
  void SetController(Controller* controller);
  void CreateOwnedController(MemoryStream* recorded);
  void AttachStreamController(MemoryStream* recorded) { CreateOwnedController(recorded); }
  void CreateAuxState(uint32_t capacity);
  uint8_t HasAuxState() const { return auxState != nullptr; }
  void ReplaceAuxState(Controller* state);
  Controller* TakeOwnedController();
  Controller* TakeAuxState();
  void SaveAuxState(Stream& stream);
  // The auxiliary state's step with the character.
  void StepAuxState();

  // --- Held objects, health, effects and motion routines (character_routines.cpp) ---------------------

  uint8_t AttachHeldObject();
  void DetachHeldObject();
  void SyncAttachmentVisibility();
  void LoseHealthPoint();
  void StartEffectCountdown();
  void StartSafeFallTimer() { StartEffectCountdown(); }
  void StopEffectCountdown();
  void StartEffectAtFeet();
  void StartKind10Encounter();
  void RunKind9Sequence() { StartKind10Encounter(); }
  void StopMotion();
  void SetForwardSpeed(uint8_t stop);
  void StartTimedMove(int32_t milliseconds);
  void SetSpeedFromPreviousAction();

  // --- Object and world interactions (character_interactions.cpp) -------------------------------------

  void NoteObject(Entity* object);
  uint8_t MoveToObjectFrame();
  uint8_t PushedByObject(Entity* object, int32_t offset, int32_t action);
  void FallFromObject(Entity* object);
  void CrushedByObject(Entity* object);
  void StruckByObject(Entity* object) { CrushedByObject(object); }
  void KnockedByObject();
  void Knockdown();
  void DefeatByObject();
  void Kill() { DefeatByObject(); }
  void RegionChanged(Entity* new_region);
  void FollowFallingBlock(uint8_t mode);
  void RestartAtCheckpoint();

  // --- Scripted animation and animation state (character_scripted.cpp) --------------------------------

  void PlayScriptedAnimation(const char* animation_name, int32_t repeat_count, uint8_t return_flag);
  uint8_t IsScriptedAnimationUnset();
  uint8_t IsAction176Unanimated() { return IsScriptedAnimationUnset(); }
  uint8_t EndScriptedAnimation(int32_t target = 0, int32_t argument = 0);
  uint8_t ReplayScriptedAnimation(int32_t target = 0, int32_t argument = 0) { return EndScriptedAnimation(target, argument); }
  void GetAnimationState(int32_t* index, int32_t* time);
  void RestoreAnimationState(int32_t index, int32_t time, float blend_time);
  void CopyActionStateFrom(Character* source);

  // --- Render sync and attachment effects (character_render_sync.cpp) ---------------------------------

  void SyncRenderObjects(Renderer* renderer);
  void UpdateModelTrail();
  void UpdateBodyEffects();
  void UpdateAttachmentEffects();
  void UpdateAttachmentEffectsB(uint8_t with_light);
  void UpdateAttachmentEffectsC();
  void StartBeamEffect();
  void StartEffectAhead();
  void StartImpactEffect();

  // --- Contact sounds, named model and visibility (character_sounds.cpp) ------------------------------

  void UpdateContactSounds();
  uint8_t UpdateNamedModel();
  void StopSounds();
  void StartNamedModelAtFeet();

  // --- Attachment binding and engaged effects (character_attachments.cpp) -----------------------------

  float UpdateAttachmentBinding();
  void UpdateEngagedEffects();

  // --- Command list (with the command lists) ---------------------------------------------------------

  // Builds, starts and links the command list of that file.
  void CreateCommandList(int32_t file_id);
  // The list has reported its last command.
  uint8_t IsCommandListDone();
  void DestroyCommandList();

  // --- Fields, in order ----------------------------------------------------------------------------------

  int32_t kind = 0;       // the record's type code, 3..14
  int32_t maxHealth = 0;  // 0 or less: the character cannot lose health
  int32_t health = 1;
  int32_t sideIndex = 0;  // 0 or more: the world's AiController drives it
  int32_t side = 0;       // +1, 0 or -1; opposite signs are opponents
  int32_t velocityX = 0, velocityY = 0;
  int32_t facing = 0;
  int32_t runStopX = 0;  // where a run should stop (the stop point)
  int32_t stepParity = 0;
  int32_t markedAction = -1;  // the run's origin action
  int32_t markedTravel = 0;   // the run's distance
  int32_t markedX = 0;        // the run's start x
  int32_t queuedAction = -1;
  // While non-zero, the command of facing-relative direction 1 every step; also the run-jump plan (1 to 4,
  // the jump class) and the engage range class (5, 6).
  int32_t autoDirection = 0;
  int32_t probeSide = 0;
  uint8_t ledgeBelow = 0;
  int32_t grabCellX = 0, grabCellY = 0;
  int32_t actionVelocityX = 0, actionVelocityY = 0;
  uint8_t edgeStepFlag = 1;  // the step-start byte
  int32_t skipFrom = -1, skipTo = 0;
  int32_t stepDistance = 0;  // the move distance (and an object's push offset)
  int32_t followAction = 0, followAction2 = 0;  // follow-up and turn follow-up actions
  int32_t timedMoveSteps = -1;
  int32_t timedMoveStartX = 0, timedMoveStartY = 0;
  int32_t drawX = 0, drawY = 0;
  uint8_t engagedOnce = 0;
  uint8_t strikeReacted = 0;
  uint8_t exchangeMark = 0;  // the second byte the exchange answers clear with the latch
  uint8_t specialAiMode = 0;
  int32_t aiCountdownA = 0;  // counted down every step while non-zero
  int32_t exchangeReadiness = 0;  // the strike count
  int32_t aiCountdownB = 0;
  int32_t aiCommandGate = 0;
  SoundSlot* loopSoundSlot = nullptr;  // the contact sound
  int32_t loopSoundCountdown = -1;
  int32_t strikeAttempts = 0;  // strikes made (the second strike counter)
  int32_t strikeHits = 0;
  int32_t hitsTaken = 0;  // the hit counter
  int32_t engageStep = -1;
  int32_t defeatValue = 0;  // the reward value
  uint8_t defeatBonusFlag = 0;
  int32_t contactPush = 0;
  int32_t fallStartY = 0;
  int32_t fallAction = 0;
  int32_t effectSteps = 0;  // the safe-fall countdown
  SoundSlot* effectSoundSlot = nullptr;
  uint8_t levelOneFlag = 0;
  SoundSlot* exchangeSound = nullptr;  // the contest's sound (and the kind-5 follow-up's)
  SoundSlot* extraSound = nullptr;     // the fall's sound
  CommandList* commandList = nullptr;
  Controller* ownedController = nullptr;  // a motion recording played back
  Controller* auxState = nullptr;         // a motion recording being recorded
  uint8_t entryPlaced = 0;
  uint8_t defeatMark = 0;  // the finishing-blow byte
  int32_t bufferedCommand = -1;
  int32_t timedCommand = -1;
  int32_t timedCommandSteps = 0;
  int32_t skippedTransition = -1;
  uint32_t actionFlags = 0;
  uint8_t exchangeLeader = 0;  // the contest initiator
  int32_t exchangeSteps = 0;     // the contest step count
  int32_t opponentCounter = 0;   // the contest counter
  ActionRegistry* registry = nullptr;
  int32_t previousAction = 0;
  int32_t enterFacing = 0;
  uint8_t startHidden = 0;
  uint8_t supported = 0;  // also the ground-test byte
  uint8_t objectTestResult = 0;
  int32_t surfaceY = 0;
  int32_t obstacleX = 0;
  int32_t bodyBoxLeft = 0, bodyBoxBottom = 0, bodyBoxRight = 0, bodyBoxTop = 0;
  int32_t feetBoxLeft = 0, feetBoxBottom = 0, feetBoxRight = 0, feetBoxTop = 0;
  int32_t referenceOffsetX = 0;
  int32_t timedSoundNumber = -1;  // the pending timed sound
  int32_t timedSoundStart = -1;
  AnimatedModel* namedModel = nullptr;
  int32_t namedModelAnimation = -1;
  int32_t namedAnimA = 0, namedAnimB = 0;
  Frame* kindFrame = nullptr;
  Frame* handFrame = nullptr;
  CharacterModel* characterModel = nullptr;  // the scene's
  Drawable* attachment1 = nullptr;
  Drawable* attachment2 = nullptr;
  uint8_t attachmentsOnFrameA = 0;
  uint8_t attachmentBound = 0;
  int32_t recordValueA = 0, recordValueB = 0;
  Drawable* extraRenderObject = nullptr;
  int32_t flashFrameCount = 0;
  TextureSet* flashTextureSets[kFlashFrameCapacity] = {};
  int32_t flashFrame = -1;
  float attachmentSegment[6];
  TextureSet* recordTextureSet = nullptr;
  uint8_t recordOption = 0;  // the attachment-shown byte
  uint8_t freshFlag = 1;     // the engage-ready byte
  Character* opponent = nullptr;
  Character* contact = nullptr;
  int32_t exchangeState = 0;
  int32_t exchangeStartX = 0;
  uint8_t actionLatch = 0;  // the engage command latch
  int32_t exchangeArg = 0;  // the exchange distance
  Entity* exitObject = nullptr;  // the linked object
  Entity* reachObject = nullptr;
  Entity* useCandidate = nullptr;
  Entity* heldObject = nullptr;
  Entity* frameObject = nullptr;
  Entity* type31Object = nullptr;
  Entity* type17Object = nullptr;
  uint8_t displaySwitch = 0;      // inverted by one pickup; the camera flips the picture by it
  int32_t followUpEntries = 0;    // entries of the counter contest's follow-up action
  // The file of the command list the last state record held, so that a restore finds a list to read its
  // state into when the list has since deleted itself (-1 none).
  int32_t savedCommandListFile = -1;

 private:
  // The record's values, in the order of the record.
  void ApplyRecord(const CharacterRecord& record);
  // The named model, the flash frames, the bindings and frames, the per-kind set-up.
  void BuildModels();
};
