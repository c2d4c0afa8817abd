# Fuzz target of the graphics utility library's X-format loaders (clang, -DORVANDEL_FUZZ=ON). The loaders and
# what they build on (the graphics runtime, the log) are compiled here with coverage and sanitizers.
set(gfx_fuzz_dir ${CMAKE_SOURCE_DIR}/platform/sdk)
file(GLOB gfx_fuzz_sources ${gfx_fuzz_dir}/gfxutil/gfxutil_xfile*.cpp ${gfx_fuzz_dir}/gfxutil/gfxutil_mesh*.cpp
     ${gfx_fuzz_dir}/gfxutil/gfxutil_skin*.cpp ${gfx_fuzz_dir}/gfxutil/gfxutil_anim*.cpp
     ${gfx_fuzz_dir}/gfxutil/gfxutil_frame*.cpp ${gfx_fuzz_dir}/gfxutil/gfxutil_quaternion*.cpp
     ${gfx_fuzz_dir}/gfxutil/gfxutil_math.cpp ${gfx_fuzz_dir}/gfx/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/quor/log.cpp)
if(NOT TARGET gfx_xfile_fuzz)
  add_library(fuzz_gfx STATIC ${gfx_fuzz_sources})
  target_include_directories(fuzz_gfx PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(fuzz_gfx PUBLIC -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(fuzz_gfx PUBLIC -fsanitize=address,undefined)
  target_link_libraries(fuzz_gfx PUBLIC Threads::Threads)

  add_executable(gfx_xfile_fuzz ${CMAKE_CURRENT_LIST_DIR}/gfx_xfile_fuzz.cpp)
  target_link_libraries(gfx_xfile_fuzz PRIVATE fuzz_gfx)
  target_link_options(gfx_xfile_fuzz PRIVATE -fsanitize=fuzzer)
endif()
