# The drawing tests compare their pictures with the PNGs checked in beside them.
if(TARGET tests_sdk)
  target_compile_definitions(tests_sdk PRIVATE ORVANDEL_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/sdk/gfx/golden"
                             ORVANDEL_GOLDEN_OUTPUT_DIR="${CMAKE_BINARY_DIR}/golden-output")
endif()
# The movie player's tests play the sample logo movie.
if(TARGET tests_sdk)
  target_link_libraries(tests_sdk PRIVATE sample_movie)
endif()
# The audio output's test asks SDL whether its audio start-up is up.
if(TARGET tests_sdk)
  target_link_libraries(tests_sdk PRIVATE SDL2::SDL2)
endif()
# The window feed's tests stand in for the window with a GL context and framebuffer of their own.
if(TARGET tests_sdk)
  target_link_libraries(tests_sdk PRIVATE PkgConfig::EPOXY)
endif()
