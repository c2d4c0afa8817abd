# The tool tests run the programs themselves.
if(TARGET tests_tools AND TARGET pack_archives AND TARGET make_sample_game)
  target_compile_definitions(tests_tools PRIVATE PACK_ARCHIVES_PROGRAM="$<TARGET_FILE:pack_archives>"
                                                 MAKE_SAMPLE_GAME_PROGRAM="$<TARGET_FILE:make_sample_game>")
  add_dependencies(tests_tools pack_archives make_sample_game)
endif()
