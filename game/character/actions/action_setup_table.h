/*
 * Keeps the set-ups of the actions as one compile-time table and checks its form while compiling.
 * Rows are plain data: they name animations by owner and slot, and handlers and blend times by
 * enumerator, so no character or model is needed to write or check them. The using enum
 * declarations let rows say kGoToAction or kB without a prefix, and they stay inside action_setups
 * so that such short names do not spread to includers. IsValidTable walks the finished table, the
 * static_assert stops the build if it fails, and kActionSetups offers the table outside the
 * namespace.
 */
#pragma once
// The set-up of every action id, row k for id k (a row whose id is -1 is not filled yet: its id has no
// class). The rows follow the base defaults of ActionSetup; only what differs is written.

#include <array>

#include "game/character/action_registry.h"
#include "game/character/actions/action_setup.h"

namespace action_setups {

using enum Handler;
using enum Blend;

// Row 1 shows how to read a row. It plays slot 0 of action 1 at 0x13333, which is 1.2 in 16.16,
// and adds slots 0 and 1 as extras. Its end handler is kGoToAction with target 20. Commands 5 and
// 6 act while they are active, the default mode, and End(1, kQueueAction, 2, 0) acts while command
// 1 is not active. Designated initialisers must keep the member order of ActionSetup. The empty
// rows hold their positions: removing one would move each later row to the wrong index.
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
    {},  // 48
    {},  // 49
    {},  // 50
    {},  // 51
    {},  // 52
    {},  // 53
    {},  // 54
    {},  // 55
    {},  // 56
    {},  // 57
    {},  // 58
    {},  // 59
    {},  // 60
    {},  // 61
    {},  // 62
    {},  // 63
    {},  // 64
    {},  // 65
    {},  // 66
    {},  // 67
    {},  // 68
    {},  // 69
    {},  // 70
    {},  // 71
    {},  // 72
    {},  // 73
    {},  // 74
    {},  // 75
    {},  // 76
    {},  // 77
    {},  // 78
    {},  // 79
    {},  // 80
    {},  // 81
    {},  // 82
    {},  // 83
    {},  // 84
    {},  // 85
    {},  // 86
    {},  // 87
    {},  // 88
    {},  // 89
    {},  // 90
    {},  // 91
    {},  // 92
    {},  // 93
    {},  // 94
    {},  // 95
    {},  // 96
    {},  // 97
    {},  // 98
    {},  // 99
    {},  // 100
    {},  // 101
    {},  // 102
    {},  // 103
    {},  // 104
    {},  // 105
    {},  // 106
    {},  // 107
    {},  // 108
    {},  // 109
    {},  // 110
    {},  // 111
    {},  // 112
    {},  // 113
    // --- Engaged stance and footwork, strikes and finishers, exchange answers (114 to 149).
    {.id = 114, .animations = {Play(115, 0x13333)}, .flags = 0x1000AB, .end = kGoToAction, .endTarget = 158},
    {.id = 115,
     .animations = {Play(115, 0x23333)},
     .blend = kB,
     .flags = 0x10002B,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart)}},
    {.id = 116,
     .animations = {Play(116, 0x10000)},
     .blend = kF,
     .flags = 0x2B,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart)}},
    {.id = 117, .animations = {Play(117, 0x23333)}, .flags = 0x1000AB, .end = kGoToAction, .endTarget = 118},
    {.id = 118,
     .animations = {Play(118, 0xC000)},
     .flags = 0x1208AB,
     .entries = {Command(0, kGoToAction, 119, 0), Command(1, kChooseByOpponentDistance, 119, 120),
                 Command(2, kGoToAction, 124, 0), Command(3, kGoToAction, 124, 0),
                 Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kChooseStrikeAction, 125, 130, kOnStart), Command(16, kGoToAction, 163, 0),
                 Command(17, kGoToAction, 157, 0)}},
    {.id = 119,
     .animations = {Play(119, 0xC000)},
     .extras = {Anim(119), Anim(119, 1)},
     .flags = 0x200AB,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kChooseEngageAction, 148, 0, kOnStart)}},
    {.id = 120,
     .animations = {Play(120, 0x13333)},
     .flags = 0x200AB,
     .end = kGoToAction,
     .endTarget = 122,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 121,
     .animations = {Play(121, 0x13333)},
     .blend = kF,
     .flags = 0x2002B,
     .end = kGoToAction,
     .endTarget = 122,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 122,
     .animations = {Play(122, 0x13333)},
     .flags = 0x200AB,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kChooseEngageAction, 148, 0, kOnStart), End(1, kGoToAction, 123, 0)}},
    {.id = 123,
     .animations = {Play(123, 0x13333)},
     .blend = kF,
     .flags = 0x200AB,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kChooseEngageAction, 148, 0, kOnStart)}},
    {.id = 124,
     .animations = {Play(124, 0xC000)},
     .extras = {Anim(124), Anim(124, 1)},
     .flags = 0x208AB,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 125,
     .animations = {Play(125, 0xC000)},  // the player's speed, and the extras by kind (Action125::Init)
     .flags = 0xA9,
     .end = kChooseExchangeEndAction,
     .endTarget = 126,
     .endArgument = 127,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 126,
     .animations = {Play(126, 0xC000)},  // the extras by kind (Action126::Init)
     .flags = 0xA9,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, -2, kOnStart), Command(14, kBufferCommand, 14, 0, kOnStart),
                 Command(16, kBufferCommand, 16, 0, kOnStart)}},
    {.id = 127,
     .animations = {Play(127, 0xC000)},  // the extras by kind (Action127::Init)
     .flags = 0xA9,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, -2, kOnStart), Command(14, kBufferCommand, 14, 0, kOnStart),
                 Command(16, kBufferCommand, 16, 0, kOnStart)}},
    {.id = 128, .animations = {Play(128, 0xC000)}, .flags = 0xA9, .end = kGoToAction, .endTarget = 137},
    {.id = 129, .animations = {Play(129, 0xC000)}, .flags = 0x1008A9, .end = kGoToAction, .endTarget = 118},
    {.id = 130,
     .animations = {Play(130, 0xC000)},
     .flags = 0xA9,
     .end = kChooseExchangeEndAction,
     .endTarget = 131,
     .endArgument = 131,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 131,
     .animations = {Play(131, 0xC000)},
     .flags = 0xA9,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, -2, kOnStart),
                 Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 132,
     .animations = {Play(132, 0xC000)},
     .blend = kA,
     .flags = 0xA9,
     .end = kGoToAction,
     .endTarget = 133,
     .entries = {Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 133,
     .animations = {Play(133, 0xC000)},
     .flags = 0xA9,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 134,
     .animations = {Play(134, 0xC000)},
     .extras = {Anim(134), Anim(134, 1), Anim(134, 1)},
     .blend = kA,
     .flags = 0x1000E9,
     .end = kGoToAction,
     .endTarget = 135},
    {.id = 135,
     .animations = {Play(135, 0xC000)},
     .extras = {Anim(135), Anim(135, 1), Anim(135, 1)},
     .flags = 0x1000A9,
     .end = kGoToAction,
     .endTarget = 118},
    {.id = 136,
     .animations = {Play(136, 0xC000)},
     .extras = {Anim(136), Anim(136, 1), Anim(136, 2), Anim(136, 3), Anim(136, 2), Anim(136, 3)},
     .flags = 0xA9,
     .end = kGoToAction,
     .endTarget = 0},
    {.id = 137, .animations = {Play(137, 0xC000)}, .flags = 0x1000A9, .end = kGoToAction, .endTarget = 138},
    {.id = 138, .animations = {Play(138, 0xC000)}, .flags = 0xA9, .end = kGoToAction, .endTarget = 118},
    {.id = 139,
     .animations = {Play(139, 0xC000)},
     .extras = {Anim(139), Anim(139, 1), Anim(139, 2), Anim(139, 3), Anim(139, 4)},
     .blend = kA,
     .flags = 0xA9,
     .end = kGoToAction,
     .endTarget = 140,
     .entries = {Command(14, kMarkEngageCommand, 0, 0, kOnStart)}},
    {.id = 140, .flags = 0xA9, .entries = {Command(14, kMarkEngageCommand, 0, 0, kOnStart)}},
    {.id = 141,
     .animations = {Play(141, 0xC000)},
     .extras = {Anim(141), Anim(141, 1), Anim(141, 2), Anim(141, 3), Anim(141, 4)},
     .flags = 0x208AB,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kBufferCommand, 13, 0, kOnStart), Command(14, kChooseEngageAction, 148, 0, kOnStart),
                 Command(16, kBufferCommand, 16, 0, kOnStart)}},
    {.id = 142,
     .animations = {Play(142, 0xC000)},
     .flags = 0x1008A9,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kBufferCommand, 13, 0, kOnStart), Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 143, .animations = {Play(143, 0xC000)}, .blend = kA, .flags = 0xA9, .end = kGoToAction, .endTarget = 144},
    {.id = 144,
     .animations = {Play(144, 0xC000)},
     .blend = kA,
     .flags = 0xA9,
     .entries = {Command(1, kGoToAction, 145, 0), Command(3, kGoToAction, 146, 0), End(13, kGoToAction, 147, 0)}},
    {.id = 145,
     .animations = {Play(145, 0xC000)},
     .blend = kA,
     .flags = 0x200AB,
     .entries = {End(1, kGoToAction, 144, 0), End(13, kGoToAction, 147, 0)}},
    {.id = 146,
     .animations = {Play(146, 0xC000)},
     .blend = kA,
     .flags = 0x208AB,
     .entries = {End(3, kGoToAction, 144, 0), End(13, kGoToAction, 147, 0)}},
    {.id = 147,
     .animations = {Play(147, 0xC000)},
     .flags = 0xA9,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kBufferCommand, 13, 0, kOnStart), Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 148,
     .animations = {Play(148, 0xC000)},  // the extras by kind (Action148::Init)
     .blend = kA,
     .flags = 0xA9,
     .end = kChooseExchangeEndAction,
     .endTarget = 126,
     .endArgument = 127,
     .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                 Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 149,
     .animations = {Play(149, 0xC000)},  // 1.0 for everyone but the player (Action149::Init)
     .extras = {Anim(149), Anim(149, 1)},
     .blend = kA,
     .flags = 0x1008A9,
     .end = kGoToAction,
     .endTarget = 118},
    // --- Counter contest, engagement hits, falls and knock-downs, pickups and scripted animation, defeat,
    // --- ground, exit and control (150 to 190).
    {.id = 150,
     .animations = {Play(150, 0x13333)},
     .extras = {Anim(150, 1), Anim(150), Anim(150, 2)},
     .blend = kG,
     .flags = 0x1000A1},
    {.id = 151,
     .animations = {Play(151, 0xC000)},
     .blend = kC,
     .flags = 0x1200AB,
     .end = kGoToAction,
     .endTarget = 118},
    {.id = 152,
     .animations = {Play(152, 0xC000)},
     .blend = kC,
     .flags = 0x1208AB,
     .end = kGoToAction,
     .endTarget = 118},
    {.id = 153,
     .animations = {Play(159, 0xC000), Play(153, 0x13333)},
     .blend = kC,
     .flags = 0x208AB,
     .end = kGoToAction,
     .endTarget = 118},
    {.id = 154,
     .animations = {Play(159, 0xC000), Play(154, 0x13333)},
     .blend = kC,
     .flags = 0x208AB,
     .end = kGoToAction,
     .endTarget = 155},
    {.id = 155,
     .animations = {Play(155, 0x13333)},
     .blend = kC,
     .flags = 0x208AB,
     .end = kGoToAction,
     .endTarget = 118},
    {.id = 156,
     .animations = {Play(156, 0x13333)},
     .blend = kC,
     .flags = 0x208AB,
     .end = kGoToAction,
     .endTarget = 178},
    {.id = 157,
     .animations = {Play(157, 0x13333)},  // the extra by kind (Action157::Init)
     .flags = 0x1200AB,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, -2, kOnStart)}},
    {.id = 158,
     .animations = {Play(158, 0xC000)},
     .flags = 0x1000E9,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kBufferCommand, 13, 0, kOnStart), Command(14, kBufferCommand, 14, 0, kOnStart)}},
    {.id = 159,
     .animations = {Play(159, 0xC000)},
     .extras = {Anim(159), Anim(159, 1), Anim(159, 2), Anim(159, 3)},
     .blend = kC,
     .flags = 0x208AB,
     .end = kGoToAction,
     .endTarget = 118,
     .entries = {Command(13, kResolveOpponentExchange, 139, -2, kOnStart)}},
    {.id = 160,
     .animations = {Play(160, 0xC000)},
     .blend = kC,
     .flags = 0x1208AB,
     .end = kGoToAction,
     .endTarget = 161},
    {.id = 161,
     .animations = {Play(161, 0xC000)},
     .extras = {Anim(161), Anim(161, 1), Anim(161, 2), Anim(161, 3), Anim(161, 4)},
     .blend = kC,
     .flags = 0x1008AB,
     .end = kGoToAction,
     .endTarget = 178},
    {.id = 162, .animations = {Play(161, 0x13333)}, .flags = 0x10082B, .end = kGoToAction, .endTarget = 178},
    {.id = 163,
     .animations = {Play(163, 0x23333)},
     .extras = {Anim(163), Anim(163, 1)},
     .flags = 0x2B,
     .end = kGoToAction,
     .endTarget = 0},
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
  // The array has the fixed size of kActionCount, so k runs from 0 to 190 however many rows are
  // written out. Rows missing at the end would be filled with the ActionSetup defaults, id -1
  // included, and pass as unfilled; a row too many does not compile. A row lost in the middle is
  // caught by the position test as soon as a filled row follows it.
  for (size_t k = 0; k < kTable.size(); ++k) {
    // Only the id, the animation references and the entries are tested. Speeds, blend, playByte,
    // flags and the end handler with its target and argument are taken as written, so an edit to
    // them needs checking by hand. A missing .end is accepted as well: row 118 has none, so its
    // end handler stays kNone, for which HandlerOperation gives null, and the row relies on its
    // command entries, such as command 0 with target 119.
    const ActionSetup& row = kTable[k];
    // An empty row has to be skipped before the position test, because its id of -1 can never
    // equal k and would fail the whole table. The id alone decides this. Whatever else a row
    // contains is not looked at while its id is -1, so a newly written row must set .id to be
    // checked at all.
    if (row.id == -1) continue;
    // This makes the index and the id interchangeable for filled rows. If the placeholder of id 48
    // were deleted, rows 0 to 47 would still pass, but the row of id 114 would sit at index 113
    // and fail here. It also catches a copied row whose id was not changed. The cast keeps the
    // comparison signed; k is at most 190, so it loses nothing.
    if (row.id != static_cast<int>(k)) return false;
    // A row has room for two calls, and an unused one keeps the owner -1. Most rows fill one, row
    // 140 fills none, and rows 153 and 154 fill both: row 153 names slot 0 of action 159 at
    // 0xC000, 0.75, and then its own slot 0 at 0x13333, 1.2. The order carries meaning, since the
    // later call wins when the model has its animation, so the two must not be swapped.
    for (const AnimationCall& call : row.animations) {
      // The test for -1 comes first because AnimationName returns null for it too, and each row
      // with a free call would otherwise be refused. Any other owner outside the name table, a
      // slot beyond the capacity or an empty name fails. The owner need not be the row's own id:
      // row 15 plays an animation of action 14, and row 46 one of action 43. Passing means that
      // the game's data names the animation, not that a given character's model has it.
      if (call.animation.owner != -1 && AnimationName(call.animation) == nullptr) return false;
    }
    // Extras are checked one by one and never against each other, so repeats and any order are
    // accepted. Both occur: row 136 lists slots 2 and 3 twice, row 134 lists slot 1 twice, and row
    // 20 puts slot 1 before slot 0. As the list stands for AddAnimation calls in order, sorting it
    // or dropping the repeats would change the calls that are made.
    for (const AnimationRef& extra : row.extras) {
      // Slots count from 0, so the fifth name of action 161 is Anim(161, 4), and it passes only if
      // the capacity is above 4 and that place holds a name. AnimationName tests both ranges
      // before it reads the array, so a wrong reference gives false here instead of an
      // out-of-bounds read in a constant expression.
      if (extra.owner != -1 && AnimationName(extra) == nullptr) return false;
    }
    // Both transition tables share this one list, and each entry says which table it belongs to.
    // The list has room for 20 entries, fewer than the two tables have slots together. Row 0 is
    // the fullest with 11. The loop goes through all 20 places and does not stop at the first
    // empty one, so a gap in the list would not hide the entries after it.
    for (size_t e = 0; e < row.entries.size(); ++e) {
      const SetupEntry& entry = row.entries[e];
      // The handler, not the index, marks a place as empty. An unused entry has the defaults table
      // 0 and index 0, which is also the slot of Command(0, ...). Row 0 fills 11 places, and
      // without this skip the nine left over would each count as a second entry for command 0 and
      // fail the row.
      if (entry.handler == kNone) continue;
      // The index must fit the transition tables, the table must be kCommandTable or kEndTable,
      // and the handler must lie below kCount, from where on HandlerOperation gives only null.
      // Target and argument are not tested, as their use depends on the handler: row 22 gives
      // kBufferCommand the target 2, and row 126 gives kResolveOpponentExchange the pair 139 and
      // -2. A mistyped action id therefore still compiles.
      if (entry.index >= kTransitionCount || entry.table > kEndTable || entry.handler >= kCount) return false;
      // Comparing with the earlier entries alone is enough, since each pair meets once, when its
      // later member is reached. For the 11 entries of row 0 that makes 0 + 1 + ... + 10 = 55
      // comparisons. Rows are not compared with each other, so the same command may appear in as
      // many rows as needed.
      for (size_t f = 0; f < e; ++f) {
        const SetupEntry& other = row.entries[f];
        // A slot is the pair of table and index. Row 16 may therefore have both Command(1, ...)
        // and End(1, ...), while two commands with index 1 would fail even if their handlers or
        // modes differ; one command cannot have both a while-active and an on-start entry. The
        // kNone test matters when an empty place comes before a filled one: its default table 0
        // and index 0 would otherwise clash with a later Command(0, ...).
        if (other.handler != kNone && other.table == entry.table && other.index == entry.index) return false;
      }
    }
  }
  // True means that the filled rows are well formed, not that the table is complete: a table of
  // empty rows would pass too. Code that reads a row has to look at its id before taking the rest
  // as a set-up.
  return true;
}
// The check runs in each source file that includes this header, so a bad row stops the build
// before it can reach a character. It yields only true or false and does not tell which row
// failed. Besides the three causes in the message, an entry with an index, table or handler out of
// range also ends up here.
static_assert(IsValidTable(),
              "an action set-up sits at another id, names a missing animation or fills a table slot twice");

}  // namespace action_setups

// This is a reference to the same table, not a copy, so both names give the same rows. Index it
// with an action id from 0 to 190: kActionSetups[118] is the set-up of action 118. The array's
// operator[] does not have to check the range, so an id from elsewhere must be tested against
// kActionCount first.
inline constexpr const std::array<ActionSetup, kActionCount>& kActionSetups = action_setups::kTable;
