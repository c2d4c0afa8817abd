# The stand-in host the launcher's tests start, and the paths of the programs they run.
if(TARGET tests_launcher AND NOT TARGET launcher_test_host)
  add_executable(launcher_test_host ${CMAKE_CURRENT_LIST_DIR}/support/test_host_main.cpp)
  foreach(area launcher win32)
    if(TARGET tests_${area})
      add_dependencies(tests_${area} launcher_test_host launcher)
      target_compile_definitions(tests_${area} PRIVATE
        ORVANDEL_TEST_HOST="$<TARGET_FILE:launcher_test_host>"
        ORVANDEL_LAUNCHER_PROGRAM="$<TARGET_FILE:launcher>"
        ORVANDEL_HOST_PROGRAM="$<TARGET_FILE:orvandel>")
      add_dependencies(tests_${area} orvandel)
    endif()
  endforeach()
endif()
# The launcher's dialogs are looked for on the test's X display.
if(TARGET tests_launcher)
  find_package(X11 REQUIRED)
  target_link_libraries(tests_launcher PRIVATE X11::X11)
endif()
