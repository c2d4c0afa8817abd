# The title state's tests play the sample logo movie.
if(TARGET tests_game)
  target_link_libraries(tests_game PRIVATE sample_movie)
endif()
