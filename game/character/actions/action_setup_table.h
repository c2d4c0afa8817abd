#pragma once
// The set-up of every action id, row k for id k (a row whose id is -1 is not filled yet: its id has no
// class). The rows follow the base defaults of ActionSetup; only what differs is written.

#include <array>

#include "game/character/action_registry.h"
#include "game/character/actions/action_setup.h"

namespace action_setups {

using enum Handler;
using enum Blend;

inline constexpr std::array<ActionSetup, kActionCount> kTable = {{
    // --- Standing and turning, walking and alignment, short stance, running, falling start and low
    // --- stance, ledge, hang and jump start (0 to 47).
    {.id = 0,
     .animations = {Play(0, 0x13333)},  // kind 7: 0x4000, and the extras by kind (Action0::Init)
     .flags = 0x80002B,
     .end = kGoToAction,
     .endTarget = 0,
     .entries = {Command(0, kGoForwardByClearance, 1, 31), Command(1, kGoForwardByClearance, 1, 31),
                 Command(2, kGoToAction, 6, 0), Command(3, kGoToAction, 6, 0), Command(4, kEnterLinkedObject, 0, 0),
                 Command(5, kUseNearbyObject, 0, 0), Command(6, kChooseClimbUpAction, 37, 0),
                 Command(7, kChooseLedgeJumpAction, 56, 0), Command(8, kChooseClimbDownAction, 85, 0),
                 Command(10, kGoToAction, 32, 0), Command(15, kEngageReachableOpponentOnCommand, 0, 0, kOnStart)}},
    {.id = 1,
     .animations = {Play(1, 0x13333)},
     .extras = {Anim(1), Anim(1, 1)},
     .flags = 0x8402B,
     .end = kGoToAction,
     .endTarget = 20,
     .entries = {Command(5, kUseNearbyObject, 0, 0), Command(6, kChooseLedgeJumpAction, 56, 100),
                 End(1, kQueueAction, 2, 0)}},
    {.id = 2,
     .animations = {Play(2, 0x13333)},
     .extras = {Anim(2), Anim(2, 1), Anim(2, 2), Anim(2, 3)},
     .flags = 0x402B,
     .end = kChooseStepAction,
     .endTarget = 1,
     .entries = {Command(5, kUseNearbyObject, 0, 0)}},
    {.id = 3,
     .animations = {Play(3, 0x13333)},
     .extras = {Anim(3), Anim(3, 1)},
     .blend = kA,
     .flags = 0x402B,
     .end = kChooseStepAction,
     .endTarget = 1,
     .entries = {Command(5, kUseNearbyObject, 0, 0)}},
    {.id = 4,
     .animations = {Play(4, 0x13333)},
     .extras = {Anim(4), Anim(4, 1)},
     .blend = kA,
     .flags = 0x402B,
     .end = kChooseStepAction,
     .endTarget = 1,
     .entries = {Command(5, kUseNearbyObject, 0, 0)}},
    {.id = 5,
     .animations = {Play(5, 0x13333)},
     .extras = {Anim(5, 1), Anim(5, 2)},
     .flags = 0x80021,
     .end = kGoToAction,
     .endTarget = 0},
    {.id = 6,
     .animations = {Play(6, 0x13333)},
     .flags = 0x23,
     .end = kGoToAction,
     .endTarget = 8,
     .entries = {Command(6, kChooseTurnJumpAction, 60, 100), End(3, kQueueAction, 7, 0)}},
    {.id = 7, .animations = {Play(7, 0x13333)}, .flags = 0x23, .end = kGoToAction, .endTarget = 0},
    {.id = 8, .animations = {Play(8, 0x13333)}, .flags = 0x2B, .end = kGoToAction, .endTarget = 21},
    {.id = 9,
     .animations = {Play(9, 0x13333)},
     .blend = kD,
     .flags = 0x1080002B,
     .end = kGoToAction,
     .endTarget = 0,
     .entries = {Command(2, kGoToAction, 6, 0), Command(3, kGoToAction, 6, 0), Command(5, kUseNearbyObject, 0, 0),
                 Command(6, kChooseClimbUpAction, 37, 0), Command(7, kChooseLedgeJumpAction, 56, 0),
                 Command(8, kChooseClimbDownAction, 85, 0), Command(10, kGoToAction, 32, 0)}},
    {.id = 10, .animations = {Play(10, 0x13333)}, .blend = kD, .flags = 0x1080002B, .end = kGoToAction, .endTarget = 0},
    {.id = 11,
     .animations = {Play(11, 0x13333)},
     .blend = kD,
     .flags = 0x80002B,
     .end = kGoToAction,
     .endTarget = 13,
     .entries = {End(3, kQueueAction, 12, 0)}},
    {.id = 12, .animations = {Play(12, 0x13333)}, .flags = 0x80002B, .end = kGoToAction, .endTarget = 0},
    {.id = 13, .animations = {Play(13, 0x13333)}, .flags = 0x80002B, .end = kGoToAction, .endTarget = 21},
    {.id = 14, .animations = {Play(14, 0x13333)}, .flags = 0x2B, .end = kGoToAction, .endTarget = 0},
    {.id = 15,
     .animations = {Play(14, 0x13333)},
     .flags = 0x6B,
     .end = kGoToAction,
     .endTarget = 0,
     .entries = {Command(5, kUseNearbyObject, 0, 0)}},
    {.id = 16,
     .animations = {Play(2, 0x9999)},
     .extras = {Anim(2), Anim(2, 1)},
     .blend = kB,
     .flags = 0x200046B,
     .end = kGoToFollowUpAction,
     .entries = {Command(1, kGoToActionByStepCount, 20, 113), End(1, kSetSkippedTransition, 1, 0)}},
    {.id = 17,
     .animations = {Play(17, 0x9999)},
     .extras = {Anim(17), Anim(17, 1)},
     .blend = kB,
     .flags = 0x086B,
     .end = kGoToFollowUpAction},
    {.id = 18, .animations = {Play(6, 0x13333)}, .blend = kB, .flags = 0x23, .end = kGoToAction, .endTarget = 19},
    {.id = 19, .animations = {Play(7, 0x13333)}, .blend = kB, .flags = 0x23, .end = kGoToTurnFollowUpAction},
    {.id = 20,
     .animations = {Play(20, 0x13333)},
     .extras = {Anim(20, 1), Anim(20)},
     .flags = 0x2B,
     .end = kGoToAction,
     .endTarget = 21,
     .entries = {Command(5, kUseNearbyObject, 0, 0), Command(6, kChooseLedgeJumpAction, 56, 100),
                 Command(10, kGoToActionByStepCount, 24, 0)}},
    {.id = 21,
     .animations = {Play(21, 0x13333)},
     .blend = kE,
     .flags = 0x223B,
     .entries = {Command(4, kEnterLinkedObject, 0, 0), Command(6, kGoToActionIfPathAhead, 66, 0),
                 Command(10, kGoToActionIfRowClear, 24, 0),
                 Command(15, kEngageReachableOpponentOnCommand, 0, 0, kOnStart), End(1, kChooseStopAction, 22, 14)}},
    {.id = 22,
     .animations = {Play(22, 0x13333)},
     .blend = kF,
     .flags = 0x022B,
     .end = kGoToActionByBackCommand,
     .endTarget = 23,
     .endArgument = 26,
     .entries = {Command(2, kBufferCommand, 2, 0), Command(3, kBufferCommand, 3, 0)}},
    {.id = 23,
     .animations = {Play(23, 0x13333)},
     .blend = kE,
     .flags = 0x022B,
     .end = kGoToAction,
     .endTarget = 0,
     .entries = {Command(2, kBufferCommand, 2, 0), Command(3, kBufferCommand, 3, 0),
                 Command(5, kUseNearbyObject, 0, 0)}},
    {.id = 24, .animations = {Play(24, 0x13333)}, .blend = kE, .flags = 0x41028, .end = kGoToAction, .endTarget = 25},
    {.id = 25, .animations = {Play(25, 0x13333)}, .blend = kE, .flags = 0x103B, .end = kGoToAction, .endTarget = 21},
    {.id = 26,
     .animations = {Play(26, 0x13333)},
     .blend = kE,
     .flags = 0x20022B,
     .end = kGoToAction,
     .endTarget = 27,
     .entries = {End(3, kQueueAction, 28, 0)}},
    {.id = 27,
     .animations = {Play(27, 0x13333)},
     .flags = 0x200229,
     .end = kGoToAction,
     .endTarget = 21,
     .entries = {End(1, kGoToActionByStepCountOrStop, 29, 188)}},
    {.id = 28, .animations = {Play(28, 0x13333)}, .flags = 0x200229, .end = kGoToAction, .endTarget = 0},
    {.id = 29, .animations = {Play(28, 0x13333)}, .blend = kF, .flags = 0x20022B, .end = kGoToAction, .endTarget = 0},
    {.id = 30, .animations = {Play(30, 0x13333)}, .blend = kG, .flags = 0x2000068, .end = kGoToAction, .endTarget = 74},
    {.id = 31, .animations = {Play(31, 0x13333)}, .blend = kB, .flags = 0x102B, .end = kGoToAction, .endTarget = 0},
    {.id = 32, .animations = {Play(32, 0x13333)}, .blend = kB, .flags = 0x102B, .end = kGoToAction, .endTarget = 33},
    {.id = 33,
     .animations = {Play(33, 0x13333)},
     .blend = kB,
     .flags = 0x102B,
     .entries = {Command(0, kGoToAction, 34, 0, kOnStart), Command(1, kGoToAction, 34, 0, kOnStart),
                 End(10, kGoToAction, 36, 0)}},
    {.id = 34, .animations = {Play(34, 0x13333)}, .flags = 0x103B, .end = kGoToAction, .endTarget = 33},
    {.id = 35, .animations = {Play(35, 0x13333)}, .blend = kE, .flags = 0x2B, .end = kGoToAction, .endTarget = 0},
    {.id = 36, .animations = {Play(36, 0x13333)}, .flags = 0x102B, .end = kGoToAction, .endTarget = 0},
    {.id = 37,
     .animations = {Play(37, 0x13333)},
     .blend = kB,
     .flags = 0x80002B,
     .end = kGoToAction,
     .endTarget = 38,
     .entries = {Command(0, kChooseLedgeJumpAction, 56, 500), Command(1, kChooseLedgeJumpAction, 56, 500),
                 Command(2, kChooseTurnJumpAction, 60, 500), Command(3, kChooseTurnJumpAction, 60, 500)}},
    {.id = 38,
     .animations = {Play(38, 0x13333)},
     .extras = {Anim(38), Anim(38, 1), Anim(38, 2)},
     .flags = 0x800060,
     .end = kGoToAction,
     .endTarget = 39},
    {.id = 39,
     .animations = {Play(39, 0x13333)},
     .extras = {Anim(39), Anim(39, 1)},
     .flags = 0x20,
     .end = kChooseLedgeOrDrop,
     .endTarget = 94,
     .endArgument = 99},
    {.id = 40,
     .animations = {Play(40, 0x13333)},
     .flags = 0x800023,
     .end = kGoToAction,
     .endTarget = 41,
     .entries = {Command(0, kChooseLedgeJumpAction, 56, 500), Command(1, kChooseLedgeJumpAction, 56, 500),
                 Command(2, kChooseTurnJumpAction, 60, 500), Command(3, kChooseTurnJumpAction, 60, 500)}},
    {.id = 41, .animations = {Play(41, 0x13333)}, .flags = 0x2000420, .end = kGoToAction, .endTarget = 39},
    {.id = 42, .animations = {Play(42, 0x13333)}, .blend = kE, .flags = 0x68, .end = kGoToAction, .endTarget = 96},
    {.id = 43, .animations = {Play(43, 0x2222)}, .blend = kH, .flags = 0x8, .end = kGoToAction, .endTarget = 46},
    {.id = 44, .animations = {Play(44, 0x13333)}, .blend = kE, .flags = 0x28, .end = kGoToAction, .endTarget = 46},
    {.id = 45, .animations = {Play(45, 0x13333)}, .blend = kE, .flags = 0x0828, .end = kGoToAction, .endTarget = 46},
    {.id = 46, .animations = {Play(43, 0x13333)}, .blend = kE, .flags = 0x28, .end = kGoToAction, .endTarget = 101},
    {.id = 47,
     .animations = {Play(47, 0x13333)},
     .blend = kE,
     .flags = 0x28,
     .end = kGoToAction,
     .endTarget = 104,
     .entries = {Command(3, kQueueAction, 105, 0)}},
    // --- Standing jumps, jump chains, turns, falls, object frames, ledge landings and grab cells (48 to
    // --- 113).
    {.id = 48, .animations = {Play(48, 0x13333)}, .blend = kE, .flags = 0x28, .end = kGoToAction, .endTarget = 49},
    {.id = 49, .animations = {Play(49, 0x13333)}, .blend = kE, .flags = 0x20, .end = kGoToAction, .endTarget = 50},
    {.id = 50,
     .animations = {Play(50, 0x13333)},
     .flags = 0x20,
     .end = kChooseLedgeOrDrop,
     .endTarget = 96,
     .endArgument = 99},
    {.id = 51, .animations = {Play(48, 0x13333)}, .blend = kE, .flags = 0x28, .end = kGoToAction, .endTarget = 53},
    {.id = 52,
     .animations = {Play(52, 0x13333)},
     .flags = 0x28,
     .end = kGoToActionByGroundTest,
     .endTarget = 76,
     .endArgument = 74},
    {.id = 53, .animations = {Play(53, 0x13333)}, .blend = kE, .flags = 0x28, .end = kGoToAction, .endTarget = 0},
    {.id = 54, .animations = {Play(54, 0x13333)}, .flags = 0x22B, .end = kGoToAction, .endTarget = 0},
    {.id = 55, .animations = {Play(55, 0x13333)}, .flags = 0x223, .end = kGoToAction, .endTarget = 86},
    {.id = 56, .animations = {Play(56, 0x13333)}, .blend = kC, .flags = 0x8802B, .end = kGoToAction, .endTarget = 57},
    {.id = 57,
     .animations = {Play(57, 0x13333)},
     .flags = 0x48068,
     .end = kChooseFallOrGroundAction,
     .endTarget = 58,
     .endArgument = 59},
    {.id = 58, .animations = {Play(58, 0x13333)}, .flags = 0x4023B, .end = kGoToAction, .endTarget = 0},
    {.id = 59, .animations = {Play(30, 0x13333)}, .blend = kG, .flags = 0x2040068, .end = kGoToAction, .endTarget = 74},
    {.id = 60, .animations = {Play(60, 0x13333)}, .flags = 0x84082B, .end = kGoToAction, .endTarget = 61},
    {.id = 61, .animations = {Play(61, 0x13333)}, .blend = kE, .flags = 0x828, .end = kGoToAction, .endTarget = 62},
    {.id = 62,
     .animations = {Play(62, 0x13333)},
     .flags = 0x48028,
     .end = kGoToActionByGroundTest,
     .endTarget = 63,
     .endArgument = 65},
    {.id = 63, .animations = {Play(63, 0x13333)}, .flags = 0x4023B, .end = kGoToAction, .endTarget = 0},
    {.id = 64, .animations = {Play(64, 0x13333)}, .flags = 0x4023B, .end = kGoToAction, .endTarget = 25},
    {.id = 65, .animations = {Play(30, 0x13333)}, .blend = kG, .flags = 0x2040068, .end = kGoToAction, .endTarget = 74},
    {.id = 66,
     .animations = {Play(66, 0x13333)},
     .extras = {Anim(66), Anim(66, 1)},
     .blend = kE,
     .flags = 0x8003B,
     .end = kGoToAction,
     .endTarget = 67},
    {.id = 67,
     .animations = {Play(67, 0x13333)},
     .extras = {Anim(67), Anim(67, 1)},
     .blend = kC,
     .flags = 0x48028,
     .end = kGoToActionByGroundTest,
     .endTarget = 68,
     .endArgument = 69},
    {.id = 68,
     .animations = {Play(68, 0x10000)},
     .extras = {Anim(68), Anim(68, 1)},
     .flags = 0x40238,
     .end = kGoToAction,
     .endTarget = 21},
    {.id = 69, .animations = {Play(30, 0x13333)}, .blend = kG, .flags = 0xA001068, .end = kGoToAction, .endTarget = 74},
    {.id = 70,
     .animations = {Play(70, 0x13333)},
     .flags = 0x20,
     .end = kGoToAction,
     .endTarget = 104,
     .entries = {Command(3, kQueueAction, 105, 0)}},
    {.id = 71,
     .animations = {Play(71, 0x13333)},
     .flags = 0x20,
     .end = kChooseLedgeOrDropBehind,
     .endTarget = 96,
     .endArgument = 99},
    {.id = 72,
     .animations = {Play(72, 0x13333)},
     .flags = 0x20,
     .end = kGoToActionByGroundTest,
     .endTarget = 76,
     .endArgument = 74},
    {.id = 73, .animations = {Play(9, 0x13333)}, .blend = kD, .flags = 0x10800028, .end = kGoToAction, .endTarget = 0},
    {.id = 74, .animations = {Play(74, 0x13333)}, .blend = kG, .flags = 0x7C},
    {.id = 75, .animations = {Play(74, 0x13333), Play(75, 0x13333)}, .blend = kG, .flags = 0x7C},
    {.id = 76,
     .animations = {Play(76, 0x13333, 1), Play(76, 0x13333)},
     .blend = kC,
     .flags = 0x23B,
     .end = kGoToAction,
     .endTarget = 77},
    {.id = 77,
     .animations = {Play(77, 0x13333)},
     .flags = 0x23B,
     .end = kDisengageOrGoToAction,
     .endTarget = 0,
     .endArgument = 118,
     .entries = {Command(2, kGoToAction, 6, 0), Command(3, kGoToAction, 6, 0), Command(5, kUseNearbyObject, 0, 0),
                 Command(6, kChooseClimbUpAction, 37, 0), Command(7, kChooseLedgeJumpAction, 56, 0),
                 Command(8, kChooseClimbDownAction, 85, 0), Command(10, kGoToAction, 32, 0),
                 Command(15, kEngageReachableOpponentOnCommand, 0, 0, kOnStart)}},
    {.id = 78, .animations = {Play(78, 0x13333)}, .flags = 0x2B, .end = kGoToAction, .endTarget = 21},
    {.id = 79, .animations = {Play(79, 0x13333)}, .flags = 0x102B, .end = kGoToAction, .endTarget = 25},
    {.id = 80,
     .animations = {Play(10, 0x13333)},
     .blend = kC,
     .flags = 0x1000023B,
     .end = kDisengageOrGoToAction,
     .endTarget = 0,
     .endArgument = 118},
    {.id = 81, .animations = {Play(81, 0x13333)}, .blend = kC, .flags = 0x23B, .end = kGoToAction, .endTarget = 0},
    {.id = 82, .animations = {Play(82, 0xC000)}, .blend = kG, .flags = 0x100020, .end = kGoToAction, .endTarget = 74},
    {.id = 83, .animations = {Play(83, 0xC000)}, .blend = kG, .flags = 0x100020, .end = kGoToAction, .endTarget = 74},
    {.id = 84, .animations = {Play(82, 0xC000)}, .blend = kG, .flags = 0x100020, .end = kGoToAction, .endTarget = 74},
    {.id = 85, .animations = {Play(85, 0x13333)}, .blend = kB, .flags = 0x100021, .end = kGoToAction, .endTarget = 86},
    {.id = 86,
     .animations = {Play(86, 0x13333)},
     .extras = {Anim(86), Anim(86, 1)},
     .flags = 0x100021,
     .end = kGoToActionByLedgeFlag,
     .endTarget = 94,
     .endArgument = 99},
    {.id = 87,
     .animations = {Play(87, 0x14CCC)},
     .blend = kI,
     .flags = 0x100021,
     .end = kGoToAction,
     .endTarget = 89,
     .entries = {End(3, kQueueAction, 88, 0)}},
    {.id = 88,
     .animations = {Play(88, 0x14CCC)},
     .flags = 0x100021,
     .end = kGoToActionByLedgeFlag,
     .endTarget = 94,
     .endArgument = 99},
    {.id = 89,
     .animations = {Play(89, 0x14CCC)},
     .flags = 0x100021,
     .end = kGoToActionByLedgeFlag,
     .endTarget = 96,
     .endArgument = 99},
    {.id = 90, .animations = {Play(90, 0x14CCC)}, .blend = kI, .flags = 0x100021, .end = kGoToAction, .endTarget = 91},
    {.id = 91,
     .animations = {Play(91, 0x14CCC)},
     .blend = kI,
     .flags = 0x20100021,
     .end = kGoToAction,
     .endTarget = 99},
    {.id = 92,
     .animations = {Play(92, 0x14CCC)},
     .blend = kI,
     .flags = 0x20100021,
     .end = kGoToAction,
     .endTarget = 101},
    {.id = 93,
     .animations = {Play(93, 0x13333)},
     .flags = 0x40100021,
     .end = kGoToActionByLedgeFlag,
     .endTarget = 94,
     .endArgument = 99},
    {.id = 94,
     .animations = {Play(94, 0x13333)},
     .flags = 0x20100001,
     .end = kGoToAction,
     .endTarget = 95,
     .entries = {Command(8, kGoToActionAfterTimedMove, 109, 0), Command(9, kChooseLandingAction, 106, 102),
                 End(12, kGoToActionByStepCount, 109, 1000)}},
    {.id = 95,
     .animations = {Play(94, 0x13333)},
     .flags = 0x20100001,
     .end = kGoToAction,
     .endTarget = 109,
     .entries = {Command(8, kGoToAction, 109, 0), Command(9, kChooseLandingAction, 106, 102),
                 End(12, kGoToAction, 109, 0)}},
    {.id = 96,
     .animations = {Play(96, 0x13333)},
     .blend = kC,
     .flags = 0x20100021,
     .end = kChooseLandingAction,
     .endTarget = 98,
     .endArgument = 97,
     .entries = {End(9, kQueueAction, 97, 0)}},
    {.id = 97, .animations = {Play(97, 0x13333)}, .flags = 0x20100021, .end = kGoToAction, .endTarget = 95},
    {.id = 98,
     .animations = {Play(98, 0x13333)},
     .flags = 0x20100021,
     .end = kGoToAction,
     .endTarget = 105,
     .entries = {End(1, kQueueAction, 104, 0)}},
    {.id = 99,
     .animations = {Play(99, 0x13333)},
     .flags = 0x40100001,
     .end = kGoToAction,
     .endTarget = 100,
     .entries = {Command(8, kGoToActionAfterTimedMove, 110, 0), Command(9, kChooseLandingAction, 106, 102),
                 End(12, kGoToActionByStepCount, 110, 1000)}},
    {.id = 100,
     .animations = {Play(100, 0x13333)},
     .flags = 0x40100001,
     .entries = {Command(8, kGoToAction, 110, 0), Command(9, kChooseLandingAction, 106, 102),
                 End(12, kGoToAction, 110, 0)}},
    {.id = 101,
     .animations = {Play(101, 0x13333)},
     .blend = kE,
     .flags = 0x100001,
     .entries = {Command(2, kChooseGrabCellAction, 0, 0), Command(3, kChooseGrabCellAction, 0, 0),
                 Command(8, kGoToAction, 93, 0), Command(9, kChooseLandingAction, 103, 93),
                 End(12, kGoToActionByStepCount, 93, 1000)}},
    {.id = 102,
     .animations = {Play(102, 0x13333)},
     .flags = 0x100021,
     .end = kGoToActionByLedgeFlag,
     .endTarget = 94,
     .endArgument = 99},
    {.id = 103,
     .animations = {Play(103, 0x13333)},
     .flags = 0x100021,
     .end = kGoToAction,
     .endTarget = 105,
     .entries = {End(1, kQueueAction, 104, 0)}},
    {.id = 104, .animations = {Play(104, 0x13333)}, .flags = 0x21, .end = kGoToAction, .endTarget = 0},
    {.id = 105, .animations = {Play(105, 0x13333)}, .flags = 0x2021, .end = kGoToAction, .endTarget = 21},
    {.id = 106,
     .animations = {Play(106, 0x13333)},
     .extras = {Anim(106), Anim(106, 1)},
     .blend = kC,
     .playByte = 0,
     .flags = 0x100021,
     .end = kGoToAction,
     .endTarget = 107},
    {.id = 107, .animations = {Play(107, 0x13333)}, .flags = 0x21, .end = kGoToAction, .endTarget = 0},
    {.id = 108,
     .animations = {Play(108, 0x13333)},
     .flags = 0x21,
     .end = kGoToAction,
     .endTarget = 38,
     .entries = {Command(2, kChooseTurnJumpAction, 60, 500), Command(3, kChooseTurnJumpAction, 60, 500)}},
    {.id = 109,
     .animations = {Play(109, 0x13333)},
     .blend = kG,
     .flags = 0x20800028,
     .end = kGoToActionByGroundTest,
     .endTarget = 54,
     .endArgument = 74},
    {.id = 110,
     .animations = {Play(109, 0x13333)},
     .blend = kG,
     .flags = 0x28,
     .end = kGoToActionByGroundTest,
     .endTarget = 54,
     .endArgument = 74},
    {.id = 111,
     .animations = {Play(111, 0x13333)},
     .flags = 0x28,
     .end = kGoToActionByGroundTest,
     .endTarget = 112,
     .endArgument = 30},
    {.id = 112, .animations = {Play(112, 0x13333)}, .flags = 0x2B, .end = kGoToAction, .endTarget = 21},
    {.id = 113, .animations = {Play(79, 0x13333)}, .blend = kG, .flags = 0x2B, .end = kGoToAction, .endTarget = 25},
    // --- Engaged stance and footwork, strikes and finishers, exchange answers (114 to 149).
    {},  // 114
    {},  // 115
    {},  // 116
    {},  // 117
    {},  // 118
    {},  // 119
    {},  // 120
    {},  // 121
    {},  // 122
    {},  // 123
    {},  // 124
    {},  // 125
    {},  // 126
    {},  // 127
    {},  // 128
    {},  // 129
    {},  // 130
    {},  // 131
    {},  // 132
    {},  // 133
    {},  // 134
    {},  // 135
    {},  // 136
    {},  // 137
    {},  // 138
    {},  // 139
    {},  // 140
    {},  // 141
    {},  // 142
    {},  // 143
    {},  // 144
    {},  // 145
    {},  // 146
    {},  // 147
    {},  // 148
    {},  // 149
    // --- Counter contest, engagement hits, falls and knock-downs, pickups and scripted animation, defeat,
    // --- ground, exit and control (150 to 190).
    {},  // 150
    {},  // 151
    {},  // 152
    {},  // 153
    {},  // 154
    {},  // 155
    {},  // 156
    {},  // 157
    {},  // 158
    {},  // 159
    {},  // 160
    {},  // 161
    {},  // 162
    {},  // 163
    {},  // 164
    {},  // 165
    {},  // 166
    {},  // 167
    {},  // 168
    {},  // 169
    {},  // 170
    {},  // 171
    {},  // 172
    {},  // 173
    {},  // 174
    {},  // 175
    {},  // 176
    {},  // 177
    {},  // 178
    {},  // 179
    {},  // 180
    {},  // 181
    {},  // 182
    {},  // 183
    {},  // 184
    {},  // 185
    {},  // 186
    {},  // 187
    {},  // 188
    {},  // 189
    {},  // 190
}};

// Every filled row sits at its id, names only animations the game's data has, and keeps its entries
// within the tables, one per table slot.
constexpr bool IsValidTable() {
  for (size_t k = 0; k < kTable.size(); ++k) {
    const ActionSetup& row = kTable[k];
    if (row.id == -1) continue;
    if (row.id != static_cast<int>(k)) return false;
    for (const AnimationCall& call : row.animations) {
      if (call.animation.owner != -1 && AnimationName(call.animation) == nullptr) return false;
    }
    for (const AnimationRef& extra : row.extras) {
      if (extra.owner != -1 && AnimationName(extra) == nullptr) return false;
    }
    for (size_t e = 0; e < row.entries.size(); ++e) {
      const SetupEntry& entry = row.entries[e];
      if (entry.handler == kNone) continue;
      if (entry.index >= kTransitionCount || entry.table > kEndTable || entry.handler >= kCount) return false;
      for (size_t f = 0; f < e; ++f) {
        const SetupEntry& other = row.entries[f];
        if (other.handler != kNone && other.table == entry.table && other.index == entry.index) return false;
      }
    }
  }
  return true;
}
static_assert(IsValidTable(),
              "an action set-up sits at another id, names a missing animation or fills a table slot twice");

}  // namespace action_setups

inline constexpr const std::array<ActionSetup, kActionCount>& kActionSetups = action_setups::kTable;
