/*
 * Drives effects from creation to draw against a real device and checks what the draws record.
 * Effect source, or a blob compiled from it, goes in with macros, an include table and a pool.
 * Handles come out, values are set through them, and draws made between BeginPass and EndPass are
 * read back from the device's current frame. Inside an open pass a changed value reaches later
 * draws only after CommitChanges. The fixture owns the device, the pool and the includes, while
 * the tests release the effects and textures they make. Bad input is expected to give a failure
 * code and a null effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfxutil/gfxutil_effect.h"

namespace {

// Serves includes from a table, the way the game serves them from its archives (with a trailing 0 byte).
class TableInclude : public GfxInclude {
 public:
  // Keyed by the exact name written in the #include directive; a name that is not a key makes Open
  // fail.
  std::map<std::string, std::string> files;
  // Names in the order they were asked for. Failed requests are listed too, because Open records
  // the name before it looks it up.
  std::vector<std::string> opened;
  // Successful opens not yet closed. A failed Open leaves it alone, so 0 after a creation means
  // each include handed out was given back, even when the creation itself failed.
  int open_count = 0;

  // Hands out a fresh heap copy on each call, which the caller owns until it passes the pointer to
  // Close. The byte count leaves out the trailing 0: a 10-character file allocates 11 bytes and
  // reports 10. On failure neither output is written.
  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    opened.push_back(name);
    auto it = files.find(name);
    if (it == files.end()) return kGfxFail;
    char* copy = new char[it->second.size() + 1];
    std::memcpy(copy, it->second.data(), it->second.size());
    copy[it->second.size()] = '\0';
    *data = copy;
    *bytes = static_cast<uint32_t>(it->second.size());
    ++open_count;
    return 0;
  }
  // Must get the very pointer Open returned, once, since it is freed here with the delete[] that
  // matches Open's new[].
  int32_t Close(const void* data) override {
    delete[] static_cast<const char*>(data);
    --open_count;
    return 0;
  }
};

// With kMacros both conditions hold, so FogDensity and LightDir are declared and LowQuality is
// not. Counting Time and TintColour from the include, that leaves seven parameters; the static
// Hidden, the struct, the functions and the commented-out Fake are not among them. Main comes
// before DepthOnly on purpose, as the first technique is expected to be current.
const char* kSource = R"(
#include "common.fxh"
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
#ifdef USE_FOG
float FogDensity = 0.25;
#endif
#if QUALITY > 1 && defined(USE_FOG)
float3 LightDir[2] = { 1, 0, 0, 0, -1, 0 };
#else
float LowQuality;
#endif
texture DiffuseMap;
sampler DiffuseSampler = sampler_state { Texture = <DiffuseMap>; MinFilter = Linear; };
static float Hidden = 1;
struct VsOut { float4 p : POSITION; };
/* a comment with float Fake; inside */
VsOut VS(float4 p : POSITION) { VsOut o; o.p = mul(p, WorldViewProj); return o; }
float4 PS() : COLOR { return tex2D(DiffuseSampler, float2(0, 0)); }
technique Main { pass P0 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }
technique DepthOnly <string note = "no colour";> {
  pass P0 { VertexShader = compile vs_3_0 VS(); PixelShader = NULL; ZEnable = true; }
  pass P1 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); }
}
)";

// TINT_NAME is defined and used inside the include, so the parameter must be found as TintColour
// and not under the macro's name. Time has no initialiser, which the pool test relies on.
const char* kCommon = "shared float Time;\n#define TINT_NAME TintColour\nfloat4 TINT_NAME : TINT;\n";

// Gives each test its own device, pool and include table, so shared parameters and recorded draws
// do not carry over from one test to the next.
class GfxEffectTest : public testing::Test {
 protected:
  void SetUp() override {
    include_.files["common.fxh"] = kCommon;
    ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 0, nullptr, &device_), kGfxOk);
    ASSERT_EQ(GfxUtil_CreateEffectPool(&pool_), kGfxOk);
  }
  // Runs after the test body, by which time the effects should have been released: they were
  // created with both the pool and the device. The two then go in the reverse of their creation
  // order.
  void TearDown() override {
    pool_->Release();
    Gfx_Device_Release(device_);
  }
  // Compiles through the fixture's include table and pool, and returns null when creation fails,
  // so callers can test for refusal by the pointer alone. Leaving out macros gives kMacros;
  // passing nullptr gives no macro list at all.
  GfxEffect* Create(const std::string& source, const GfxMacro* macros = kMacros) {
    // Starts as a non-null dummy so that a failed creation has to write null itself. Were it null
    // from the start, the check below would pass even if the output were never touched.
    GfxEffect* effect = reinterpret_cast<GfxEffect*>(1);
    const int32_t result = GfxUtil_CreateEffect(device_, source.data(), static_cast<uint32_t>(source.size()), macros,
                                                &include_, 0, pool_, &effect, nullptr);
    EXPECT_EQ(result == kGfxOk, effect != nullptr);
    return effect;
  }

  // The pair of nulls ends the list. QUALITY is 2 so that the source's "QUALITY > 1" is true.
  static constexpr GfxMacro kMacros[] = {{"USE_FOG", "1"}, {"QUALITY", "2"}, {nullptr, nullptr}};
  TableInclude include_;
  GfxDevice* device_ = nullptr;
  GfxEffectPool* pool_ = nullptr;
};

TEST_F(GfxEffectTest, IncludeAndMacrosGiveTheDeclaredHandles) {
  GfxEffect* e = Create(kSource);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(include_.opened, std::vector<std::string>{"common.fxh"});
  EXPECT_EQ(include_.open_count, 0) << "every include closed";

  for (const char* name : {"WorldViewProj", "FogDensity", "LightDir", "DiffuseMap", "DiffuseSampler", "Time",
                           "TintColour"})
    EXPECT_NE(e->GetParameterByName(0, name), 0u) << name;
  for (const char* name : {"LowQuality", "Hidden", "Fake", "VS", "TINT_NAME", "Missing", "Main"})
    EXPECT_EQ(e->GetParameterByName(0, name), 0u) << name;
  // A non-zero first argument searches inside that parameter. LightDir is an array of float3 with
  // no named members, so even a plausible component name gives 0.
  EXPECT_EQ(e->GetParameterByName(e->GetParameterByName(0, "LightDir"), "x"), 0u);

  GfxParameterDesc desc;
  ASSERT_TRUE(e->GetParameterDesc(e->GetParameterByName(0, "LightDir"), &desc));
  // For float3 LightDir[2], columns is the width of one element and elements the array length, 3 x
  // 2 = 6 floats in all.
  EXPECT_EQ(desc.columns, 3u);
  EXPECT_EQ(desc.elements, 2u);
  ASSERT_TRUE(e->GetParameterDesc(e->GetParameterByName(0, "WorldViewProj"), &desc));
  EXPECT_EQ(desc.rows, 4u);
  EXPECT_EQ(desc.semantic, "WORLDVIEWPROJECTION");
  ASSERT_TRUE(e->GetParameterDesc(e->GetParameterByName(0, "Time"), &desc));
  EXPECT_TRUE(desc.shared);

  const GfxHandle main = e->GetTechniqueByName("Main"), depth = e->GetTechniqueByName("DepthOnly");
  EXPECT_NE(main, 0u);
  EXPECT_EQ(e->GetPassCount(main), 1u);
  EXPECT_EQ(e->GetPassCount(depth), 2u);
  // Parameters and techniques are looked up separately: a parameter's name finds no technique,
  // just as "Main" found no parameter above.
  EXPECT_EQ(e->GetTechniqueByName("WorldViewProj"), 0u);
  EXPECT_EQ(e->GetCurrentTechnique(), main) << "the first technique is current";

  // Initialisers are the starting values.
  float fog = 0, dirs[6] = {};
  e->GetFloatArray(e->GetParameterByName(0, "FogDensity"), &fog, 1);
  EXPECT_EQ(fog, 0.25f);
  e->GetFloatArray(e->GetParameterByName(0, "LightDir"), dirs, 6);
  // The six initialiser numbers fill the array in order, so index 4 is element 1's y: 1 x 3 + 1.
  EXPECT_EQ(dirs[4], -1.0f);
  e->Release();

  // Without the macros the other branch is read.
  const GfxMacro none[] = {{nullptr, nullptr}};
  // A list holding only its end marker defines nothing. defined(USE_FOG) is then false, which
  // fails the whole QUALITY condition and selects the LowQuality branch.
  GfxEffect* plain = Create(kSource, none);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetParameterByName(0, "FogDensity"), 0u);
  EXPECT_NE(plain->GetParameterByName(0, "LowQuality"), 0u);
  plain->Release();

  // Each type word gives its class; a string is a parameter too.
  // A comment opened as "/*/" is not closed by its own slash.
  GfxEffect* kinds = Create(
      "string Note = \"plain\"; int Count; bool On; sampler S; float1x3 Row; float4x1 Column;\n"
      "/*/ float Fake; */ technique T { pass { } }");
  ASSERT_NE(kinds, nullptr);
  struct Kind {
    const char* name;
    GfxParameterClass kind;
    uint32_t rows, columns;
  };
  // Row and Column are deliberately not square, so swapped rows and columns would show: float1x3
  // is 1 row by 3 columns and float4x1 is 4 by 1.
  for (const Kind& k : {Kind{"Note", GfxParameterClass::kString, 1, 1}, Kind{"Count", GfxParameterClass::kInt, 1, 1},
                        Kind{"On", GfxParameterClass::kBool, 1, 1}, Kind{"S", GfxParameterClass::kSampler, 1, 1},
                        Kind{"Row", GfxParameterClass::kFloat, 1, 3}, Kind{"Column", GfxParameterClass::kFloat, 4, 1}}) {
    ASSERT_TRUE(kinds->GetParameterDesc(kinds->GetParameterByName(0, k.name), &desc)) << k.name;
    EXPECT_EQ(desc.parameter_class, k.kind) << k.name;
    EXPECT_EQ(desc.rows, k.rows) << k.name;
    EXPECT_EQ(desc.columns, k.columns) << k.name;
  }
  EXPECT_EQ(kinds->GetParameterByName(0, "Fake"), 0u);
  kinds->Release();
}

TEST_F(GfxEffectTest, ValuesSetAreWhatEachDrawSees) {
  GfxEffect* e = Create(kSource);
  ASSERT_NE(e, nullptr);
  const GfxHandle wvp = e->GetParameterByName(0, "WorldViewProj");
  const GfxHandle fog = e->GetParameterByName(0, "FogDensity");
  const GfxHandle dirs = e->GetParameterByName(0, "LightDir");
  const GfxHandle map = e->GetParameterByName(0, "DiffuseMap");
  GfxTexture* texture = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);

  float m[16];
  // Sixteen different values make a transposed or shifted matrix visible. Element 7 is read back
  // as 7 from the draw below; a transposed copy would hold 13 there.
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
  const float d[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(e->SetMatrix(wvp, m), kGfxOk);
  EXPECT_EQ(e->SetFloat(fog, 0.75f), kGfxOk);
  EXPECT_EQ(e->SetFloatArray(dirs, d, 6), kGfxOk);
  EXPECT_EQ(e->SetTexture(map, texture), kGfxOk);
  EXPECT_EQ(texture->references, 2u) << "the effect holds the texture it was given";
  EXPECT_EQ(e->SetTexture(fog, texture), kGfxFail);
  float unread = -1.0f;
  EXPECT_EQ(e->GetFloatArray(map, &unread, 1), kGfxFail) << "a texture has no numbers";
  // Handle 0 is what a failed lookup returns, so setting through it must fail instead of reaching
  // some parameter.
  EXPECT_EQ(e->SetFloat(0, 1.0f), kGfxFail);
  // wvp is a valid handle of this effect but names a parameter, so it cannot select a technique.
  EXPECT_EQ(e->SetTechnique(wvp), kGfxFail);

  float back[6] = {};
  e->GetFloatArray(dirs, back, 6);
  EXPECT_EQ(back[5], 6.0f);
  // A shorter array sets only its own count; the rest keeps its values.
  const float two[3] = {9, 8, 100};
  EXPECT_EQ(e->SetFloatArray(dirs, two, 2), kGfxOk);
  e->GetFloatArray(dirs, back, 6);
  EXPECT_EQ(std::vector<float>(back, back + 6), (std::vector<float>{9, 8, 3, 4, 5, 6}));
  e->SetFloatArray(dirs, d, 6);
  EXPECT_EQ(e->GetTexture(map), texture);

  ASSERT_EQ(e->SetTechnique(e->GetTechniqueByName("DepthOnly")), kGfxOk);
  uint32_t passes = 0;
  // The calls nest: Begin reports the pass count of the technique chosen beforehand, each
  // BeginPass needs its EndPass before the next pass may open, and End closes the whole. Four
  // draws result, numbered 0 to 2 in pass 0 and 3 in pass 1, and the checks on the frame use those
  // numbers.
  ASSERT_EQ(e->Begin(&passes, 7), kGfxOk);
  EXPECT_EQ(passes, 2u);
  ASSERT_EQ(e->BeginPass(0), kGfxOk);
  const float quad[4][2] = {};
  Gfx_DrawVerticesUP(device_, kGfxTriangleStrip, 4, quad, 8);
  e->SetFloat(fog, 2.0f);  // not pushed until committed
  Gfx_DrawVerticesUP(device_, kGfxTriangleStrip, 4, quad, 8);
  ASSERT_EQ(e->CommitChanges(), kGfxOk);
  Gfx_DrawVerticesUP(device_, kGfxTriangleStrip, 4, quad, 8);
  EXPECT_EQ(e->BeginPass(1), kGfxFail) << "a pass is still open";
  ASSERT_EQ(e->EndPass(), kGfxOk);
  ASSERT_EQ(e->BeginPass(1), kGfxOk);
  Gfx_DrawVerticesUP(device_, kGfxTriangleStrip, 4, quad, 8);
  ASSERT_EQ(e->EndPass(), kGfxOk);
  ASSERT_EQ(e->End(), kGfxOk);

  const auto frame = gfx::control::CurrentFrame(device_);
  ASSERT_EQ(frame.size(), 4u);
  // Gives an empty vector when the draw has no constants or lacks the name. The checks index it
  // with at(), so a missing value throws and fails the test instead of reading out of bounds.
  auto value = [&](size_t draw, const char* name) {
    const GfxConstantValue* v = frame[draw].draw.constants ? frame[draw].draw.constants->Find(name) : nullptr;
    return v ? v->floats : std::vector<float>{};
  };
  EXPECT_EQ(value(0, "WorldViewProj").at(7), 7.0f);
  EXPECT_EQ(value(0, "FogDensity").at(0), 0.75f);
  // Draw 1 was issued after SetFloat(fog, 2.0f) but before CommitChanges, so it still carries
  // 0.75. Draw 2 is the first to carry 2.
  EXPECT_EQ(value(1, "FogDensity").at(0), 0.75f);
  EXPECT_EQ(value(2, "FogDensity").at(0), 2.0f);
  EXPECT_EQ(frame[0].draw.constants->technique, "DepthOnly");
  EXPECT_EQ(frame[0].draw.constants->Find("DiffuseMap")->texture, texture);
  // Pass 0 has no pixel shader; pass 1 binds the one named in the source.
  EXPECT_EQ(frame[0].draw.pixel_shader, nullptr);
  ASSERT_NE(frame[0].draw.vertex_shader, nullptr);
  EXPECT_EQ(frame[0].draw.vertex_shader->name, "VS");
  ASSERT_NE(frame[3].draw.pixel_shader, nullptr);
  EXPECT_EQ(frame[3].draw.pixel_shader->name, "PS");

  e->Release();
  // Releasing the effect drops the reference SetTexture took, leaving only the one this test got
  // from Gfx_CreateTexture.
  EXPECT_EQ(texture->references, 1u);
  Gfx_Resource_Release(texture);
}

TEST_F(GfxEffectTest, AHandleWorksOnlyOnTheEffectThatGaveIt) {
  // Two effects of one source: the same names in the same order, so only the handles' effect tells
  // them apart.
  GfxEffect* a = Create(kSource);
  GfxEffect* b = Create(kSource);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const GfxHandle a_fog = a->GetParameterByName(0, "FogDensity");
  const GfxHandle a_map = a->GetParameterByName(0, "DiffuseMap");
  const GfxHandle a_depth = a->GetTechniqueByName("DepthOnly");
  EXPECT_NE(a_fog, b->GetParameterByName(0, "FogDensity"));
  EXPECT_NE(a_depth, b->GetTechniqueByName("DepthOnly"));
  // By index, the same handles as by name.
  for (uint32_t i = 0; i < b->GetParameterCount(); ++i) {
    GfxParameterDesc desc;
    ASSERT_TRUE(b->GetParameterDesc(b->GetParameter(0, i), &desc)) << i;
    EXPECT_EQ(b->GetParameterByName(0, desc.name.c_str()), b->GetParameter(0, i)) << desc.name;
  }
  // Valid indices run from 0 to the count minus 1; the count itself gives the null handle.
  EXPECT_EQ(b->GetParameter(0, b->GetParameterCount()), 0u);

  // Capture has to be on before the refused call, since its log message is part of what is
  // checked.
  quor::log::control::BeginCapture();
  EXPECT_EQ(b->SetFloat(a_fog, 2.0f), kGfxFail);
  EXPECT_TRUE(quor::log::control::Captured("belongs to another effect"));
  EXPECT_EQ(b->SetTechnique(a_depth), kGfxFail);
  EXPECT_EQ(b->GetPassCount(a_depth), 0u);
  float value = -1.0f;
  EXPECT_EQ(b->GetFloatArray(a_fog, &value, 1), kGfxFail);
  GfxTexture* texture = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  EXPECT_EQ(b->SetTexture(a_map, texture), kGfxFail);
  // A refused SetTexture must not take a reference, or the texture would outlive its owner's
  // release.
  EXPECT_EQ(texture->references, 1u);
  EXPECT_EQ(b->GetCurrentTechnique(), b->GetTechniqueByName("Main")) << "b's technique unchanged";
  // Each effect still takes its own.
  EXPECT_EQ(a->SetFloat(a_fog, 2.0f), kGfxOk);
  EXPECT_EQ(a->SetTechnique(a_depth), kGfxOk);
  // FogDensity is not declared shared, so a's 2.0 stays in a and b still reads its own
  // initialiser.
  b->GetFloatArray(b->GetParameterByName(0, "FogDensity"), &value, 1);
  EXPECT_EQ(value, 0.25f);
  quor::log::control::EndCapture();
  Gfx_Resource_Release(texture);
  b->Release();

  a->Release();
}

// Creation order matters here. a declares Time first, without an initialiser, so it starts at 0
// and b's "= 9" is ignored. b declares Speed first with 2, so c's "= 5" is ignored as well.
// Afterwards a value set through one effect is read through another.
TEST_F(GfxEffectTest, SharedParametersLiveInThePool) {
  GfxEffect* a = Create(kSource);
  GfxEffect* b = Create("shared float Time = 9; shared float Speed = 2; technique T { pass { } }");
  GfxEffect* c = Create("shared float Speed = 5;");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  float t = 0;
  b->GetFloatArray(b->GetParameterByName(0, "Time"), &t, 1);
  EXPECT_EQ(t, 0.0f) << "the value existed before b's initialiser";
  c->GetFloatArray(c->GetParameterByName(0, "Speed"), &t, 1);
  EXPECT_EQ(t, 2.0f) << "the first declaration's initialiser";
  a->SetFloat(a->GetParameterByName(0, "Time"), 3.5f);
  b->GetFloatArray(b->GetParameterByName(0, "Time"), &t, 1);
  EXPECT_EQ(t, 3.5f);
  c->Release();
  // Tried while a and b still declare Time as a single float. A float4 cannot share that storage,
  // so the whole effect is refused.
  EXPECT_EQ(Create("shared float4 Time;"), nullptr) << "another shape under a shared name";
  a->Release();
  b->Release();
}

TEST_F(GfxEffectTest, CompiledBlobGivesTheSameDeclarations) {
  std::vector<uint8_t> blob;
  ASSERT_TRUE(GfxUtil_CompileEffect(kSource, static_cast<uint32_t>(std::strlen(kSource)), kMacros, &include_, &blob));
  GfxEffect* e = nullptr;
  // No macros, includes or pool are passed: the blob must already hold the result of
  // preprocessing, and its shared Time must load without a pool.
  ASSERT_EQ(GfxUtil_CreateEffect(device_, blob.data(), static_cast<uint32_t>(blob.size()), nullptr, nullptr, 0,
                                 nullptr, &e, nullptr),
            kGfxOk);
  // Time and TintColour from the include, then WorldViewProj, FogDensity, LightDir, DiffuseMap and
  // DiffuseSampler.
  EXPECT_EQ(e->GetParameterCount(), 7u);
  EXPECT_NE(e->GetParameterByName(0, "TintColour"), 0u);
  EXPECT_EQ(e->GetPassCount(e->GetTechniqueByName("DepthOnly")), 2u);
  e->Release();

  // Every cut of the blob is refused, read no further than its end (each in a block of its own size).
  for (size_t n = 4; n < blob.size(); ++n) {
    const std::vector<uint8_t> bytes(blob.begin(), blob.begin() + static_cast<ptrdiff_t>(n));
    GfxEffect* cut = nullptr;
    EXPECT_EQ(GfxUtil_CreateEffect(device_, bytes.data(), static_cast<uint32_t>(n), nullptr, nullptr, 0, nullptr,
                                   &cut, nullptr),
              kGfxFail)
        << n;
    EXPECT_EQ(cut, nullptr);
  }
}

// A condition weighs each operand: "and" needs both, "or" either; hexadecimal numbers read in either case,
// and a sign after a hexadecimal "e" is an operator, not an exponent's.
TEST_F(GfxEffectTest, ConditionsWeighEachOperandAndHexadecimalNumbers) {
  // The three hexadecimal comparisons are joined by "and", so one misread number removes HexAdds:
  // 0x1e is 30, plus 1 gives 31, and 0X1F is 31. Always sits outside the conditions and shows that
  // reading carried on after the last #endif.
  GfxEffect* e = Create(R"(
#if 1 && 0
float BothNeeded;
#endif
#if 0 || 1
float EitherDoes;
#endif
#if 0x1e+1 == 31 && 0X1E+1 == 31 && 0X1F == 31
float HexAdds;
#endif
float Always;
)",
                        nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetParameterByName(0, "BothNeeded"), 0u);
  EXPECT_NE(e->GetParameterByName(0, "EitherDoes"), 0u);
  EXPECT_NE(e->GetParameterByName(0, "HexAdds"), 0u);
  EXPECT_NE(e->GetParameterByName(0, "Always"), 0u);
  e->Release();
}

TEST_F(GfxEffectTest, MalformedSourceIsRefused) {
  // Each source should fail for its own reason, such as an unclosed block, a missing include, an
  // unknown type, a repeated name, a bad array size or a division by zero. In the doubling case A0
  // is 2 words, A9 is 1024 and B9 would be 2 to the 20th, over a million, from a source of a few
  // hundred bytes.
  const char* cases[] = {
      "float a; /* never closed",
      "#include \"missing.fxh\"\n",
      "matrix3d Bad;",
      "#ifdef X\nfloat a;\n",
      "#endif\n",
      "#define F(x) x\nfloat F(a);",
      "float a[0];",
      "float a[70000];",
      "float a; float a;",
      "technique T { pass P { VertexShader = compile vs_3_0 VS(); }",
      "float a = { 1, 2;",
      "#if 1 / 0\n#endif\n",
      "#error stop\n",
      "texture T; sampler S = sampler_state { Texture = <T>;",
      // Doubling on every step: refused by the expansion limit instead of exhausting memory.
      "#define A0 x x\n#define A1 A0 A0\n#define A2 A1 A1\n#define A3 A2 A2\n#define A4 A3 A3\n#define A5 A4 A4\n"
      "#define A6 A5 A5\n#define A7 A6 A6\n#define A8 A7 A7\n#define A9 A8 A8\n#define B0 A9 A9\n#define B1 B0 B0\n"
      "#define B2 B1 B1\n#define B3 B2 B2\n#define B4 B3 B3\n#define B5 B4 B4\n#define B6 B5 B5\n#define B7 B6 B6\n"
      "#define B8 B7 B7\n#define B9 B8 B8\nfloat B9;",
  };
  for (const char* source : cases) EXPECT_EQ(Create(source), nullptr) << source;
  EXPECT_EQ(include_.open_count, 0);

  // A macro naming itself stops expanding; an include of itself stops at the depth limit.
  GfxEffect* self = Create("#define Value Value\nfloat Value;");
  ASSERT_NE(self, nullptr);
  EXPECT_NE(self->GetParameterByName(0, "Value"), 0u);
  self->Release();
  include_.files["loop.fxh"] = "#include \"loop.fxh\"\n";
  EXPECT_EQ(Create("#include \"loop.fxh\"\n"), nullptr);
  // Here the nested opens did succeed until the limit was hit, so 0 shows that each level was
  // closed on the way out of the failure.
  EXPECT_EQ(include_.open_count, 0);
}

}  // namespace

namespace {

// Each sampler covers one binding case. Colour goes to two registers, 1 and 10; State is named in
// round brackets instead of angle ones; Lost names a texture that is not declared; Free has a
// texture but no register.
const char* kSamplerSource = R"(
texture Colour;
texture State;
texture Unbound;
sampler ColourSampler : register(s1) = sampler_state { Texture = <Colour>; MinFilter = Linear; };
sampler StateFetch : register(s17) = sampler_state { Texture = (State); };
sampler Lost : register(s2) = sampler_state { Texture = <Missing>; };
sampler Free = sampler_state { Texture = <Unbound>; };
sampler Past : register(s20) = sampler_state { Texture = <Colour>; };  // past the device's samplers: no binding
sampler Tenth : register(s10) = sampler_state { Texture = <Colour>; };
technique T { pass P0 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }
)";

TEST_F(GfxEffectTest, SamplersBindTheirTexturesToTheirRegistersAtEachPass) {
  std::vector<uint8_t> blob;
  ASSERT_TRUE(GfxUtil_CompileEffect(kSamplerSource, static_cast<uint32_t>(std::strlen(kSamplerSource)), nullptr,
                                    nullptr, &blob));
  GfxTexture* colour = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  GfxTexture* state = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  GfxTexture* direct = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  // The source and its compiled form bind alike.
  for (bool compiled : {false, true}) {
    GfxEffect* e = nullptr;
    if (compiled) {
      ASSERT_EQ(GfxUtil_CreateEffect(device_, blob.data(), static_cast<uint32_t>(blob.size()), nullptr, nullptr, 0,
                                     nullptr, &e, nullptr),
                kGfxOk);
    } else {
      e = Create(kSamplerSource, nullptr);
    }
    ASSERT_NE(e, nullptr);
    e->SetTexture(e->GetParameterByName(0, "Colour"), colour);
    e->SetTexture(e->GetParameterByName(0, "Unbound"), state);
    // Register 0 is claimed by no sampler, so a texture set directly on the device must survive
    // the pass. Unbound was given a different texture just before: if Free fell back to register
    // 0, that one would show up here in place of direct.
    Gfx_SetTexture(device_, 0, direct);
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 7), kGfxOk);
    ASSERT_EQ(e->BeginPass(0), kGfxOk);
    const float points[2][4] = {};
    Gfx_DrawVerticesUP(device_, kGfxPointList, 2, points, 16);
    // A texture set inside the pass reaches its sampler when committed.
    e->SetTexture(e->GetParameterByName(0, "State"), state);
    e->CommitChanges();
    Gfx_DrawVerticesUP(device_, kGfxPointList, 2, points, 16);
    e->EndPass();
    e->End();
    const auto frame = gfx::control::CurrentFrame(device_);
    ASSERT_GE(frame.size(), 2u);
    // Counted from the end, because draws of the first round can still be in the frame during the
    // second. These two are the draws before and after CommitChanges.
    const auto& first = frame[frame.size() - 2].draw;
    const auto& second = frame.back().draw;
    EXPECT_EQ(first.textures[0], direct) << compiled;
    EXPECT_EQ(first.textures[1], colour) << compiled;
    EXPECT_EQ(first.textures[10], colour) << compiled;
    // State had no texture yet when the pass began, so its register is empty in the first draw and
    // filled in the second.
    EXPECT_EQ(first.textures[17], nullptr) << compiled;
    EXPECT_EQ(first.textures[2], nullptr) << "a sampler of an undeclared texture binds nothing";
    EXPECT_EQ(second.textures[17], state) << compiled;
    EXPECT_EQ(second.primitive, static_cast<uint32_t>(kGfxPointList));
    ASSERT_EQ(second.vertices.size(), sizeof points);
    e->Release();
    // Clears the registers used, so that the compiled round cannot pass on bindings left by the
    // source round, and register 17 is empty again for its first draw.
    for (uint32_t s : {0u, 1u, 10u, 17u}) Gfx_SetTexture(device_, s, nullptr);
  }
  for (GfxTexture* t : {colour, state, direct}) {
    EXPECT_EQ(t->references, 1u);
    Gfx_Resource_Release(t);
  }
}

// A compiled effect's sampler binding names one of the device's samplers: the last binds there, one past
// it (or any further) refuses the blob.
TEST_F(GfxEffectTest, ACompiledSamplerBindingPastTheLastSamplerIsRefused) {
  std::vector<uint8_t> blob;
  ASSERT_TRUE(GfxUtil_CompileEffect(kSamplerSource, static_cast<uint32_t>(std::strlen(kSamplerSource)), nullptr,
                                    nullptr, &blob));
  // ColourSampler's binding: register 1, then the texture's name with its 16-bit length.
  const uint8_t binding[] = {1, 6, 0, 'C', 'o', 'l', 'o', 'u', 'r'};
  // Tenth also binds Colour, but to register 10, so the leading 1 in the pattern picks out
  // ColourSampler's entry. The iterator then points at the register byte itself, and stays valid
  // because the blob is only overwritten in place, never resized.
  const auto at = std::search(blob.begin(), blob.end(), std::begin(binding), std::end(binding));
  ASSERT_NE(at, blob.end());
  GfxTexture* colour = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  // Each round writes over the same byte. Only the first value is a real sampler index; the count
  // itself is one too far, and 0xFF is the largest a byte can hold.
  for (uint32_t reg : {kGfxSamplerCount - 1, kGfxSamplerCount, 0xFFu}) {
    *at = static_cast<uint8_t>(reg);
    GfxEffect* e = nullptr;
    const int32_t made = GfxUtil_CreateEffect(device_, blob.data(), static_cast<uint32_t>(blob.size()), nullptr,
                                              nullptr, 0, nullptr, &e, nullptr);
    if (reg >= kGfxSamplerCount) {
      EXPECT_NE(made, kGfxOk) << reg;
      EXPECT_EQ(e, nullptr) << reg;
      continue;
    }
    ASSERT_EQ(made, kGfxOk);
    e->SetTexture(e->GetParameterByName(0, "Colour"), colour);
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 7), kGfxOk);
    ASSERT_EQ(e->BeginPass(0), kGfxOk);
    const float points[2][4] = {};
    Gfx_DrawVerticesUP(device_, kGfxPointList, 2, points, 16);
    e->EndPass();
    e->End();
    // The patched register, not the original 1, decides where the texture lands, so a loader that
    // ignored the byte would fail here.
    EXPECT_EQ(gfx::control::CurrentFrame(device_).back().draw.textures[reg], colour);
    e->Release();
    Gfx_SetTexture(device_, reg, nullptr);
  }
  Gfx_Resource_Release(colour);
}

}  // namespace
