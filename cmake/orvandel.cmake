# Shared build rules: warnings, floating point, sanitizers, and the globbed libraries.

add_compile_options(-Wall -Wextra -ffp-contract=off)
include_directories(${CMAKE_SOURCE_DIR})

if(ORVANDEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVANDEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The standard headers most files include. Parsing them is most of a typical file's compile time, so each
# library (and test program) parses them once, into a precompiled header, rather than once per file.
set(ORVANDEL_STD_HEADERS <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstring> <functional> <map>
    <memory> <mutex> <optional> <string> <string_view> <utility> <vector>)
# A compiler cache cannot reuse objects built through a precompiled header (it misses, and the files it
# hashes first are the whole headers): with one, the headers are parsed per file and the cache serves them.
function(orvandel_precompile_std target)
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    return()
  endif()
  foreach(header ${ORVANDEL_STD_HEADERS} ${ARGN})
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
endfunction()

# A static library from every .cpp under `dir`, except program entries (`*_main.cpp`).
function(orvandel_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  orvandel_precompile_std(${name})
endfunction()

function(orvandel_optional_subdirectory dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Debian's Dear ImGui ships a static library with its back ends built in.
function(orvandel_find_imgui)
  find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
  find_library(IMGUI_LIBRARY NAMES imgui REQUIRED)
  # Its font atlas packs with the system's stb (libstb-dev, which libimgui-dev depends on).
  find_library(STB_LIBRARY NAMES stb REQUIRED)
  add_library(orvandel_imgui INTERFACE)
  target_include_directories(orvandel_imgui INTERFACE ${IMGUI_INCLUDE_DIR})
  target_link_libraries(orvandel_imgui INTERFACE ${IMGUI_LIBRARY} ${STB_LIBRARY})
endfunction()

# Debian's glslang: static libraries whose C++ front end takes an entry point, with its HLSL reader built in.
function(orvandel_find_glslang)
  find_path(GLSLANG_INCLUDE_DIR glslang/Public/ShaderLang.h REQUIRED)
  add_library(orvandel_glslang INTERFACE)
  target_include_directories(orvandel_glslang INTERFACE ${GLSLANG_INCLUDE_DIR})
  target_compile_definitions(orvandel_glslang INTERFACE ENABLE_HLSL)
  foreach(lib glslang MachineIndependent GenericCodeGen OSDependent OGLCompiler HLSL SPIRV SPIRV-Tools-opt
              SPIRV-Tools glslang-default-resource-limits)
    find_library(GLSLANG_${lib}_LIBRARY NAMES ${lib} REQUIRED)
    target_link_libraries(orvandel_glslang INTERFACE ${GLSLANG_${lib}_LIBRARY})
  endforeach()
  target_link_libraries(orvandel_glslang INTERFACE Threads::Threads)
endfunction()

# The shader front end's program, built once, and the client in `target` that runs it by its path.
function(orvandel_shader_front_end target)
  if(NOT TARGET orvandel_shader_front_end)
    add_executable(orvandel_shader_front_end ${CMAKE_SOURCE_DIR}/platform/sdk/gfx/gl/shader_front_end_main.cpp)
    target_link_libraries(orvandel_shader_front_end PRIVATE orvandel_glslang)
    # glslang is built without type information, which the sanitizer's virtual-call check needs.
    target_compile_options(orvandel_shader_front_end PRIVATE $<$<BOOL:${ORVANDEL_SANITIZE}>:-fno-sanitize=vptr>)
  endif()
  add_dependencies(${target} orvandel_shader_front_end)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/sdk/gfx/gl/shader_front_end_client.cpp APPEND PROPERTY
               COMPILE_DEFINITIONS "ORVANDEL_SHADER_FRONT_END=\"$<TARGET_FILE:orvandel_shader_front_end>\"")
endfunction()
