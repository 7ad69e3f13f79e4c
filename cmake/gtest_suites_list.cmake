cmake_minimum_required(VERSION 3.25)
# Run after a GoogleTest binary links (see GTestSuites.cmake): lists its
# suites and writes OUT, the CTest script that adds one test per suite.
# EXE, OUT, LABELS, THREADED and LONG (comma-separated), TIMEOUT, WORKING_DIR.
execute_process(COMMAND ${EXE} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${errors}")
endif()
# A suite's line starts in the first column and ends its name with a dot;
# the tests under it are indented. Parameters shown after "#" may hold any
# character, so lines are not split into a CMake list.
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." suite_lines "${listing}")
if(NOT suite_lines)
  message(FATAL_ERROR "${EXE} lists no test suites")
endif()
string(REPLACE "," ";" labels "${LABELS}")
string(REPLACE "," ";" threaded "${THREADED}")
string(REPLACE "," ";" long "${LONG}")
set(script "")
foreach(line IN LISTS suite_lines)
  string(REGEX REPLACE "^\n?([A-Za-z0-9_/]+)\\.$" "\\1" suite "${line}")
  set(suite_labels ${labels})
  if(suite IN_LIST threaded)
    list(APPEND suite_labels threads)
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${TIMEOUT} WORKING_DIRECTORY [==[${WORKING_DIR}]==]")
  # CTest starts the tests of highest cost first.
  if(suite IN_LIST long)
    string(APPEND script " COST 1000")
  endif()
  if(suite_labels)
    list(JOIN suite_labels "\\;" joined)
    string(APPEND script " LABELS \"${joined}\"")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE ${OUT}.new "${script}")
file(RENAME ${OUT}.new ${OUT})
