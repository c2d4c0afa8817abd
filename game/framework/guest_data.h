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


// Renderer (device, configuration, bars, gamma, camera).
inline constexpr float kZero = 0.0f;
inline constexpr float kOne = 1.0f;
inline constexpr const char* kRendererConfigFileName = "renderer.cfg";
inline constexpr const char* kParticleDefinitionFileName = "particles.bin";
inline constexpr const char* kEffectListFileName = "effects.lst";
inline constexpr const char* kBarTextureFileName = "black.dds";
inline constexpr const char* kDefaultScreenPassName = "ScreenCopy";
// The entry used when the configuration file has no entry for the mode and no 1280 x 720 one.
inline constexpr float kDefaultConfigAspect = 16.0f / 9.0f;
inline constexpr float kDefaultConfigGamma[3] = {0.0f, 0.0f, 0.0f};
inline constexpr float kBarScale = 0.5f;
inline constexpr float kScreenWidth = 1280.0f;
inline constexpr float kScreenHeight = 720.0f;
// Widescreen screen matrix: translation 1, scale sx and factor f (times the entry's aspect), translation 2.
inline constexpr float kScreenMatrixTranslate1X = -640.0f;
inline constexpr float kScreenMatrixTranslate1Y = -360.0f;
inline constexpr float kScreenMatrixScale = 1.0f;
inline constexpr float kScreenMatrixAspectFactor = 9.0f / 16.0f;
inline constexpr float kScreenMatrixTranslate2X = 640.0f;
inline constexpr float kScreenMatrixTranslate2Y = 360.0f;
inline constexpr float kAlphaScale = 255.0f;
inline constexpr double kCloseScale = 0.5;
inline constexpr float kHudScaleX = 0.75f;
inline constexpr float kColourScale = 1.0f / 255.0f;
inline constexpr double kGammaBase = 2.0;
inline constexpr float kRampScale = 65535.0f;
inline constexpr float kInitialAppliedGamma = -1.0f;
inline constexpr float kDepthCaptureParams[3] = {1.0f, 0.0f, 0.001f};
// Clip-space depth is remapped to -(z - w): 1 at the near plane, 0 at the far one.
inline constexpr float kClipBelowY = -1.0f;
inline constexpr float kCameraFieldOfView = 0.785398163f;
inline constexpr float kCameraNear = 1.0f;
inline constexpr float kCameraFar = 10000.0f;
inline constexpr float kCameraEyeY = 100.0f;
inline constexpr float kCameraEyeZ = -300.0f;
// Screen tiling: a u32 rectangle count at byte 24, then {left, top, right, bottom} rectangles.
struct ScreenTileRect {
  uint32_t left, top, right, bottom;
};
struct ScreenTilingTable {
  uint32_t reserved[6];
  uint32_t count;
  ScreenTileRect rects[4];
};
inline constexpr ScreenTilingTable kScreenTiling = {
    {0, 0, 0, 0, 0, 0}, 4, {{0, 0, 1280, 180}, {0, 180, 1280, 360}, {0, 360, 1280, 540}, {0, 540, 1280, 720}}};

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
