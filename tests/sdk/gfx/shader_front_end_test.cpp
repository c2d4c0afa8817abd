// The shader front end runs apart from the game: a text it faults on, a front end that hangs, answers
// nonsense or is missing, each fails that one translation with a message, and the next one works.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfx/gl/shader_front_end.h"

namespace {

using gfx::gl::ShaderStage;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr const char* kSound = "float4 Plain(float4 p : POSITION) : POSITION { return p; }";

class ShaderFrontEndTest : public testing::Test {
 protected:
  void TearDown() override {
    gfx::gl::SetShaderFrontEndProgram("");
    gfx::gl::SetShaderFrontEndDeadline(0);
  }
  static bool Translates(const std::string& text, std::string* error) {
    std::vector<uint32_t> spirv;
    return gfx::gl::ShaderTextToSpirv(text, "Plain", ShaderStage::kVertex, &spirv, error) && !spirv.empty();
  }
};

TEST_F(ShaderFrontEndTest, TextsTheFrontEndFaultsOnFailAloneAndTheNextOneTranslates) {
  // A parameter without its name, and a declaration cut short: the front end's own reader faults on both.
  const struct {
    const char* text;
    const char* entry;
    ShaderStage stage;
  } kFaulting[] = {{"float4 E(float4 ) : POSITION { return 0; }", "E", ShaderStage::kVertex},
                   {"float S S[", "main", ShaderStage::kPixel}};
  for (const auto& c : kFaulting) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(gfx::gl::CompileShader(c.text, c.entry, c.stage, &error), nullptr);
    EXPECT_THAT(error, MatchesRegex("the shader front end (stopped on signal|ended with status) [0-9]+ on this text"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "seen at once, not at the deadline";
    EXPECT_EQ(gfx::gl::ShaderFrontEndProcessId(), -1) << "the faulted process is gone";
    std::string next_error;
    std::string sound(kSound);
    sound.append("\n// after ").append(c.entry);  // a text of its own, not answered by the cache
    const auto next = gfx::gl::CompileShader(sound, "Plain", ShaderStage::kVertex, &next_error);
    ASSERT_NE(next, nullptr) << next_error;
    EXPECT_THAT(next->glsl, HasSubstr("gfx_entry"));
  }
}

TEST_F(ShaderFrontEndTest, AFrontEndKilledBetweenTranslationsIsStartedAgain) {
  std::string error;
  ASSERT_TRUE(Translates(kSound, &error)) << error;
  const int first = gfx::gl::ShaderFrontEndProcessId();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(Translates(kSound, &error)) << error;
  EXPECT_EQ(gfx::gl::ShaderFrontEndProcessId(), first) << "one process serves every request";
  kill(first, SIGKILL);
  EXPECT_TRUE(Translates(kSound, &error)) << error;
  EXPECT_NE(gfx::gl::ShaderFrontEndProcessId(), first);
}

// A front end killed while it holds the request (here: it kills itself at its first `kills` starts, before
// it answers, then runs the real front end) has the request tried once more in a fresh process: a sound
// text is refused, and kept refused by the shader cache, only when that one is killed too.
TEST_F(ShaderFrontEndTest, ATranslationWhoseProcessIsKilledIsTriedOnceMoreInAFreshOne) {
  namespace fs = std::filesystem;
  std::string error;
  ASSERT_TRUE(Translates(kSound, &error)) << error;
  const fs::path real = fs::read_symlink("/proc/" + std::to_string(gfx::gl::ShaderFrontEndProcessId()) + "/exe");
  const fs::path starts = fs::current_path() / "starts.txt";
  const struct {
    int kills;
    bool translates;
  } kCases[] = {{1, true}, {2, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kills);
    fs::remove(starts);
    const std::string path = (fs::current_path() / "killed.sh").string();
    std::ofstream(path) << "#!/bin/sh\necho start >> '" << starts.string() << "'\n"
                        << "if [ \"$(wc -l < '" << starts.string() << "')\" -le " << c.kills << " ]; then kill -9 $$; fi\n"
                        << "exec '" << real.string() << "'\n";
    fs::permissions(path, fs::perms::owner_all);
    gfx::gl::SetShaderFrontEndProgram(path);
    std::string text(kSound);
    text.append("\n// killed ").append(std::to_string(c.kills));  // a text of its own, not answered by the cache
    const auto compiled = gfx::gl::CompileShader(text, "Plain", ShaderStage::kVertex, &error);
    EXPECT_EQ(compiled != nullptr, c.translates) << error;
    std::ifstream lines(starts);
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(lines), {}, '\n'), 2) << "one process, then one more";
    if (!c.translates) {
      EXPECT_EQ(error, "the shader front end stopped on signal 9 on this text");
    }
    // The cache answers the same text as it was answered, with no process asked.
    const uint64_t compilations = gfx::gl::ShaderCompilations();
    EXPECT_EQ(gfx::gl::CompileShader(text, "Plain", ShaderStage::kVertex, &error) != nullptr, c.translates);
    EXPECT_EQ(gfx::gl::ShaderCompilations(), compilations);
  }
}

// A front end that writes `answer` (printf's octal escapes) in pieces, a moment apart.
std::string FakeFrontEnd(const std::string& name, const std::vector<std::string>& pieces) {
  const std::string path = (std::filesystem::current_path() / name).string();
  std::ofstream script(path);
  script << "#!/bin/sh\n";
  for (const std::string& piece : pieces) script << "printf '" << piece << "'; sleep 0.05\n";
  script << "exec sleep 30\n";
  script.close();
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

TEST_F(ShaderFrontEndTest, AnAnswerInPiecesAndARequestLargerThanTheSocketHoldsArriveWhole) {
  // Three words, 0x07230203, 1 and 2, split inside the count and inside a word.
  gfx::gl::SetShaderFrontEndProgram(
      FakeFrontEnd("pieces.sh", {"\\001\\003", "\\000\\000\\000\\003\\002", "\\043\\007\\001\\000\\000\\000\\002\\000", "\\000\\000"}));
  std::vector<uint32_t> spirv;
  std::string error;
  ASSERT_TRUE(gfx::gl::ShaderTextToSpirv(kSound, "Plain", ShaderStage::kVertex, &spirv, &error)) << error;
  EXPECT_EQ(spirv, (std::vector<uint32_t>{0x07230203, 1, 2}));
  gfx::gl::SetShaderFrontEndProgram(FakeFrontEnd("refusal.sh", {"\\000\\006\\000", "\\000\\000no", " way"}));
  EXPECT_FALSE(gfx::gl::ShaderTextToSpirv(kSound, "Plain", ShaderStage::kVertex, &spirv, &error));
  EXPECT_EQ(error, "no way");

  gfx::gl::SetShaderFrontEndProgram("");
  std::string large(kSound);
  large.append("\n// ").append(300000, 'x').append("\n");
  EXPECT_TRUE(Translates(large, &error)) << error;
}

TEST_F(ShaderFrontEndTest, AFrontEndThatGivesNoAnswerFailsTheTranslationWithWhy) {
  const std::string silent = (std::filesystem::current_path() / "silent.sh").string();
  std::ofstream(silent) << "#!/bin/sh\nexec sleep 30\n";
  std::filesystem::permissions(silent, std::filesystem::perms::owner_all);
  const struct {
    std::string program;
    const char* said;
  } kCases[] = {{"/nonexistent/front_end", "does not start"},
                {"/bin/cat", "the shader front end's answer is malformed"},  // the request comes back
                {silent, "took longer than 300 ms and was stopped"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.program);
    gfx::gl::SetShaderFrontEndProgram(c.program);
    gfx::gl::SetShaderFrontEndDeadline(300);
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_FALSE(Translates(kSound, &error));
    EXPECT_THAT(error, HasSubstr(c.said));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(gfx::gl::ShaderFrontEndProcessId(), -1);
  }
  gfx::gl::SetShaderFrontEndProgram("");
  gfx::gl::SetShaderFrontEndDeadline(0);  // the default again
  std::string error;
  EXPECT_TRUE(Translates(kSound, &error)) << error;
}

}  // namespace
