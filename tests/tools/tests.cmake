# The tool tests run the programs themselves.
if(TARGET tests_tools AND TARGET pack_archives AND TARGET make_sample_game AND TARGET run_level)
  target_compile_definitions(tests_tools PRIVATE PACK_ARCHIVES_PROGRAM="$<TARGET_FILE:pack_archives>"
                                                 MAKE_SAMPLE_GAME_PROGRAM="$<TARGET_FILE:make_sample_game>"
                                                 RUN_LEVEL_PROGRAM="$<TARGET_FILE:run_level>"
                                                 RUN_LEVEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/tools/run_level")
  add_dependencies(tests_tools pack_archives make_sample_game run_level)
  # The end-to-end test reads the recorded input as run_level reads it.
  target_link_libraries(tests_tools PRIVATE run_level_lib sample_game)
endif()
# The sample game's pictures are compared as the drawing tests compare theirs, with PNGs beside the test.
if(TARGET tests_tools)
  target_sources(tests_tools PRIVATE ${CMAKE_SOURCE_DIR}/tests/sdk/gfx/golden_image.cpp)
  target_compile_definitions(tests_tools PRIVATE ORVANDEL_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/tools/play/golden"
                             ORVANDEL_GOLDEN_OUTPUT_DIR="${CMAKE_BINARY_DIR}/golden-output")
endif()
