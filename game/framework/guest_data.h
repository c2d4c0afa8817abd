#pragma once
// Values the game image holds as read-only data, named by role, with the values chosen here.

#include <cstdint>

namespace guest_data {

// Files (data files and archives).
inline constexpr const char* kFopenModeRead = "rb";
inline constexpr const char* kFopenModeWrite = "wb";
inline constexpr const char* kFopenModeReadWrite = "r+b";
inline constexpr const char* kFopenModeCreateReadWrite = "w+b";
inline constexpr const char* kFopenModeAppend = "ab";
inline constexpr const char* kSearchRootSeparator = "/";
inline constexpr const char* kIndexFileName = "info.bar";
inline constexpr const char* kNamesFileName = "names.bar";
inline constexpr const char* kArchiveNameFormat = "data%03d.bar";

// Text formatting: FormatIntegerWithSeparators, least significant group first.
inline constexpr const char* kGroupFormatSingle = "%u";
inline constexpr const char* kGroupFormatLast = "%03u";
inline constexpr const char* kGroupFormatInner = "%03u,%s";
inline constexpr const char* kGroupFormatLeading = "%u,%s";
// FormatTime: hours, minutes, seconds and hundredths of a count of 60 Hz steps.
inline constexpr const char* kTimeFormat = "%d:%02d:%02d.%02d";
inline constexpr float kTimeBase60 = 1.0f / 60.0f;             // K1: steps -> s, s -> min
inline constexpr float kTimeHoursPerSecond = 1.0f / 3600.0f;   // K2
inline constexpr double kTimeHundredthsPerSecond = 100.0;      // D
inline constexpr double kTimeHundredthsBias = 0.0;             // W

// Fixed-point conversions.
inline constexpr float kFixedScale = 1.0f / 65536.0f;
inline constexpr float kFixedProductScale = 65536.0f;
inline constexpr float kIntToFloatScaleA = 1.0f / 65536.0f;
inline constexpr float kFloatToIntScaleC = 65536.0f;
inline constexpr float kIntToFloatScaleD = 1.0f / 256.0f;
inline constexpr float kIntToFloatScaleE = 1.0f / 1024.0f;
inline constexpr float kIntToFloatScaleF = 1.0f / 100.0f;
inline constexpr float kVectorThirdComponent = 0.0f;

}  // namespace guest_data

namespace guest_data {

// Framework.
inline constexpr const char* kFileSearchRoot = "game:";                 // the game's single search root
inline constexpr const char* kRelaunchImageName = "game:\\default.xex"; // the title image Engine::Relaunch launches
inline constexpr float kInitialFrameRate = 60.0f;                       // FrameRateCounter before its first window
inline constexpr float kRandomFloatScale = 1.0f / 65536.0f;             // NextFloat k1
inline constexpr double kRandomFloatBias = 0.0;                         // NextFloat k2
inline constexpr double kRandomFloatFactor = 1.0;                       // NextFloat k3
inline constexpr double kStickDeadZone = 7849.0 * 7849.0;               // squared stick deflection treated as centre
// The order in which InputManager reports the 14 button masks of a packet.
inline constexpr uint16_t kPadButtonOrder[14] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0010,
                                                 0x0020, 0x0040, 0x0080, 0x0001, 0x0002, 0x0004, 0x0008};

}  // namespace guest_data
