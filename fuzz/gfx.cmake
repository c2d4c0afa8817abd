# Fuzz targets of the graphics stand-in: the effect declaration reader (source text and compiled blobs), the
# image readers, the X-format model loaders (text and binary), and the drawing back end's readers of game
# data (shader text through the translator, block-compressed texels). Included by fuzz/CMakeLists.txt; the sources
# are built here with coverage.
set(gfx_fuzz_sources
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfx/gfx_device.cpp ${CMAKE_SOURCE_DIR}/platform/sdk/gfx/gfx_resource.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfx/gfx_output.cpp ${CMAKE_SOURCE_DIR}/platform/quor/ui/title_image.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_effect.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_effect_reader.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_texture.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_math.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_alloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_fuzz_memory.cpp
  ${CMAKE_SOURCE_DIR}/platform/quor/log.cpp ${CMAKE_SOURCE_DIR}/platform/quor/kernel/clock.cpp
  ${CMAKE_SOURCE_DIR}/platform/quor/kernel/video_mode.cpp)
file(GLOB gfx_fuzz_gl_sources ${CMAKE_SOURCE_DIR}/platform/sdk/gfx/gl/*.cpp)
list(FILTER gfx_fuzz_gl_sources EXCLUDE REGEX "_main\\.cpp$")
file(GLOB gfx_fuzz_model_sources
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_xfile*.cpp ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_mesh*.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_skin*.cpp ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_anim*.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_frame*.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_quaternion*.cpp)
if(NOT TARGET fuzz_gfx)
  add_library(fuzz_gfx STATIC ${gfx_fuzz_sources} ${gfx_fuzz_gl_sources} ${gfx_fuzz_model_sources})
  target_include_directories(fuzz_gfx PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(fuzz_gfx PUBLIC -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(fuzz_gfx PUBLIC -fsanitize=address,undefined)
  target_link_libraries(fuzz_gfx PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads PkgConfig::EPOXY
                        PkgConfig::SPIRV_CROSS)
  orvandel_shader_front_end(fuzz_gfx)
endif()

foreach(target gfx_effect_fuzz gfx_image_fuzz gfx_xfile_fuzz gfx_shader_fuzz)
  if(NOT TARGET ${target})
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
    target_link_libraries(${target} PRIVATE fuzz_gfx)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  endif()
endforeach()
