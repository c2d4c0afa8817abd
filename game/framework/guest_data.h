#pragma once
// Values the game image holds as read-only data, named by role, with the values chosen here.

#include <cstdint>

#include "platform/sdk/gfx/gfx.h"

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
inline constexpr float kIntToFloatScaleD = 6.28318531f / 65536.0f;  // angles: 65,536 to the turn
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


// Sprites and text (screen vertices, the screen effect's parameters, the font).
inline constexpr float kCentreFactor = 0.5f;   // pixel-centre offset taken off every screen position
inline constexpr float kUnitValue = 1.0f;      // screen vertex w, and the mode of sprites and button glyphs
inline constexpr float kRestValue = 0.0f;      // the mode of text glyphs; the samplers' LOD bias
inline constexpr float kScreenDepth = 0.0f;    // a new sprite's depth, and every glyph's
inline constexpr const char* kScreenTextureParameterName = "ScreenTexture";
inline constexpr const char* kScreenMatrixParameterName = "ScreenMatrix";
inline constexpr const char* kSpriteSourceFile = "sprite.cpp";  // AcquireTexture's location tag
inline constexpr int kSpriteSourceLine = 29;
inline constexpr const char* kFontTextureFileName = "font.dds";
inline constexpr const char* kFontMetricsFileName = "font.fnt";
inline constexpr const char* kFontSourceFile = "engine.cpp";  // AcquireTexture's location tag
inline constexpr int kFontSourceLine = 216;
inline constexpr float kGlyphAdvanceAdjustment = 1.0f;  // letter spacing taken off each glyph's advance
inline constexpr float kTextCentreFactor = 0.5f;        // centring of a line (0x04) or of the block (0x20)


// Renderer effects: the six effect files, the macro pairs every renderer effect is built with, and the
// names of the effect handle table by handle number (null: never looked up).
inline constexpr const char* kScreenEffectFileName = "screen.fx";
inline constexpr const char* kAuxiliaryEffect1FileName = "auxiliary1.fx";
inline constexpr const char* kAuxiliaryEffect2FileName = "auxiliary2.fx";
inline constexpr const char* kMainEffectFileName = "main.fx";
inline constexpr const char* kMaterialEffect1FileName = "skinned1.fx";
inline constexpr const char* kMaterialEffect2FileName = "skinned2.fx";
inline constexpr const char* kMacroValueOn = "1";
inline constexpr const char* kMacroValueSlots = "4";
inline constexpr const char* kEffectMacros[8][2] = {
    {"CONSOLE", "1"},          {"MAX_LIGHTS", kMacroValueSlots}, {"MAX_BONES_PER_VERTEX", kMacroValueSlots},
    {"SHADOW_SLOTS", "2"},     {"USE_SHADOWS", kMacroValueOn},   {"USE_CLIP_PLANES", kMacroValueOn},
    {"SCREEN_WIDTH", "1280"},  {nullptr, nullptr}};
inline constexpr const char* kTechniqueSkinned = "Skinned";
inline constexpr const char* kTechniqueDepthCast = "DepthCast";
inline constexpr const char* kTechniqueShadowReceive = "ShadowReceive";
inline constexpr const char* kTechniqueDepthOnly = "DepthOnly";
inline constexpr const char* kEffectHandleNames[72] = {
    "LightColours", "LightPositions", nullptr, "EyePosition", "SceneColour", "LightScales", nullptr,
    "SceneParams", "ObjectColour", "WorldVector0", "WorldVector1", "WorldVector2", "MaterialColour",
    "MaterialScalar", "MaterialTexture0", "MaterialTexture1", "MaterialTexture2", "ShadowViewProjection0",
    "ShadowViewProjection1", "World", "WorldInverseTranspose", "ObjectOpacity", "ShadowLightPosition0",
    "ShadowLightDirection0", "ShadowLightPosition1", "ShadowLightDirection1", "WorldViewProjection",
    "ViewProjection", "MaterialFlagA", "MaterialBlend", "EffectVector", "MaterialFlagB", nullptr, nullptr, nullptr,
    nullptr, "WorldInts", "WorldFloats0", "WorldFloats1", "WorldFloats2", "WorldFloats3", "WorldFloats4",
    "ShadowMap0", "DepthCapture0", "DepthCapture1", "DepthCapture2", "DepthCapture3", "ScreenAdjustA",
    "ScreenAdjustB", "ScreenAdjustC", "MaterialLightCount", "MaterialMode", "MaterialFlagC", "MaterialFlagD",
    "MaterialFlagE", "MaterialFlagF", "TextColour", "Auxiliary", "Text", "Sprite", "Main", kTechniqueSkinned,
    kTechniqueSkinned, kTechniqueDepthCast, kTechniqueShadowReceive, kTechniqueDepthCast, kTechniqueDepthCast,
    kTechniqueShadowReceive, kTechniqueShadowReceive, kTechniqueDepthOnly, kTechniqueDepthOnly,
    kTechniqueDepthOnly};
// The capture textures are bound under these main-effect parameters; the first is handle 42's name.
inline constexpr const char* kCaptureHandleNames[2] = {"ShadowMap0", "ShadowMap1"};

// The renderer's nine vertex declarations (element type words are the runtime's).
inline constexpr uint32_t kDeclFloat1 = 0x2C83A4, kDeclFloat2 = 0x2C23A5, kDeclFloat3 = 0x2A23B9,
                          kDeclFloat4 = 0x1A23A6, kDeclColour = 0x182886, kDeclUByte4 = 0x1A2286;
inline constexpr GfxVertexElement kDeclEnd = {0xFF, 0, 0xFFFFFFFFu, 0, 0, 0, 0};
enum : uint8_t { kUsePosition = 0, kUseWeight = 1, kUseIndices = 2, kUseNormal = 3, kUseTexCoord = 5,
                 kUseTangent = 6, kUseColour = 10 };
inline constexpr GfxVertexElement kVertexElements[9][7] = {
    // 1: 2D sprites and glyphs, 32 bytes.
    {{0, 0, kDeclFloat4, 0, kUsePosition, 0, 0}, {0, 16, kDeclColour, 0, kUseColour, 0, 0},
     {0, 20, kDeclFloat2, 0, kUseTexCoord, 0, 0}, {0, 28, kDeclFloat1, 0, kUseTexCoord, 1, 0}, kDeclEnd},
    // 2: depth casting.
    {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0}, kDeclEnd},
    // 3 and 4: the auxiliary effects' quads.
    {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0}, {0, 12, kDeclFloat2, 0, kUseTexCoord, 0, 0}, kDeclEnd},
    {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0}, {0, 12, kDeclColour, 0, kUseColour, 0, 0}, kDeclEnd},
    // 5, 6, 7: level geometry layouts A, B, C; 7 is also the rigid model layout.
    {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0}, {0, 12, kDeclFloat3, 0, kUseNormal, 0, 0},
     {0, 24, kDeclFloat2, 0, kUseTexCoord, 0, 0}, kDeclEnd},
    {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0}, {0, 12, kDeclFloat3, 0, kUseNormal, 0, 0},
     {0, 24, kDeclColour, 0, kUseColour, 0, 0}, {0, 28, kDeclFloat2, 0, kUseTexCoord, 0, 0}, kDeclEnd},
    {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0}, {0, 12, kDeclFloat3, 0, kUseNormal, 0, 0},
     {0, 24, kDeclFloat2, 0, kUseTexCoord, 0, 0}, {0, 32, kDeclFloat3, 0, kUseTangent, 0, 0}, kDeclEnd},
    // 8: single-bone skinned; 9: multi-bone skinned.
    {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0}, {0, 12, kDeclUByte4, 0, kUseIndices, 0, 0},
     {0, 16, kDeclFloat3, 0, kUseNormal, 0, 0}, {0, 28, kDeclFloat2, 0, kUseTexCoord, 0, 0},
     {0, 36, kDeclFloat3, 0, kUseTangent, 0, 0}, kDeclEnd},
    {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0}, {0, 12, kDeclFloat3, 0, kUseWeight, 0, 0},
     {0, 24, kDeclUByte4, 0, kUseIndices, 0, 0}, {0, 28, kDeclFloat3, 0, kUseNormal, 0, 0},
     {0, 40, kDeclFloat2, 0, kUseTexCoord, 0, 0}, {0, 48, kDeclFloat3, 0, kUseTangent, 0, 0}, kDeclEnd},
};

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

namespace guest_data {

// Models, materials and textures.
// The one model whose two named frames get draw flag 0x80000 when it loads.
inline constexpr const char* kFlaggedModelFileName = "hero.x";
inline constexpr const char* kFlaggedFrameNames[2] = {"Blade", "BladeTip"};
// A texture name ending in one of these is a file name; any other is a descriptor material number.
inline constexpr const char* kTextureFileEndings[2] = {".dds", ".png"};
inline constexpr const char* kNoTextureName = "none";
inline constexpr float kMaterialDefaultScalar = 1.0f;
// Level geometry materials: the effect defaults naming textures 0 to 2, the colour and the scalar.
inline constexpr const char* kMaterialTextureParameterNames[3] = {"Texture0", "Texture1", "Texture2"};
inline constexpr const char* kMaterialColourParameterName = "MaterialColour";
inline constexpr const char* kMaterialScalarParameterName = "MaterialScalar";
// Skinned draws: the matrix palette and the largest vertex influence count.
inline constexpr const char* kBonePaletteParameterName = "Bones";
inline constexpr const char* kBoneInfluenceParameterName = "BoneInfluences";
inline constexpr float kMeshSamplerLodBias = 0.0f;
inline constexpr float kAdjacencyEpsilon = 1.0e-6f;

// Lights: K (unit), N (null component), the orthographic projection and the defaults.
inline constexpr float kLightUnit = 1.0f;
inline constexpr float kLightNull = 0.0f;
inline constexpr float kLightProjectionWidth = 2048.0f;
inline constexpr float kLightProjectionHeight = 2048.0f;
inline constexpr float kLightNearPlane = 1.0f;
inline constexpr float kLightFarPlane = 5000.0f;
inline constexpr float kLightAuxiliaryDefault = 1.0f;
inline constexpr float kLightThirdAuxiliaryDefault = 0.0f;

}  // namespace guest_data

namespace guest_data {

// Drawables and model instances (kUnitValue and kRestValue above are their neutral and rest values too).
inline constexpr float kSortDepthBias = 0.001f;              // added to the sort depth of flag 0x400
inline constexpr float kBlendThreshold = 0.001f;             // a blend time must exceed it to cross-fade
inline constexpr double kTrackStartTime = 0.0;               // where an animation starts; applies a pose at once
inline constexpr const char* kRootMotionFrameName = "Motion";
inline constexpr float kAnimationLookAheadFactor = 0.5f;     // F of IsAnimationFinished
inline constexpr float kMotionWeightThreshold = kAdjacencyEpsilon;  // a fading track above it is still mixed
inline constexpr double kMotionReevaluationTime = 0.0;       // re-applies the blended pose after root motion
inline constexpr const char* kModelSourceFile = "model.cpp";  // AcquireModel's location tag
inline constexpr int kStaticModelSourceLine = 309;
inline constexpr int kAnimatedModelSourceLine = 910;
inline constexpr const char* kTextureSetSourceFile = "texture_set.cpp";  // AcquireTexture's location tag
inline constexpr int kTextureSetSourceLines[6] = {37, 40, 43, 46, 49, 52};
// Variant files: a name with the ending (and not already with the marker) loads name + suffix instead.
inline constexpr const char* kVariantEnding = "_v";
inline constexpr const char* kVariantMarker = "_hdx_v";
inline constexpr const char* kVariantSuffix = "_hdx_v";
inline constexpr int kVariantNameCapacity = 263;             // characters of a composed variant name

}  // namespace guest_data

namespace guest_data {

// Particles and the effect library's screen passes.
// Every library effect and every particle effect is built with this macro list.
inline constexpr const char* kScreenPassMacros[3][2] = {{"CONSOLE", "1"}, {"SCREEN_PASS", "1"}, {nullptr, nullptr}};
// The three parameters of a library entry: the step's source, the chain's first source, the texel size.
inline constexpr const char* kEffectEntryParameterNames[3] = {"SourceTexture", "FirstTexture", "TexelSize"};
// The library's screen quads: one float2 position per vertex.
inline constexpr GfxVertexElement kScreenQuadElements[2] = {{0, 0, kDeclFloat2, 0, kUsePosition, 0, 0}, kDeclEnd};
// The three corners of the rectangle that covers a screen pass's target.
inline constexpr float kScreenQuadCorners[3][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}};

// The particle engine's seven effect files in load order, and their parameter and technique names.
inline constexpr const char* kParticleEffectFileNames[7] = {
    "particle_update.fx", "particle_copy.fx", "particle_fade.fx", "particle_spawn.fx",
    "particle_trail.fx",  "particle_points.fx", "particle_draw.fx"};
inline constexpr const char* kParticleUpdateParameterNames[7] = {
    "CurrentPositions", "PreviousPositions", "SystemIndices", "StepInterval", "Damping", "Gravity", "Clock"};
inline constexpr const char* kParticleCopyParameterName = "CopyTexture";
inline constexpr const char* kParticleEffect3ParameterNames[6] = {"FadeTexture", "FadeSource", "FadeScale",
                                                                  "FadeBias",    "FadeColour", "FadeTime"};
inline constexpr const char* kParticleEffect3TechniqueNames[2] = {"FadeIn", "FadeOut"};
inline constexpr const char* kParticleEffect4ParameterNames[3] = {"SpawnTexture", "SpawnScale", "SpawnBias"};
inline constexpr const char* kParticleEffect5ParameterNames[3] = {"TrailTexture", "TrailScale", "TrailBias"};
inline constexpr const char* kParticlePointParameterName = "PointScale";
inline constexpr const char* kParticleDrawParameterNames[10] = {
    "Clock", "ViewProjection", "CurrentPositions", "PreviousPositions", "Attributes0", "Attributes1",
    "SlotCoordinates", "ParticleTexture", "Origin", "Additive"};
// Named draw parameters set at each particle draw, with their values.
inline constexpr const char* kParticleColourParameterName = "ParticleColour";
inline constexpr float kParticleColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr const char* kParticleSizeParameterName = "ParticleSize";
inline constexpr float kParticleSize = 8.0f;
// Full-target rectangles of the engine's passes (pixels, viewport transform off), the row offset D and
// the row texture-coordinate scale K; the point-write parameter; the idle state P, Q of a reset slot.
inline constexpr float kParticleRectA = 0.0f;
inline constexpr float kParticleRectB = 256.0f;
inline constexpr float kParticleRowOffset = 0.0f;
inline constexpr float kParticleRowScale = 1.0f / 256.0f;
inline constexpr float kParticlePointScale = 1.0f;
inline constexpr float kParticleIdleP = 0.0f;
inline constexpr float kParticleIdleQ = -1.0f;
// The simulation step, its damping and gravity; the spawn position scale S and sub-step factor.
inline constexpr float kParticleStepInterval = 1.0f / 60.0f;
inline constexpr float kParticleDamping = 0.98f;
inline constexpr float kParticleGravity = -0.001f;
inline constexpr float kParticlePositionScale = 1.0f;
inline constexpr float kParticleSubStepFactor = 1.0f;
// The length of a system's x and y axes; AcquireTexture's location tag of a system's texture.
inline constexpr float kParticleAxisLength = 1.0f;
inline constexpr const char* kParticleSourceFile = "particle_system.cpp";
inline constexpr int kParticleSourceLine = 308;
// The engine's quad (position, texture coordinates), point (position, value) and draw (slot) layouts.
inline constexpr GfxVertexElement kParticleQuadElements[3] = {
    {0, 0, kDeclFloat4, 0, kUsePosition, 0, 0}, {0, 16, kDeclFloat2, 0, kUseTexCoord, 0, 0}, kDeclEnd};
inline constexpr GfxVertexElement kParticlePointElements[3] = {
    {0, 0, kDeclFloat4, 0, kUsePosition, 0, 0}, {0, 16, kDeclFloat4, 0, kUseTexCoord, 0, 0}, kDeclEnd};
inline constexpr GfxVertexElement kParticleDrawElements[2] = {{0, 0, kDeclFloat4, 0, kUsePosition, 0, 0},
                                                              kDeclEnd};
// Sound: the four files of the sound manager, the engine and cue variables it uses, and its constants.
inline constexpr const char* kWaveBankFileName = "waves.bnk";
inline constexpr const char* kSoundBankFileName = "sounds.bnk";
inline constexpr const char* kAudioSettingsFileName = "audio.set";
inline constexpr const char* kCueNameListFileName = "cues.lst";
inline constexpr const char* kSpeedOfSoundVariableName = "SpeedOfSound";
inline constexpr const char* kDistanceVariableName = "Distance";
inline constexpr const char* kDopplerPitchVariableName = "DopplerPitchScalar";
inline constexpr const char* kOrientationAngleVariableName = "OrientationAngle";
inline constexpr float kSoundFrontGain = 1.0f;            // both front outputs of a non-positional sound
inline constexpr float kDefaultDistanceScale = 25.0f;     // emitter curve distance scaler until set
inline constexpr float kSoundAngleUnitFactor = 57.29578f; // radians to degrees
// The shared two-point distance curve: (scaled distance, value).
inline constexpr float kSoundDistanceCurve[2][2] = {{0.0f, 1.0f}, {2.0f, 0.0f}};
inline constexpr float kSoundChannelAzimuth = 0.0f;


// Level geometry, regions and input binding.
// The codes InputBinding::ResetEnabled blocks until released (a menu's A, B and START, and 19).
inline constexpr int kBindingBlockedCodes[4] = {19, 82, 83, 84};
// The region table's names file, its initial inherited frame name and the frame name never placed.
inline constexpr const char* kRegionNamesFileName = "regionnames.bin";
inline constexpr const char* kRegionInitialFrameName = "";
inline constexpr const char* kRegionExcludedFrameName = "collision_";
// Region light gathering radius; scroll offsets wrap within (lower, upper]; upper is also the neutral
// object parameter.
inline constexpr float kRegionLightRadius = 10000.0f;
inline constexpr float kRegionScrollLower = 0.0f;
inline constexpr float kRegionScrollUpper = 1.0f;
// A region-file entry with this flag makes its frame's mesh the reflective level mesh (the special mesh) of
// each region it reaches, at the opacity of the entry's value a, instead of one of the region's meshes;
// the reflection's square target is this many pixels a side.
inline constexpr uint32_t kRegionEntryReflective = 0x1000000;
inline constexpr int32_t kRegionReflectionSize = 256;
inline constexpr const char* kRegionSourceFile = "region_table.cpp";
inline constexpr int kRegionSourceLine = 873;
// Level geometry: mesh options of the loader and clones, and the loading screen's frame interval (ms).
inline constexpr uint32_t kLevelMeshOptions = 544;
inline constexpr long kLoadingTickInterval = 16;
// Save data and the storage manager.
inline constexpr const char* kContentRootName = "save";                    // the package's root name
inline constexpr const char* kOptionsPathFormat = "%s:\\options.dat";       // from the root name
inline constexpr const char* kProgressPathFormat = "%s:\\progress%d.dat";   // from the root name and the slot
inline constexpr const char* kSaveTempSuffix = ".new";                      // a file being written, renamed when whole
inline constexpr const char* kPackageFileName = "ORVSAVE1";                 // 8 characters and the terminator
inline constexpr const char* kPackageDisplayName = "Orvandel Saved Data";
inline constexpr uint32_t kProfileSettingId = 0x10040003;                   // the vibration setting of the profile
inline constexpr uint64_t kPackageDataBytes = 988867;                       // data bytes a full package holds
inline constexpr uint64_t kPackageSpareBytes = 40960;                       // free bytes asked for beyond its size


// Background loader.
// The weights file, and the name endings that sort the archive's files into preload kinds: a texture, a
// file that is a level's geometry, a level's map or a model (the front end's level list decides), a text.
inline constexpr const char* kPreloadWeightsFileName = "preload.wgt";
inline constexpr const char* kPreloadTextureSuffix = ".dds";
inline constexpr const char* kPreloadMeshSuffix = ".m";
inline constexpr const char* kPreloadTextSuffix = ".strtab";
// The files every built list starts with, in this order.
inline constexpr int kPreloadFixedFileCount = 20;
inline constexpr const char* kPreloadFixedFileNames[kPreloadFixedFileCount] = {
    "font.dds",      "black.dds",     "hero.m",        "hero_skin.dds", "hud.dds",
    "hud_icons.dds", "buttons.dds",   "cursor.dds",    "loading.dds",   "loading_bar.dds",
    "menu_back.dds", "menu_frame.dds", "menu_glow.dds", "logo.dds",      "tips.dds",
    "arrows.dds",    "fade.dds",      "shadow.dds",    "sparks.dds",    "water.dds"};
// The cache requests' location tags, one line per kind.
inline constexpr const char* kPreloadSourceFile = "background_loader.cpp";
inline constexpr int kPreloadTextureSourceLine = 212;
inline constexpr int kPreloadLevelGeometrySourceLine = 216;
inline constexpr int kPreloadModelSourceLine = 220;
inline constexpr int kPreloadMapTextureSourceLine = 224;

}  // namespace guest_data

namespace guest_data {

// The scene: its screen effect, surface passes, pooled shadow lights, clears and scene time.
inline constexpr const char* kSceneEffectName = "SceneEffect";
inline constexpr float kSurfacePassArgument = 1.0f;       // handed to every surface pass, which ignores it
inline constexpr float kSceneLightOwnerValue = 1.0f;      // the twentieth word of a pooled shadow light's owner area
inline constexpr int kSceneLightOwnerTag = 3;
inline constexpr uint32_t kSceneStencilClear = 0;         // the main view's and a reflection's stencil clear
inline constexpr float kSceneTimeRate = 1.0f;
inline constexpr int32_t kBackdropWideRect[4] = {0, 0, 1280, 720};
inline constexpr int32_t kBackdropNarrowRect[4] = {0, -72, 1280, 864};

// Level meshes: H, the extent start values, the coplanarity thresholds T1 and T2, the divisor D, the
// extent scale S, the far plane F, the quad's C1, the samplers' LOD bias, the surface-pass intensity and
// the stored constant; the smallest near distance of a plane view (a camera in the plane).
inline constexpr float kLevelMeshHalf = 0.5f;
inline constexpr float kLevelMeshExtentMinStart = 3.0e38f;
inline constexpr float kLevelMeshExtentMaxStart = -3.0e38f;
inline constexpr float kLevelMeshCoplanarDot = 0.999f;
inline constexpr float kLevelMeshCoplanarOffset = 0.01f;
inline constexpr float kLevelMeshDivisor = 2.0f;
inline constexpr float kLevelMeshExtentScale = 0.5f;
inline constexpr float kLevelMeshFarPlane = 10000.0f;
inline constexpr float kLevelMeshQuadC1 = 0.0f;
inline constexpr float kLevelMeshLodBias = 0.0f;
inline constexpr float kLevelMeshSurfaceIntensity = 1.0f;
inline constexpr float kLevelMeshConstant = 1.0f;
inline constexpr float kLevelMeshMinNear = 0.01f;
inline constexpr const char* kLevelMeshEffectFileName = "level_mesh.fx";
inline constexpr const char* kLevelMeshMacros[2][2] = {{"REFLECTION", "1"}, {nullptr, nullptr}};
inline constexpr const char* kLevelMeshPostPassName = "ReflectionPost";
inline constexpr const char* kLevelMeshSurfacePassName = "SurfacePass";
inline constexpr const char* kLevelMeshSecondPassName = "SurfaceSecond";
// Parameters: target texture, matrix, opacity; then own texture, surface-pass texture, intensity.
inline constexpr const char* kLevelMeshParameterNames[3] = {"ReflectionTexture", "WorldViewProjection", "Opacity"};
inline constexpr const char* kLevelMeshTechniqueNames[4] = {"Plain", "Textured", "Surface", "SurfaceTextured"};
inline constexpr const char* kLevelMeshFurtherParameterNames[3] = {"SurfaceTexture", "SurfacePassTexture",
                                                                   "SurfaceIntensity"};
inline constexpr const char* kLevelMeshSourceFile = "level_mesh.cpp";  // AcquireTexture's location tag
inline constexpr int kLevelMeshSourceLine = 412;
// Position, normal, first texture coordinate: 32 bytes.
inline constexpr GfxVertexElement kLevelMeshElements[4] = {{0, 0, kDeclFloat3, 0, kUsePosition, 0, 0},
                                                           {0, 12, kDeclFloat3, 0, kUseNormal, 0, 0},
                                                           {0, 24, kDeclFloat2, 0, kUseTexCoord, 0, 0},
                                                           kDeclEnd};

// The character's trail: its file, effect, parameters and vertex layout.
inline constexpr float kTrailParamScale = 1.0f / 255.0f;  // the file's colour integers to 0..1
inline constexpr float kTrailCentreFactor = 0.5f;         // where between two samples the middle point lies
inline constexpr const char* kTrailEffectFileName = "trail.fx";
inline constexpr const char* kTrailMacros[2][2] = {{"TRAIL", "1"}, {nullptr, nullptr}};
// Matrix, time, reciprocal lifetime, colour.
inline constexpr const char* kTrailParameterNames[4] = {"ViewProjection", "TrailTime", "TrailInverseLife",
                                                        "TrailColour"};
inline constexpr GfxVertexElement kTrailElements[2] = {{0, 0, kDeclFloat4, 0, kUsePosition, 0, 0}, kDeclEnd};
// Online services.
inline constexpr uint32_t kOnlineTitleId = 0x4F520001;                     // the title's online id
inline constexpr const char* kOnlineStatusFormat = "LiveServices: request failed with status %08x";
inline constexpr const char* kOnlineFriendsFormat = "LiveServices: friends list failed with status %08x";
inline constexpr const char* kMissingGamerName = "-";                       // a row that is not there
inline constexpr const char* kRowItemNameFormat = "row%02d";                // from the row number halved
// The presence context of each level id (title context 0).
inline constexpr uint32_t kLevelContexts[23] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
// A row's compressed checkpoint is sent only below its limit; two parts and the header stay within
// one stored item of the online service.
inline constexpr uint32_t kRowUploadLimits[23] = {
    0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000,
    0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000};
inline constexpr uint32_t kRowUploadDeadlineMs = 30000;                     // the publish path's wait for the upload

}  // namespace guest_data

namespace guest_data {

// The world: the entity record, sine motion, the collision map, the level description, hints, camera.
// The object record's positions are scaled by kFixedScale then kFloatToIntScaleC (file units are 16.16);
// its extents also by this factor.
inline constexpr float kEntitySizeScale = 1.0f;
// Sine motion: angle = speed x t x K1 - K2, value = lo + (hi - lo) x (sin(angle) + K3) x K4, and the period
// K5 / (speed x K6) steps, so that one period is one turn and a curve starts at lo. Speeds are 16.16: a
// speed of 1.0 turns once in 60 steps (the objects' 3.0 in 20).
inline constexpr float kSineAngleScale = 6.28318531f / 3932160.0f;  // K1
inline constexpr float kSinePhase = 1.57079633f;                    // K2
inline constexpr float kSineLift = 1.0f;                            // K3
inline constexpr float kSineHalfRange = 0.5f;                       // K4
inline constexpr float kSinePeriodNumerator = 3932160.0f;           // K5: 60 steps x 1.0 in 16.16
inline constexpr float kSinePeriodSpeedScale = 1.0f;                // K6
// The map mesh's coordinates (one unit per cell) to 16.16.
inline constexpr float kCollisionMeshScale = 65536.0f;
// The hint table.
inline constexpr const char* kHintFileName = "hints.bin";
// The level description: colours are bytes, fractions hundredths; effect and overlay names equal to the
// none name name nothing, and an effect named so takes the default effect.
inline constexpr float kLevelColourScale = 1.0f / 255.0f;
inline constexpr float kLevelFractionScale = 1.0f / 100.0f;
inline constexpr const char* kLevelNoneName = "none";
inline constexpr const char* kLevelDefaultEffectName = "ScreenCopy";
// The camera's view values (16.16 units): EX1 = EX2 = zoom x K0, LX1 = zoom x K1, LX2 = zoom x K2, and the
// constant EY1, EY2, LY1, LY2; its fade length before the level starts.
inline constexpr float kCameraEyeFactor = 0.0f;          // K0
inline constexpr float kCameraLookFactorA = 131072.0f;   // K1: the lean toward the right side, 2.0
inline constexpr float kCameraLookFactorB = -131072.0f;  // K2: toward the left side
inline constexpr float kCameraEyeY1 = 65536.0f;
inline constexpr float kCameraEyeY2 = 131072.0f;
inline constexpr float kCameraLookY1 = 0.0f;
inline constexpr float kCameraLookY2 = 0.0f;
inline constexpr int32_t kCameraInitialFadeLength = 60;

}  // namespace guest_data

namespace guest_data {

// The camera's follow mode 1 looks from the first frame of the followed model at the second.
inline constexpr const char* kCameraFrameNames[2] = {"CameraEye", "CameraTarget"};

}  // namespace guest_data

namespace guest_data {

// Characters and their actions.
// Step and animation time: animation time (seconds) per step at speed 1, and back; the 16.16 and float
// scales of the motion step (kFixedScale above converts 16.16 to float).
inline constexpr float kStepToAnimationTime = 1.0f / 60.0f;
inline constexpr float kAnimationTimeToSteps = 60.0f;
inline constexpr float kFloatToFixedScale = 65536.0f;
// Transition arguments of the step-count handler are milliseconds.
inline constexpr float kStepToArgumentTime = 1000.0f / 60.0f;
inline constexpr float kKind10SpeedFactor = 0.8f;  // action speeds of a kind-10 character
inline constexpr float kEffectStepFactor = 0.5f;   // action 74's step time while a timed effect runs
// Animation skips are in 256ths of the animation.
inline constexpr float kSkipProgressScale = 256.0f;
inline constexpr float kSkipUnit = 1.0f / 256.0f;
// An action's blend time, and the one taken when the facing changed since the last Enter.
inline constexpr float kDefaultBlendTime = kRestValue;
inline constexpr const char* kActionBaseName = "CharacterAction";
inline constexpr const char* kHiddenStartAnimationName = "Hidden";  // action 190's animation
// Model placement: yaw per unit of facing (a model looks along +z; facing +1 turns it to +x) and the
// uniform model scales.
inline constexpr float kTurnAngle = -1.57079633f;
inline constexpr float kModelScale = 1.0f;
inline constexpr float kModelScaleKind10 = 1.25f;
// Maximum health of a character with a positive side value, by side index (before the level's own value).
inline constexpr int32_t kSideHealthTable[8] = {2, 3, 3, 4, 4, 5, 6, 8};
// The files, animations and frames a character's record builds.
inline constexpr const char* kNamedModelFileName = "burst.x";                      // the named model
inline constexpr const char* kNamedModelAnimationNames[2] = {"BurstA", "BurstB"};
inline constexpr const char* kFlashRenderFileName = "flash.x";                     // the extra render object
inline constexpr const char* kFlashBaseTextureName = "flash.dds";                  // replaced by one of three
inline constexpr const char* kFlashFrameTextureNames[3] = {"flash1.dds", "flash2.dds", "flash3.dds"};
inline constexpr const char* kAttachmentFrameName = "Attach";                      // frame E
inline constexpr const char* kHandFrameName = "Hand";                              // frame F
inline constexpr const char* kKindFrameNames[2] = {"Head", "Crest"};               // kinds 4 and 6; kind 7
inline constexpr const char* kLitAttachmentFileName = "lamp.x";                    // gets render flag 0x400
inline constexpr const char* kSpecialAttachmentFileName = "shield.x";
// Characters of these models use the special model (the second only on level 20).
inline constexpr const char* kSpecialModelFileNames[2] = {"giant.x", "warden.x"};
inline constexpr int32_t kSpecialModelLevel = 20;
// The companion: its name and tint.
inline constexpr const char* kCompanionName = "Aelis";
inline constexpr float kCompanionTint[4] = {0.6f, 0.8f, 1.0f, 0.5f};

}  // namespace guest_data

namespace guest_data {

// Characters' movement decisions and duels: the playback speed an opponent-timed action starts from, how
// long (ms of the action) a ledge landing waits before it looks at the room above, and the level on which
// defeating the kind-10 character earns its achievement.
inline constexpr float kDefaultActionSpeed = 1.0f;
inline constexpr float kHeadroomWaitLimit = 200.0f;
inline constexpr const char* kKind10AchievementLevelName = "summit.lvl";
// Level objects. Scales of a vibration felt from a region next to the camera's.
inline constexpr float kSwitchableBlockShutVibrationScale = 0.5f;
inline constexpr float kBarrierMoveVibrationScale = 0.5f;  // C0
inline constexpr float kBarrierStopVibrationScale = 0.5f;  // C1
inline constexpr float kFallingBlockShakeVibrationScale = 0.5f;  // V
inline constexpr float kFallingBlockLandVibrationScale = 0.5f;   // V2
// One step of animation time, used to advance the objects' models and to look ahead at their ends (T).
inline constexpr float kObjectFrameTime = 1.0f / 60.0f;
// The blend time of the objects' animation changes (B).
inline constexpr float kObjectBlendTime = 0.1f;
// The depth at which objects place their lights (Zl).
inline constexpr float kObjectLightDepth = -1.0f;
// The names of the two triggers every level gets: the level end and the checkpoint.
inline constexpr const char* kLevelEndTriggerName = "LEND";
inline constexpr const char* kCheckpointTriggerName = "CHKP";
// Falling blocks: the animations of rest, shaking and landing; the ground mesh's parameter; the light
// drop K_one below the block; the shake limits D1 and D2 (the timer in steps times K_t, here steps); the
// fall scale K_f (16.16 speed to a downward step, negative as the speed is); the ground view's K_d, K_lo,
// K_hi; E, how far before its end a restored landed block shows its landing animation.
inline constexpr const char* kFallingBlockAnimationNames[3] = {"Rest", "Shake", "Landed"};
inline constexpr float kFallingBlockGroundParameter = 1.0f;
inline constexpr float kFallingBlockLightDrop = 1.0f;
inline constexpr float kFallingBlockStepTime = 1.0f;      // K_t
inline constexpr float kFallingBlockShakeTime = 30.0f;    // D1
inline constexpr float kFallingBlockWarningTime = 60.0f;  // D2
inline constexpr float kFallingBlockFallScale = -0.0625f;      // K_f
inline constexpr float kFallingBlockGroundScale = 1.0f / 262144.0f;  // K_d: four units fallen is full
inline constexpr float kFallingBlockGroundLow = 0.0f;          // K_lo
inline constexpr float kFallingBlockGroundHigh = 1.0f;         // K_hi
inline constexpr float kFallingBlockLandedEnd = 0.01f;         // E
// Glowing pickups: the glow mix after construction (G0) and after release (G1); the pulse
// p = K_half x (K_one + sin(K_rate x 16.16 scale x step)), the render parameter (K_one - m) + m x (K_a x p +
// K_b) and the light's intensity m x (K_c x p + K_d); the mesh depth Z and scales S, S_y (the attachment
// has its own S_y).
inline constexpr float kPickupGlowMixInitial = 1.0f;   // G0
inline constexpr float kPickupGlowMixReleased = 0.0f;  // G1
inline constexpr float kPickupPulseHalf = 0.5f;        // K_half
inline constexpr float kPickupPulseRate = 6553.6f;     // K_rate: 0.1 of a turn's radian per step
inline constexpr float kPickupParameterScale = 0.5f;   // K_a
inline constexpr float kPickupParameterBias = 0.75f;   // K_b
inline constexpr float kPickupLightScale = 0.5f;       // K_c
inline constexpr float kPickupLightBias = 0.5f;        // K_d
inline constexpr float kPickupDepth = 0.0f;            // Z
inline constexpr float kPickupScale = 1.0f;            // S
inline constexpr float kPickupScaleY = 1.0f;           // S_y
inline constexpr float kAttachmentPickupScaleY = 1.0f;
// Strike traps and trap doors share the names of rest, strike (the trap door's start) and hold (its end);
// the trap door's active animation; the render parameter at rest (V0).
inline constexpr const char* kStrikeTrapAnimationNames[3] = {"Rest", "Strike", "Hold"};
inline constexpr const char* kTrapDoorActiveAnimationName = "Active";
inline constexpr float kTrapRestParameter = 1.0f;  // V0
// Frame effects: the frame they are bound to and their setting for style 0 (E0) and 1 (E1); the effect
// file and its parameters (matrix, time, setting, colour); the reflection gate's model and animation, and
// its steps per second of animation (L).
inline constexpr const char* kFrameEffectFrameName = "EffectFrame";
inline constexpr float kFrameEffectSettingGate = 0.5f;    // E0
inline constexpr float kFrameEffectSettingObject = 1.0f;  // E1
inline constexpr const char* kFrameEffectFileName = "frame_effect.fx";
inline constexpr const char* kFrameEffectParameterNames[4] = {"WorldViewProjection", "Time", "Setting", "Colour"};
// A point and its phase.
inline constexpr GfxVertexElement kFrameEffectElements[2] = {{0, 0, kDeclFloat4, 0, kUsePosition, 0, 0}, kDeclEnd};
inline constexpr const char* kReflectionGateModelName = "gate.m";
inline constexpr const char* kReflectionGateAnimationName = "Vanish";
inline constexpr float kAnimationStepsPerSecond = 60.0f;  // L
// The camera shot's blend into its animation.
inline constexpr float kCameraShotBlendTime = 0.0f;

}  // namespace guest_data

namespace guest_data {

// The world in motion: the effect and flash-light pools.
inline constexpr const char* kEffectPoolFileName = "effects.pol";
inline constexpr const char* kFlashPoolFileName = "flashes.pol";
// One turn of a circling effect.
inline constexpr float kEffectTurn = 6.28318531f;
// Level 22 scales each effect's emission by its default duration (ms) times this.
inline constexpr float kLongEffectEmissionFactor = 0.001f;

}  // namespace guest_data

namespace guest_data {

// The world in motion: the level score, base = K x score scale, and the achievement error screen. The
// time term is subtracted from the completion bonus, so its factor is negative: each step under the par
// time adds to the score of a completed level.
inline constexpr double kScoreBaseFactor = 1.0;        // K
inline constexpr double kScoreTimeFactor = -0.01;      // Kt
inline constexpr double kScoreCountFactor = 10.0;      // Kc
inline constexpr const char* kAchievementErrorScreenName = "achievement_error.scr";

}  // namespace guest_data

namespace guest_data {

// The world in motion: command lists. A fade's amount is a percentage; c is the full value of a fade.
inline constexpr float kFadeAmountScale = 0.01f;
inline constexpr float kFadeFull = 1.0f;

}  // namespace guest_data

namespace guest_data {

// The world in motion: the camera's framing factors (fx runs from L at a region's left limit through M
// to R at its right limit; M and N halve the summed values without a region), its shake's angle scale,
// the depth of the scene plane, the field of view's factor on a narrow display and the squared look-at
// jump (world units) that hides a frame in follow mode 1.
inline constexpr float kCameraFactorM = 0.5f;
inline constexpr float kCameraFactorN = 0.5f;
inline constexpr float kCameraFactorR = 1.0f;
inline constexpr float kCameraFactorL = 0.0f;
inline constexpr float kCameraShakeAngleScale = 0.01f;  // Ks
inline constexpr float kCameraPlaneDepth = 0.0f;        // C0
inline constexpr float kCameraNarrowFactor = 1.33333333f;
inline constexpr float kCameraJumpThreshold = 4.0f;

}  // namespace guest_data

namespace guest_data {

// The world in motion: the step's slow-motion screen effect (the smoothed scale follows by this fraction
// each step; strength = factor x (1 - smoothed), off below the threshold; the centre in texture
// coordinates is (s + 1) x the screen factor; the weights mix A and B; the third value of the sample
// setting), the scene's step value, the particle batch's time per step, the focus effect's near factor
// and half factor, and the backdrop's depth scale.
inline constexpr float kSlowMotionSmoothing = 0.1f;
inline constexpr float kSlowMotionStrengthFactor = 2.0f;
inline constexpr float kSlowMotionThreshold = 0.01f;
inline constexpr float kSlowMotionScreenFactor = 0.5f;
inline constexpr float kSlowMotionWeightA = 0.25f;
inline constexpr float kSlowMotionWeightB = 1.0f;
inline constexpr float kSlowMotionSampleValue = 0.02f;
inline constexpr float kSceneStepValue = 1.0f / 60.0f;
inline constexpr float kParticleStepTime = 1.0f / 60.0f;
inline constexpr float kFocusNearFactor = 0.5f;
inline constexpr float kFocusHalf = 0.5f;
inline constexpr float kBackdropDepthFactor = 1.0f;

}  // namespace guest_data

namespace guest_data {

// The world in motion: the level construction's input binding file and its time per slice (ms).
inline constexpr const char* kBindingFileName = "bindings.bin";
inline constexpr long kBuildSliceMs = 33;

}  // namespace guest_data

namespace guest_data {

// Action classes.
// The cross-fade times the set-ups name (besides kDefaultBlendTime), and the two factors of a blend time
// that follows the running action: w = whole part of kBlendFactorA x length in steps x speed, then
// blend = kBlendFactorB x w (seconds per step).
inline constexpr float kBlendTimeA = 0.1f;
inline constexpr float kBlendTimeB = 0.15f;
inline constexpr float kBlendTimeC = 0.2f;
inline constexpr float kBlendTimeD = 0.25f;
inline constexpr float kBlendTimeE = 0.12f;
inline constexpr float kBlendTimeF = 0.18f;
inline constexpr float kBlendTimeG = 0.3f;
inline constexpr float kBlendTimeH = 0.08f;
inline constexpr float kBlendTimeI = 0.22f;
inline constexpr float kBlendFactorA = 0.25f;
inline constexpr float kBlendFactorB = 1.0f / 60.0f;
// Playback speeds a method sets: the default one, and the long step back's.
inline constexpr float kDefaultPlaybackSpeed = kUnitValue;
inline constexpr float kLongBackMoveSpeed = 0.8f;

}  // namespace guest_data

namespace guest_data {

// Action classes: pickups. How fast a held pickup's glow mix falls per step left before its release
// (the attachment's, then the consumable's).
inline constexpr float kHeldFadeRateA = 0.02f;
inline constexpr float kHeldFadeRateB = 1.0f / 35.0f;

// Action classes: the engaged actions. Times are steps at speed 1 (an action divides them by its speed);
// the blend unit is seconds. The far footwork's speed; when a strike loads and the follow-up drops the
// trail settings (the player's file, everyone else's); the parry's slow-motion moment; the timed parry's
// speed factor and limit; when the kind-7 hit reaction's special animation may be slowed.
inline constexpr float kEngageFarSpeed = 0.9f;
inline constexpr float kModelDataLoadTime = 12.0f;
inline constexpr float kModelDataResetTime = 30.0f;
inline constexpr const char* kStrikeTrailFileNames[2] = {"hero.trail", "foe.trail"};
inline constexpr float kBlendUnit = 0.001f;
inline constexpr float kSlowMotionTime = 9.0f;
inline constexpr float kSyncSpeedFactor = 1.25f;
inline constexpr float kSyncSpeedMax = 2.0f;
inline constexpr float kHitSlowStartTime = 12.0f;

}  // namespace guest_data

namespace guest_data {

// The name of every action, by id (null: the class is not built yet).
inline constexpr const char* kActionNames[191] = {
    // Standing, walking, short stance, running, falling start, low stance, ledge and jump start (0 to 47).
    "Stand", "WalkStart", "WalkFirstStep", "WalkStepA", "WalkStepB", "WalkEdgeStep", "TurnStart", "TurnEnd",
    "TurnToRun", "StandAlert", "Brace", "Crouch", "CrouchRise", "CrouchDash", "Halt", "HaltAtMark",
    "AlignAhead", "AlignBehind", "AlignTurnStart", "AlignTurnEnd", "RunStart", "Run", "RunStop",
    "RunStopFacing", "RunJumpTakeOff", "RunJumpAir", "RunTurnStop", "RunTurnBack", "RunTurnStand",
    "RunTurnHalt", "FallStart", "DuckUnder", "LowEnter", "LowHold", "LowStep", "LowEnd", "LowRise",
    "ClimbReach", "ClimbPull", "ClimbOnto", "ClimbReachBehind", "ClimbToLedge", "LedgeJumpNear",
    "LedgeJumpGap", "LedgeJumpFar", "TurnJumpStart", "JumpRise", "JumpUp",
    // Jumps, turns, falls, landings and grab cells (48 to 113).
    "JumpBackCrouch", "JumpBackRise", "JumpBackCatch", "HopCrouch", "HopTurn", "HopLand", "DropLand",
    "DropToLedge", "LeapStart", "LeapAir", "LeapLand", "LeapFall", "TurnLeapStart", "TurnLeapTurn",
    "TurnLeapAir", "TurnLeapLand", "TurnLeapRunOn", "TurnLeapFall", "RunLeapStart", "RunLeapAir",
    "RunLeapLand", "RunLeapFall", "HangPullUp", "HangReachBehind", "HangTurnDrop", "AlertSettle", "Fall",
    "FallLong", "LandOnFeet", "LandedStand", "LandedRun", "LandedRunJump", "LandedBrace", "LandHard",
    "FrameDropAhead", "FrameSwing", "FrameDropBack", "ClimbDownStart", "LedgeLand", "LedgeCatchTurn",
    "LedgeCatchTurnHold", "LedgeCatchTurnSwing", "LedgeCatchBack", "LedgeCatchBackHang", "LedgeCatchBackReach",
    "HangShift", "HangFront", "HangFrontHold", "HangCatch", "HangCatchSettle", "HangClimbFront", "HangBack",
    "HangBackHold", "HangSwing", "HangShiftBack", "HangClimbBack", "ClimbOutStand", "ClimbOutRun", "HangLift",
    "HangLiftStand", "HangLiftReach", "HangDrop", "HangDropBack", "HangPushOff", "HangPushRun", "HangPushLeap",
    // Engaged stance, strikes and exchange answers (114 to 149).
    "EngageQuick", "Engage", "EngageFromRun", "EngageFromHiding", "EngagedStance", "EngagedStepIn",
    "EngagedAdvance", "EngagedRunIn", "EngagedApproach", "EngagedApproachEnd", "EngagedStepBack", "Strike",
    "StrikeFollow", "StrikeRecover", "CounterReady", "StrikePushed", "StrikeLong", "StrikeLongEnd",
    "StrikeHeavy", "StrikeHeavyEnd", "StrikeClose", "FinishingBlow", "FinishRelease", "CounterWait",
    "CounterEnd", "Parry", "ParryChoice", "Riposte", "ParryPush", "Guard", "GuardHold", "GuardShiftAhead",
    "GuardShiftBack", "GuardRelease", "EngagingStrike", "ParryLong",
    // Counter contest, hits, falls, pickups, scripted animation, defeat, exit and control (150 to 190).
    "CounterContest", "ContestWon", "ContestLost", "ExchangeStep", "ExchangeHit", "ExchangeHitRecover",
    "ExchangeFatalHit", "EngagedTaunt", "EngagedPause", "HitReaction", "HitStagger", "DefeatFall",
    "DefeatCollapse", "ClosingMove",
    "StruckByObject", "DeadlyFall", "Bumped", "KnockedBack", "KnockedDown", "Killed", "KnockedBackReverse",
    "EngageOnCommand", "TakeAttachment", "HoldAttachment", "TakeItem", "UseItem", "ScriptedAnimation",
    "Controlled", "Defeated", "StruckLying", "RollAhead", "RollBack", "LyingDropped", "LyingBack", "GroundFall",
    "GroundFallBack", "ExitForward", "ExitBackward", "ExitLeave", "LevelDone", "HiddenStart",
};

// Each action's own animations, by id: its main animation first, then the further ones its set-up adds
// (a, b, ... in the order the set-up names them). An action that plays another's animation lists none;
// its set-up names the owner.
inline constexpr int kOwnAnimationCapacity = 10;
inline constexpr const char* kActionAnimationNames[191][kOwnAnimationCapacity] = {
    // Standing, walking, short stance, running, falling start, low stance, ledge and jump start (0 to 47).
    // Action0: the main animation, four of the player's (kinds 4 and 6), three of everyone else's.
    {"Stand", "StandPlayerA", "StandPlayerB", "StandPlayerC", "StandPlayerD", "StandLookA", "StandLookB",
     "StandLookC"},
    {"WalkStart", "WalkStartB"},
    {"WalkFirstStep", "WalkFirstStepB", "WalkFirstStepGait", "WalkFirstStepGaitB"},
    {"WalkStepA", "WalkStepAGait"},
    {"WalkStepB", "WalkStepBGait"},
    {"WalkEdgeStep", "WalkEdgeStepLeft", "WalkEdgeStepRight"},
    {"TurnStart"},  // also Action18's
    {"TurnEnd"},    // also Action19's
    {"TurnToRun"},
    {"StandAlert"},
    {"Brace"},
    {"Crouch"},
    {"CrouchRise"},
    {"CrouchDash"},
    {"Halt"},  // also Action15's
    {},
    {},  // Action16 plays Action2's
    {"StepBack", "StepBackShort"},
    {},
    {},
    {"RunStart", "RunStartB"},
    {"Run"},
    {"RunStop"},
    {"RunStopFacing"},
    {"RunJumpTakeOff"},
    {"RunJumpAir"},
    {"RunTurnStop"},
    {"RunTurnBack"},
    {"RunTurnStand"},  // also Action29's
    {},
    {"FallStart"},
    {"DuckUnder"},
    {"LowEnter"},
    {"LowHold"},
    {"LowStep"},
    {"LowEnd"},
    {"LowRise"},
    {"ClimbReach"},
    {"ClimbPull", "ClimbPullDrop", "ClimbPullFar"},
    {"ClimbOnto", "ClimbOntoDrop"},
    {"ClimbReachBehind"},
    {"ClimbToLedge"},
    {"LedgeJumpNear"},
    {"LedgeJumpGap"},  // also Action46's
    {"LedgeJumpFar"},
    {"TurnJumpStart"},
    {},
    {"JumpUp"},
    // Jumps, turns, falls, landings and grab cells (48 to 113).
    {"JumpBackCrouch"},  // also Action51's
    {"JumpBackRise"},
    {"JumpBackCatch"},
    {},
    {"HopTurn"},
    {"HopLand"},
    {"DropLand"},
    {"DropToLedge"},
    {"LeapStart"},
    {"LeapAir"},
    {"LeapLand"},
    {},  // Action59 plays Action30's, as Action65 and Action69 do
    {"TurnLeapStart"},
    {"TurnLeapTurn"},
    {"TurnLeapAir"},
    {"TurnLeapLand"},
    {"TurnLeapRunOn"},
    {},
    {"RunLeapStart", "RunLeapStartB"},
    {"RunLeapAir", "RunLeapAirB"},
    {"RunLeapLand", "RunLeapLandB"},
    {},
    {"HangPullUp"},
    {"HangReachBehind"},
    {"HangTurnDrop"},
    {},  // Action73 plays Action9's
    {"Fall"},  // also the first choice of Action75, Action182 and Action183
    {"FallLong"},
    // Action76: its main animation, and the one it plays when the model lacks that.
    {"LandOnFeet", "LandOnFeetPlain"},
    {"LandedStand"},
    {"LandedRun"},
    {"LandedRunJump"},  // also Action113's
    {},                 // Action80 plays Action10's
    {"LandHard"},       // also Action166's
    {"FrameDrop"},      // also Action84's
    {"FrameSwing"},
    {},
    {"ClimbDownStart"},
    {"LedgeLand", "LedgeLandBelow"},
    {"LedgeCatchTurn"},
    {"LedgeCatchTurnHold"},
    {"LedgeCatchTurnSwing"},
    {"LedgeCatchBack"},
    {"LedgeCatchBackHang"},
    {"LedgeCatchBackReach"},
    {"HangShift"},
    {"HangFront"},  // also Action95's
    {},
    {"HangCatch"},
    {"HangCatchSettle"},
    {"HangClimbFront"},
    {"HangBack"},
    {"HangBackHold"},
    {"HangSwing"},
    {"HangShiftBack"},
    {"HangClimbBack"},
    {"ClimbOutStand"},
    {"ClimbOutRun"},
    {"HangLift", "HangLiftB"},
    {"HangLiftStand"},
    {"HangLiftReach"},
    {"HangDrop"},  // also Action110's
    {},
    {"HangPushOff"},
    {"HangPushRun"},
    {},  // Action113 plays Action79's
    // Engaged stance, strikes and exchange answers (114 to 149).
    {},  // Action114 plays Action115's
    {"Engage"},
    {"EngageFromRun"},
    {"EngageFromHiding"},
    {"EngagedStance"},
    {"EngagedStepIn", "EngagedStepInFar"},
    {"EngagedAdvance"},
    {"EngagedRunIn"},
    {"EngagedApproach"},
    {"EngagedApproachEnd"},
    {"EngagedStepBack", "EngagedStepBackFar"},
    // Action125: main, a to c (kind 10's close strikes), d and e (the strikes from 2.13 and 3.75 away),
    // f to h (the further close strikes).
    {"Strike", "StrikeGreatA", "StrikeGreatB", "StrikeGreatC", "StrikeMid", "StrikeFar", "StrikeB", "StrikeC",
     "StrikeD"},
    // Action126: main, a to e (kind 10's), f to i.
    {"StrikeFollow", "StrikeFollowGreatA", "StrikeFollowGreatB", "StrikeFollowGreatC", "StrikeFollowMid",
     "StrikeFollowGreatFar", "StrikeFollowB", "StrikeFollowC", "StrikeFollowD", "StrikeFollowFar"},
    // Action127: main, a to c (kind 10's), d to g.
    {"StrikeRecover", "StrikeRecoverGreat", "StrikeRecoverMid", "StrikeRecoverGreatFar", "StrikeRecoverB",
     "StrikeRecoverC", "StrikeRecoverD", "StrikeRecoverFar"},
    {"CounterReady"},
    {"StrikePushed"},
    {"StrikeLong"},
    {"StrikeLongEnd"},
    {"StrikeHeavy"},
    {"StrikeHeavyEnd"},
    {"StrikeClose", "StrikeCloseLong"},
    {"FinishingBlow", "FinishingBlowLong"},
    {"FinishRelease", "FinishReleaseRight", "FinishReleaseLongLeft", "FinishReleaseLongRight"},
    {"CounterWait"},
    {"CounterEnd"},
    {"Parry", "ParryB", "ParryC", "ParryD", "ParryLast"},
    {},  // Action140 has no animation
    {"Riposte", "RiposteB", "RiposteC", "RiposteD", "RiposteLast"},
    {"ParryPush"},
    {"Guard"},
    {"GuardHold"},
    {"GuardShiftAhead"},
    {"GuardShiftBack"},
    {"GuardRelease"},
    // Action148: main, a (kind 10's), b to d.
    {"EngagingStrike", "EngagingStrikeGreat", "EngagingStrikeB", "EngagingStrikeC", "EngagingStrikeD"},
    {"ParryLong", "ParryLongAgainst"},
    // Counter contest, hits, falls, pickups, scripted animation, defeat, exit and control (150 to 190).
    {"CounterContest", "CounterContestBehind", "CounterContestAhead"},
    {"ContestWon"},
    {"ContestLost"},
    {"ExchangeStep"},  // Action153 and Action154 fall back on Action159's
    {"ExchangeHit"},
    {"ExchangeHitRecover"},
    {"ExchangeFatalHit"},
    {"EngagedTaunt", "EngagedTauntGreat"},
    {"EngagedPause"},
    // Action159: main, a to c, and the special animation of kind 7.
    {"HitReaction", "HitReactionB", "HitReactionC", "HitReactionD", "HitReactionSlowed"},
    {"HitStagger"},
    // Action161 (its main animation also Action162's): main, a to d.
    {"DefeatFall", "DefeatFallB", "DefeatFallFinished", "DefeatFallFinishedLong", "DefeatFallFinishedAlt"},
    {},
    {"ClosingMove", "ClosingMoveOverFallen"},
    {"StruckByObject"},
    {"DeadlyFall"},
    {},  // Action166 plays Action81's
    {"KnockedBack"},  // also Action170's
    // Action168: main (the plain knock-down), a (over an edge behind).
    {"KnockedDown", "KnockedDownOverEdge"},
    {},  // Action169 plays Action161's
    {},
    {"EngageOnCommand"},
    {"TakeAttachment"},
    {"HoldAttachment"},
    {"TakeItem"},
    // Action175: main, a (kinds 2 to 4), b (kind 5).
    {"UseItem", "UseItemRestore", "UseItemHarm"},
    {},  // Action176 plays the animation it is given by name
    {},
    {},
    {"StruckLying"},
    {"RollAhead"},
    {"RollBack"},
    // Action182: the common lying animation (also Action183's first), then its own.
    {"Lying", "LyingDropped"},
    {"LyingBack"},
    // Action184 and Action185: main (no edge found), a (an edge found).
    {"GroundFall", "GroundFallOverEdge"},
    {"GroundFallBack", "GroundFallBackOverEdge"},
    {"ExitForward"},
    {"ExitBackward"},
    {"ExitLeave"},
    {},
    {},  // Action190's animation is the hidden start's
};

}  // namespace guest_data

namespace guest_data {

// Character control, recording, render sync and state: the replay's blend when the facing is kept, the
// animation state's integer time (steps at speed 1), the depth of drawn characters, the attachment's
// segment and kind-frame points, the beam, the companion's fade toward the player, the attachment frames
// (A is chosen by action flag 0x80000000, B otherwise) and the value a special model's attachment takes in
// a strike, the encounter's and the kind-7 entry's entity names, and the AI controllers' table file.
inline constexpr float kReplayBlendTimeSameFacing = 0.1f;
inline constexpr float kAnimationTimeToUnits = 60.0f;
inline constexpr float kCharacterDepth = 0.0f;
inline constexpr float kSegmentZFactor = 1.0f;
inline constexpr float kKindFramePointZ = 0.1f;
inline constexpr float kBeamVelocity = 4.0f;
// The point of the character's model where a long strike's impact effect starts (model units: ahead of
// the chest).
inline constexpr float kImpactPoint[3] = {0.0f, 1.2f, 0.6f};
inline constexpr float kBeamScale = 1.0f / 65536.0f;  // the emission grows with the beam's length in units
inline constexpr float kCompanionFadeScale = 1.0f / 131072.0f;  // full distance at 2.0 (16.16)
inline constexpr float kCompanionFadeFar = 1.0f;
inline constexpr float kCompanionFadeGain = 0.5f;
inline constexpr float kCompanionFadeEngaged = 0.5f;
inline constexpr float kCompanionFadeRate = 0.1f;
inline constexpr const char* kAttachmentFrameNames[2] = {"Hand", "Attach"};
inline constexpr float kAttachmentStrikeValue = 1.5f;
inline constexpr const char* kEncounterEntityNames[3] = {"EncounterStart", "EncounterPlayer", "EncounterOpponent"};
inline constexpr const char* kKind7EntryName = "Entry";
inline constexpr const char* kAiTableFileName = "ai.tbl";

// Level object 37: its model's uniform scale, the sine result to 16.16, and the two animations it looks up
// (the second plays).
inline constexpr float kType37Scale = 1.0f;
inline constexpr float kBobScale = 65536.0f;
inline constexpr const char* kType37AnimationNames[2] = {"Stand", "Walk"};


// Front-end screens: the text pulse t = (sin(frame count x K1) + 1) x K2, the colour blend's full weight W,
// the image alpha factor K3, the texture coordinates of element images, the press and move sounds, the
// loading and rate element names and the page rates.
inline constexpr float kScreenPulseFrequency = 0.1f;   // K1
inline constexpr float kScreenPulseScale = 0.5f;       // K2
inline constexpr float kScreenFullWeight = 1.0f;       // W
inline constexpr float kScreenImageAlpha = 255.0f;     // K3
inline constexpr float kScreenTexCoordMin = 0.0f;
inline constexpr float kScreenTexCoordMax = 1.0f;
inline constexpr float kScreenTextLineSpacing = 0.0f;
inline constexpr int32_t kScreenTextFont = 0;
inline constexpr int32_t kScreenPressSound = 64;
inline constexpr int32_t kScreenMoveSound = 62;
inline constexpr const char* kScreenLoadingElementName = "loading";
inline constexpr const char* kScreenRateElementName = "rate";
inline constexpr float kScreenDefaultPageRate = 1.0f;
inline constexpr float kScreenPageRateScale = 1.0f / 100.0f;
// The element of the screen a rival card is opened from that gives the card its view and user id.
inline constexpr const char* kRivalSourceElementName = "leaderboard";
// Leaderboard list: the rank cell's format, the names of the message panels it finds among its own
// elements, of the page's tab bar, title and X hint, and of the three tabs.
inline constexpr const char* kLeaderboardRankFormat = "%d";
inline constexpr const char* kLeaderboardOfflineName = "offline";
inline constexpr const char* kLeaderboardWaitName = "wait";
inline constexpr const char* kLeaderboardNoScoreName = "noscore";
inline constexpr const char* kLeaderboardFriendsOnlyName = "friendsonly";
inline constexpr const char* kLeaderboardTabBarName = "tabs";
inline constexpr const char* kLeaderboardTitleName = "title";
inline constexpr const char* kLeaderboardXHintName = "xhint";
inline constexpr const char* kLeaderboardOwnTabName = "own";
inline constexpr const char* kLeaderboardTopTabName = "top";
inline constexpr const char* kLeaderboardFriendsTabName = "friends";
// Rival card: the names of its title, page labels, X hint, the two gamer names, the four message panels
// (not available, downloading, failed, the one more hidden with them), the two value columns of a row,
// and the text of an empty time.
inline constexpr const char* kRivalTitleName = "title";
inline constexpr const char* kRivalLabelNames[3] = {"label0", "label1", "label2"};
inline constexpr const char* kRivalXHintName = "xhint";
inline constexpr const char* kRivalNameElementName = "rivalname";
inline constexpr const char* kRivalOwnNameElementName = "ownname";
inline constexpr const char* kRivalMessageNames[4] = {"unavailable", "downloading", "failed", "message"};
inline constexpr const char* kRivalColumnName = "rival";
inline constexpr const char* kRivalOwnColumnName = "own";
inline constexpr const char* kRivalEmptyTimeText = "--:--.--";
// The rival's checkpoint download: the pause between polls of the transfer and how long it may take.
inline constexpr uint32_t kRivalDownloadPollMs = 5;
inline constexpr uint32_t kRivalDownloadTimeoutMs = 30000;
// The screen files the game's commands push and its element conditions compare with.
inline constexpr const char* kScreenFileSlot0 = "slot0.scr";
inline constexpr const char* kScreenFileSlot0Confirm = "slot0_confirm.scr";
inline constexpr const char* kScreenFileSlot1Confirm = "slot1_confirm.scr";
inline constexpr const char* kScreenFileNotice = "notice.scr";
inline constexpr const char* kScreenFileAchievement = "achievement.scr";
inline constexpr const char* kScreenFileMode4 = "mode4.scr";
inline constexpr const char* kScreenFileSavedCheckpoint = "saved_checkpoint.scr";
inline constexpr const char* kScreenFileAfterExit = "after_exit.scr";
inline constexpr const char* kScreenFileProgress1 = "progress1.scr";
inline constexpr const char* kScreenFileProgress2 = "progress2.scr";
inline constexpr const char* kScreenFileCheckpoint = "checkpoint.scr";
inline constexpr const char* kScreenFileResults = "results.scr";
// The front-end background: its particle file, the value c of the shared engine's origin and of each
// system's size, the depth of the highlight effect, the two factors of its height on a narrow display and
// the factors of its width, height and size extents.
inline constexpr const char* kFrontEndParticleFileName = "frontend.pse";
inline constexpr float kBackgroundEmissionValue = 1.0f;
inline constexpr float kBackgroundEffectDepth = 15.0f;
inline constexpr float kBackgroundNarrowFactorA = 0.75f;
inline constexpr float kBackgroundNarrowFactorB = 1.0f;
inline constexpr float kBackgroundWidthFactor = 0.5f;
inline constexpr float kBackgroundHeightFactor = 0.5f;
inline constexpr float kBackgroundSizeFactor = 1.0f / 256.0f;

}  // namespace guest_data

namespace guest_data {

// Level states: the end-scene effect of a frame drawn without a world, and the name of a level's preload
// list (its one argument the level's position in the level list).
inline constexpr const char* kLevelStateEndSceneEffectName = "ScreenCopy";
inline constexpr const char* kPreloadListPattern = "level%02d.pre";
// The loading bar: its five pictures (backdrop halves, zoom halves, centre) and their texture corners; the
// progress of a complete load, the centre's alpha and the zoom's pixels per unit of progress left, and the
// progress it starts at.
inline constexpr const char* kLoadingBarTextureNames[5] = {"loading_left.dds", "loading_right.dds",
                                                           "loading_zoom_left.dds", "loading_zoom_right.dds",
                                                           "loading_centre.dds"};
inline constexpr float kLoadingBarTexCoords[5][4] = {
    {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 1.0f}};
inline constexpr float kLoadingBarComplete = 1.0f;
inline constexpr float kLoadingBarAlphaScale = 255.0f;
inline constexpr float kLoadingBarZoomScale = 128.0f;
inline constexpr float kLoadingBarInitialProgress = 0.0f;

// Gameplay state: its fixed screens, the end screen that modes 1 and 2 show in place of another, the
// time-up level, and the picture's fade: the default rate and its rise per step of an exit countdown.
inline constexpr const char* kPauseScreenName = "pause.scr";
inline constexpr const char* kTransitionScreenName = "transition.scr";
inline constexpr const char* kModeTwoResultsScreenName = "results_run.scr";
inline constexpr const char* kLevelEndScreenName = "level_end.scr";
inline constexpr const char* kReplacedEndScreenName = "level_complete.scr";
inline constexpr const char* kReplacingEndScreenName = "level_complete_run.scr";
inline constexpr const char* kTimeUpLevelName = "timeup.lvl";
inline constexpr float kDefaultPlayRate = 0.0f;
inline constexpr float kExitRateStep = 1.0f / 120.0f;

// The gameplay HUD: the flash image, the first of the 30 pip frames, the hint screen, the time text (minutes
// and seconds from steps), and the alpha steps of a hint's fade and of the flash.
inline constexpr const char* kHudFlashImageName = "hud_flash.dds";
inline constexpr const char* kHudPipImageName = "hud_pip00.dds";
inline constexpr const char* kHudHintScreenName = "hint.scr";
inline constexpr const char* kHudTimeFormat = "%d:%02d";
inline constexpr float kHudSecondsPerStep = 1.0f / 60.0f;
inline constexpr double kHudSecondsRound = 0.0;
inline constexpr float kHudMessageFadeStep = 1.0f / 30.0f;
inline constexpr float kHudFlashStep = 1.0f / 120.0f;

}  // namespace guest_data

namespace guest_data {

// Level objects 25 to 28 (the decoration). S0 the type-25 animation speed at construction, S1 the record's
// 16.16 speed to a float, S2 the animation time of one step, B0 the blend into the played animation, P0
// the flame mesh's parameter. The type-27 flicker: phase = rate x T x F1 x F2 (F2 is S1), the sine made a
// wave above zero as F4 x (F5 + sin) (F5 is S0), colour scale F3 x wave + F6, range scale
// F5 / (F7 x wave + F5). Its own ambient sound: number and distance scale (16.16).
inline constexpr float kDecorationSpeedDefault = 1.0f;          // S0, F5
inline constexpr float kDecorationFixedScale = 1.0f / 65536.0f;  // S1, F2
inline constexpr float kDecorationStepTime = 1.0f / 60.0f;     // S2
inline constexpr float kDecorationBlendTime = 0.0f;            // B0
inline constexpr float kFlameMeshParameter = 1.0f;             // P0
inline constexpr float kFlickerPhaseScale = 0.25f;             // F1
inline constexpr float kFlickerColourDepth = 0.25f;            // F3
inline constexpr float kFlickerWaveHalf = 0.5f;                // F4
inline constexpr float kFlickerColourBase = 0.75f;             // F6
inline constexpr float kFlickerRangeDepth = 0.125f;            // F7
inline constexpr int32_t kFlameSoundNumber = 60;
inline constexpr int32_t kFlameSoundScale = 0x1C0000;

}  // namespace guest_data

namespace guest_data {

// Front end: the level description files' name suffix, the level-order file, the main menu's screen file,
// the loading-tips element, the listener the menus hear from (its z and distance scale are fixed), the
// loading bar's value on entry, the depth of the loading screen's clear, the two elements that fade the
// screen behind them with their fade level, and the screens' alpha.
inline constexpr const char* kLevelDescriptionSuffix = ".lvl";
inline constexpr const char* kLevelOrderFileName = "level_order.bin";
inline constexpr const char* kMainMenuScreenFileName = "main_menu.scr";
inline constexpr const char* kLoadingTipsElementName = "loading_tips";
inline constexpr float kFrontEndListenerX = 0.0f;
inline constexpr float kFrontEndListenerY = 0.0f;
inline constexpr float kFrontEndListenerFront[3] = {0.0f, 0.0f, 1.0f};
inline constexpr float kFrontEndLoadingBarValue = 1.0f;
inline constexpr float kFrontEndClearDepth = 1.0f;
inline constexpr const char* kFrontEndFadeElementNames[2] = {"fade", "fade_dark"};
inline constexpr float kFrontEndFadeLevel = 0.5f;
inline constexpr float kFrontEndScreenAlpha = 1.0f;
inline constexpr float kBackgroundDisplayParameter = 0.0f;

}  // namespace guest_data

namespace guest_data {

// Text tokens: the six one-character and eleven two-character names, in table order, the format of the
// fifth one-character token, and the token result buffer's size (a level name is cut to fit).
inline constexpr const char* kOneCharTokenNames[6] = {"A", "B", "X", "Y", "G", "N"};
inline constexpr const char* kTwoCharTokenNames[11] = {"LB", "RB", "LT", "RT", "BK", "ST",
                                                       "LS", "RS", "DP", "RD", "LV"};
inline constexpr const char* kGuideTokenFormat = "Guide";
inline constexpr int kTokenBufferBytes = 64;

// Statistic values as text: the buffer's size, the integer, signed-difference, time-difference and
// result-text formats, the two sign texts, the length of one step in seconds, and the multiplier and
// addend that give a time's hundredths.
inline constexpr int kStatTextBufferBytes = 128;
inline constexpr const char* kStatIntegerFormat = "%d";
inline constexpr const char* kStatDifferenceFormat = "%s%lld";
inline constexpr const char* kStatTimeDifferenceFormat = "%s%d:%02d.%02d";
inline constexpr const char* kStatResultTextFormat = "%s";
inline constexpr const char* kStatPositiveSign = "+";
inline constexpr const char* kStatNegativeSign = "-";
inline constexpr float kStatStepSeconds = 1.0f / 60.0f;
inline constexpr double kStatHundredthsMultiplier = 100.0;
inline constexpr double kStatHundredthsAddend = 0.0;

}  // namespace guest_data

namespace guest_data {

// Title state: the splash screen files (the second to the fifth), the five locale splash screen files, the
// logo movie (its title path and its name in the game folder), the loading bar's value on a later visit,
// the countdown's progress per step K, the prompt pulse t = (W + sin(pulse x P)) x H, the prompt's and
// the sign-in notice's positions and their scale, and the listener (as the front end sets it: its z and
// distance scale are fixed).
inline constexpr const char* kTitleSplashScreenFiles[4] = {"splash_publisher.scr", "splash_studio.scr",
                                                           "splash_engine.scr", "splash_title.scr"};
inline constexpr const char* kTitleLocaleScreenFiles[5] = {"splash_locale_a.scr", "splash_locale_b.scr",
                                                           "splash_locale_c.scr", "splash_locale_d.scr",
                                                           "splash_locale_e.scr"};
inline constexpr const char* kTitleLogoMovieFileName = "game:\\logo_veltrass.wmv";
inline constexpr const char* kTitleLogoMovieName = "logo_veltrass.wmv";
// A later visit starts the bar over, as the first prompt shows it: the centre it shows again stays visible.
inline constexpr float kTitleRevisitLoadingBarProgress = 0.0f;
inline constexpr float kTitleCountdownProgressStep = 1.0f / 60.0f;  // K
inline constexpr float kTitlePulseFrequency = 0.08f;               // P
inline constexpr float kTitlePulseScale = 0.5f;                    // H
inline constexpr float kTitlePromptX = 640.0f;
inline constexpr float kTitlePromptY = 520.0f;
inline constexpr float kTitleNoticeX = 640.0f;
inline constexpr float kTitleNoticeY = 600.0f;
inline constexpr float kTitlePromptScale = 1.0f;
inline constexpr float kTitleListenerX = 0.0f;
inline constexpr float kTitleListenerY = 0.0f;
inline constexpr float kTitleListenerFront[3] = {0.0f, 0.0f, 1.0f};

}  // namespace guest_data

namespace guest_data {

// Front-end elements. Menu lists: the bar drawn while an item comes into view (its texture, texture
// coordinates T0 and T1, alpha factor K), the item disabled in play and the item disabled and hidden while
// a world snapshot is held. Pages: the back sound. Sliders: the value range (centred on zero) and the
// element drawn as the marker. Swaying images: sin(counter x (rate x Ka) x Kb), a rate of 1000 one
// sway per step; frames change after 83 ms. Focus panels: the two arrow elements. Blinks every 83 ms.
inline constexpr const char* kMenuListBarTextureName = "menu_bar.dds";
inline constexpr float kMenuListBarTexCoordMin = 0.0f;  // T0
inline constexpr float kMenuListBarTexCoordMax = 1.0f;  // T1
inline constexpr float kMenuListBarAlpha = 255.0f;      // K
inline constexpr const char* kMenuListInPlayItemName = "quit_game";
inline constexpr const char* kMenuListSnapshotItemName = "new_run";
inline constexpr int32_t kMenuPageBackSound = 63;
inline constexpr float kSliderRange = 1.0f;
inline constexpr const char* kSliderMarkerElementName = "slider_marker";
inline constexpr float kSwayRateScale = 1.0f / 1000.0f;      // Ka
inline constexpr float kSwayAngleScale = 6.28318530718f;     // Kb
inline constexpr uint32_t kAnimatedFrameMilliseconds = 83;
inline constexpr const char* kFocusPanelLeftArrowName = "arrow_left";
inline constexpr const char* kFocusPanelRightArrowName = "arrow_right";
inline constexpr int32_t kFocusBlinkMilliseconds = 83;

}  // namespace guest_data

namespace guest_data {

// Level choice and progress elements: the lock image drawn over a disabled level button with its texture
// coordinates (u0, v0, u1, v1); the screen file a type-10 progress entry pushes, the entry's text buffer
// and format (level name, minutes, seconds). Loading tips: the name of the tips for every level, the page
// element hidden while the tips are shown, the two elements hidden and the one shown once the level is
// ready, the level file whose loading shows no tip, and the percentage text's buffer.
inline constexpr const char* kLevelLockImageFileName = "level_lock.dds";
inline constexpr float kLevelLockTexCoords[4] = {0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr const char* kProgressEntryScreenFileName = "progress_entry.scr";
inline constexpr int kProgressEntryTextBytes = 256;
inline constexpr const char* kProgressEntryFormat = "%s  %d:%02d";
inline constexpr const char* kLoadingTipsCommonName = "all";
inline constexpr const char* kLoadingTipsReadyHiddenNames[2] = {"loading_text", "loading_percent"};
inline constexpr const char* kLoadingTipsReadyShownName = "press_a";
// The page's continue prompt, hidden when the tips are read (it precedes them on the page) until the level is
// ready; a prompt shown from the start would ask for A while A does nothing.
inline constexpr const char* kLoadingTipsHiddenElementName = kLoadingTipsReadyShownName;
inline constexpr const char* kLoadingTipsNoTipLevelFileName = "intro.lvl";
inline constexpr int kLoadingTipsTextBytes = 128;

}  // namespace guest_data
