// The shader front end's program: effect shader text to SPIR-V, one request after another on its standard
// input and output (see shader_front_end.h), until its input ends.
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gl/shader_front_end.h"

namespace {

using gfx::gl::ShaderStage;

// The first name the text declares twice as a global (a variable, a sampler, a constant), or "" for none.
// The front end takes such a text to its end and then fails on a memory fault when the two declarations'
// types differ, so it is refused first. The text is read as it comes from the preprocessor: no comments,
// its macros expanded. Annotations ("<...>" after a declaration) and bodies ("{...}") are passed over.
std::string RedeclaredGlobal(const std::string& text) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '#') {  // a line directive
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_') {
      size_t j = i;
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
      tokens.push_back(text.substr(i, j - i));
      i = j;
    } else if (c == '"') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != '"' && text[j] != '\n') ++j;
      tokens.emplace_back("\"");
      i = j + 1;
    } else {
      tokens.emplace_back(1, static_cast<char>(c));
      ++i;
    }
  }
  std::vector<std::string> names;
  int braces = 0, parens = 0, angles = 0;
  bool named = false;  // the statement's name is known (or it has none)
  std::string last;
  for (const std::string& t : tokens) {
    if (t == "{") ++braces;
    else if (t == "}") braces = std::max(0, braces - 1);
    if (braces > 0 || t == "}") {
      // A body ends its statement (a function, a technique, a struct's fields).
      if (braces == 0) named = false, parens = 0, angles = 0;
      last.clear();
      continue;
    }
    if (!named && parens == 0 && angles == 0) {
      if (t == "(") {
        named = true;  // a function
      } else if (t == "=" || t == ":" || t == "[" || t == "," || t == "<") {
        if (!last.empty()) names.push_back(last);
        named = true;
      } else if (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_') {
        last = t;
        continue;
      }
    }
    if (t == "(") ++parens;
    else if (t == ")") parens = std::max(0, parens - 1);
    else if (named && t == "<") ++angles;
    else if (angles > 0 && t == ">") --angles;
    else if (t == ";" && parens == 0 && angles == 0) {
      if (!named && !last.empty()) names.push_back(last);
      named = false;
    }
    last.clear();
  }
  // A last declaration the text ends in without its ';'.
  if (!named && braces == 0 && !last.empty()) names.push_back(last);
  std::sort(names.begin(), names.end());
  const auto twice = std::adjacent_find(names.begin(), names.end());
  return twice != names.end() ? *twice : "";
}

bool ToSpirv(const std::string& text, const std::string& entry, ShaderStage stage, std::vector<uint32_t>* spirv,
             std::string* error) {
  const EShLanguage language = stage == ShaderStage::kVertex ? EShLangVertex : EShLangFragment;
  {
    glslang::TShader reader(language);
    const char* source = text.c_str();
    const int length = static_cast<int>(text.size());
    reader.setStringsWithLengths(&source, &length, 1);
    reader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
    glslang::TShader::ForbidIncluder includer;
    std::string expanded;
    if (reader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false,
                          static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible), &expanded, includer)) {
      const std::string twice = RedeclaredGlobal(expanded);
      if (!twice.empty()) {
        *error = "\"" + twice + "\" is declared twice";
        return false;
      }
    }
  }
  glslang::TShader shader(language);
  const char* source = text.c_str();
  const int length = static_cast<int>(text.size());
  shader.setStringsWithLengths(&source, &length, 1);
  shader.setEntryPoint(entry.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();  // keeps the semantics on the stage variables
  shader.setHlslIoMapping(true);            // register(sN) becomes sampler binding N
  shader.setAutoMapBindings(true);
  shader.setAutoMapLocations(true);
  const auto messages =
      static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgHlslLegalization | EShMsgSpvRules);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    *error = shader.getInfoLog();
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages) || !program.mapIO()) {
    *error = program.getInfoLog();
    return false;
  }
  glslang::SpvOptions options;
  options.disableOptimizer = false;
  glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &options);
  return true;
}


bool ReadAll(void* to, size_t size) {
  auto* bytes = static_cast<char*>(to);
  for (size_t got = 0; got < size;) {
    const ssize_t n = read(0, bytes + got, size - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(const std::string& bytes) {
  for (size_t put = 0; put < bytes.size();) {
    const ssize_t n = write(1, bytes.data() + put, bytes.size() - put);
    if (n <= 0) return false;
    put += static_cast<size_t>(n);
  }
  return true;
}

bool ReadString(std::string* out) {
  uint32_t size = 0;
  if (!ReadAll(&size, 4) || size > gfx::gl::kShaderFrontEndMaxText) return false;
  out->resize(size);
  return ReadAll(out->data(), size);
}

template <typename T>
void Put(std::string* out, T value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

int main() {
  glslang::InitializeProcess();
  for (;;) {
    uint32_t magic = 0;
    uint8_t stage = 0;
    std::string entry, text;
    if (!ReadAll(&magic, 4) || magic != gfx::gl::kShaderFrontEndMagic || !ReadAll(&stage, 1) || stage > 1 ||
        !ReadString(&entry) || !ReadString(&text))
      break;
    std::vector<uint32_t> spirv;
    std::string error;
    std::string answer;
    if (ToSpirv(text, entry, stage == 0 ? ShaderStage::kVertex : ShaderStage::kPixel, &spirv, &error) &&
        spirv.size() <= gfx::gl::kShaderFrontEndMaxWords) {
      Put(&answer, uint8_t{1});
      Put(&answer, static_cast<uint32_t>(spirv.size()));
      answer.append(reinterpret_cast<const char*>(spirv.data()), spirv.size() * sizeof(uint32_t));
    } else {
      if (error.empty()) error = "the translation is too large";
      error.resize(std::min<size_t>(error.size(), gfx::gl::kShaderFrontEndMaxText));
      Put(&answer, uint8_t{0});
      Put(&answer, static_cast<uint32_t>(error.size()));
      answer += error;
    }
    if (!WriteAll(answer)) break;
  }
  // Nothing to flush or free that outlives the process; the leak checker has nothing to say of it.
  _exit(0);
}
