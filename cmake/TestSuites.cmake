# Adds one CTest test per GoogleTest suite of a test program, as ctest reads
# the tests (sixfold_test_suites in Sixfold.cmake writes the script that sets
# these and includes this file):
#   sixfold_program     the test program
#   sixfold_library     the tests' name prefix and label
#   sixfold_suite_list  where the list of add_test calls is kept
# The list is made again only when the program is newer than it.
get_filename_component(sixfold_program_dir "${sixfold_program}" DIRECTORY)
get_filename_component(sixfold_program_name "${sixfold_program}" NAME)
if(NOT EXISTS "${sixfold_program}")
  # Not built: a test that fails for want of its program says so.
  add_test("${sixfold_library}.${sixfold_program_name}_NOT_BUILT" "${sixfold_program_name}_NOT_BUILT")
  set_tests_properties("${sixfold_library}.${sixfold_program_name}_NOT_BUILT"
    PROPERTIES LABELS "${sixfold_library}")
  return()
endif()
if(NOT EXISTS "${sixfold_suite_list}" OR "${sixfold_program}" IS_NEWER_THAN "${sixfold_suite_list}")
  execute_process(COMMAND "${sixfold_program}" --gtest_list_tests
    WORKING_DIRECTORY "${sixfold_program_dir}" TIMEOUT 120
    OUTPUT_VARIABLE sixfold_listing ERROR_VARIABLE sixfold_errors RESULT_VARIABLE sixfold_rc)
  if(NOT sixfold_rc EQUAL 0)
    message(FATAL_ERROR "${sixfold_program} --gtest_list_tests failed (${sixfold_rc}):\n"
      "${sixfold_listing}${sixfold_errors}")
  endif()
  # A suite's line is its name and a dot, unindented (a typed suite's
  # comment after it); a test's line is indented. Semicolons and brackets
  # (in a type's comment) would split or join CMake's list of lines.
  string(REGEX REPLACE "[][;]" "," sixfold_listing "${sixfold_listing}")
  string(REPLACE "\n" ";" sixfold_lines "${sixfold_listing}")
  set(sixfold_calls "")
  foreach(sixfold_line IN LISTS sixfold_lines)
    if(sixfold_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      set(sixfold_test "${sixfold_library}.${CMAKE_MATCH_1}")
      string(APPEND sixfold_calls
        "add_test([==[${sixfold_test}]==] [==[${sixfold_program}]==] [==[--gtest_filter=${CMAKE_MATCH_1}.*]==])\n"
        "set_tests_properties([==[${sixfold_test}]==] PROPERTIES LABELS [==[${sixfold_library}]==]"
        " WORKING_DIRECTORY [==[${sixfold_program_dir}]==])\n")
    endif()
  endforeach()
  file(WRITE "${sixfold_suite_list}" "${sixfold_calls}")
endif()
include("${sixfold_suite_list}")
