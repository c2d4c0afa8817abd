# Fuzz targets of the graphics stand-in: the effect declaration reader (source text and compiled blobs) and
# the image readers. Included by fuzz/CMakeLists.txt; the sources are built here with coverage.
set(gfx_fuzz_sources
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfx/gfx_device.cpp ${CMAKE_SOURCE_DIR}/platform/sdk/gfx/gfx_resource.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_effect.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_effect_reader.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdk/gfxutil/gfxutil_texture.cpp
  ${CMAKE_SOURCE_DIR}/platform/quor/log.cpp)
if(NOT TARGET fuzz_gfx)
  add_library(fuzz_gfx STATIC ${gfx_fuzz_sources})
  target_compile_options(fuzz_gfx PUBLIC -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(fuzz_gfx PUBLIC -fsanitize=address,undefined)
  target_link_libraries(fuzz_gfx PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads)
endif()

foreach(target gfx_effect_fuzz gfx_image_fuzz)
  if(NOT TARGET ${target})
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
    target_link_libraries(${target} PRIVATE fuzz_gfx)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  endif()
endforeach()
