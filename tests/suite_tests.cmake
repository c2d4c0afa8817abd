# Read by ctest (through a test program's include file): one ctest test per test suite of `program`, run in
# one process of it. A test program's start-up and exit (its libraries loaded and relocated, the sanitizers'
# set-up and leak scan) cost more than most of its tests, so a process per test would spend most of a run
# there. Set by the include file: program, area, work_dir, filter (a gtest filter; empty for every test).
#
# The list of tests is read from the program once and kept beside it until the program is rebuilt.

set(list_file "${program}.suites")
if(NOT EXISTS "${program}")
  # A program that was not built fails as one test rather than leaving its area silently empty.
  add_test(tests_${area}_NOT_BUILT "${program}")
  set_tests_properties(tests_${area}_NOT_BUILT PROPERTIES LABELS "${area}")
  return()
endif()
if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}")
  set(list_args --gtest_list_tests)
  if(filter)
    list(APPEND list_args "--gtest_filter=${filter}")
  endif()
  execute_process(COMMAND "${program}" ${list_args} WORKING_DIRECTORY "${work_dir}" OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(WARNING "${program} --gtest_list_tests failed (${result}): ${errors}")
    add_test(tests_${area}_NOT_LISTED "${program}" --gtest_list_tests)
    set_tests_properties(tests_${area}_NOT_LISTED PROPERTIES LABELS "${area}")
    return()
  endif()
  file(WRITE "${list_file}" "${listing}")
endif()
file(STRINGS "${list_file}" lines)

# "Suite." (perhaps with a "  # TypeParam = ..." note) starts a suite; "  Test" (perhaps with a
# "  # GetParam() = ..." note) is one of its tests.
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_of_${suite})
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    list(APPEND tests_of_${suite} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  list(LENGTH tests_of_${suite} count)
  if(filter)
    # Only the suite's tests the filter keeps.
    list(JOIN tests_of_${suite} ":" suite_filter)
  else()
    set(suite_filter "${suite}.*")
  endif()
  add_test("${suite}" "${program}" "--gtest_filter=${suite_filter}")
  # The larger suites start first, so that none of them is left running alone at the end.
  set_tests_properties("${suite}" PROPERTIES LABELS "${area}" WORKING_DIRECTORY "${work_dir}" COST "${count}"
                       SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] ${count} test")
endforeach()
