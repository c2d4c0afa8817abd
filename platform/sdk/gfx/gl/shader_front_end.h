#pragma once
// The shader front end (effect text to SPIR-V) runs in a program of its own, `orvandel_shader_front_end`,
// beside the caller: the front end trusts its input, and shader text comes from game data, so a text it
// faults or hangs on must end only that translation, never the game. One process serves every request and
// is started again after it stopped; a request whose process ended before it answered (a fault on the text,
// or stopped from outside) goes once more to a fresh process before it fails.
//
// The program reads requests from its standard input and answers each on its standard output:
//   request:  u32 kShaderFrontEndMagic, u8 stage (0 vertex, 1 pixel), u32 entry bytes, the entry,
//             u32 text bytes, the text
//   answer:   u8 1, u32 word count, the SPIR-V words; or u8 0, u32 message bytes, the message
// Numbers are in the machine's own byte order (both ends are on the same machine).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gl/shader_compiler.h"

namespace gfx::gl {

inline constexpr uint32_t kShaderFrontEndMagic = 0x4546534F;  // "OSFE"
inline constexpr uint32_t kShaderFrontEndMaxText = 16u << 20;
inline constexpr uint32_t kShaderFrontEndMaxWords = 16u << 20;
inline constexpr const char* kShaderFrontEndProgram = "orvandel_shader_front_end";

// Translates the function `entry` of `text` for `stage` to SPIR-V through the front end's process. False,
// with the front end's message (or why the process gave none) in `error`, when it does not.
bool ShaderTextToSpirv(const std::string& text, const std::string& entry, ShaderStage stage,
                       std::vector<uint32_t>* spirv, std::string* error);

// For the tests: the program to run in place of the front end ("" for the front end again), and how long
// one translation may take before its process is stopped, in milliseconds. Either stops a running process.
void SetShaderFrontEndProgram(const std::string& path);
void SetShaderFrontEndDeadline(int milliseconds);
// The running front end's process id, -1 when none runs.
int ShaderFrontEndProcessId();

}  // namespace gfx::gl
