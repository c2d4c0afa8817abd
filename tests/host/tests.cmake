# The program itself: a game folder without "default.xex" ends it with an error naming the file.
if(TARGET tests_host AND NOT TEST OrvandelProgram.MissingGameImageFails)
  add_test(NAME OrvandelProgram.MissingGameImageFails
           COMMAND sh -c "out=$(\"$0\" --game_data_root \"$1\" --app.config_file \"$1/settings.toml\" 2>&1); rc=$?; \
echo \"$out\"; [ $rc -ne 0 ] && printf '%s' \"$out\" | grep -q \"$1/default.xex\""
                   $<TARGET_FILE:orvandel> ${CMAKE_CURRENT_BINARY_DIR}/no-game-folder)
  set_tests_properties(OrvandelProgram.MissingGameImageFails PROPERTIES
                       ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=" LABELS host)
endif()
# The program tests start the host itself on sample game folders.
if(TARGET tests_host AND TARGET make_sample_game)
  target_compile_definitions(tests_host PRIVATE ORVANDEL_PROGRAM="$<TARGET_FILE:orvandel>"
                                                MAKE_SAMPLE_GAME_PROGRAM="$<TARGET_FILE:make_sample_game>")
  add_dependencies(tests_host orvandel make_sample_game)
endif()
