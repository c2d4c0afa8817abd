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
