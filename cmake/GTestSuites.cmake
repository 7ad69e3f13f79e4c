# One CTest test per GoogleTest suite, rather than one per test as
# gtest_discover_tests makes: a suite's tests share one process, its start
# (a sanitizer's shadow memory, the test binary's loading) and the fixtures
# a suite sets up once. The suites are listed from the built binary after
# each link, as gtest_discover_tests does.
#
#   treesheet_add_gtest_suites(TARGET
#     [LABELS label...]            labels of every suite
#     [THREADED_SUITES suite...]   suites that also get the label "threads"
#     [LONG_SUITES suite...]       suites that take longest: started first,
#                                  so that none of them ends a run alone
#     [TIMEOUT seconds])
#
# A test is named after its suite (CliProgramTest, Settings/LibraryPixelsTest)
# and runs `TARGET --gtest_filter=SUITE.*` in the current binary folder.
set(TREESHEET_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gtest_suites_list.cmake)

function(treesheet_add_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABELS;THREADED_SUITES;LONG_SUITES")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  # Lists are passed with "," between items: the command line would split
  # them at ";".
  string(REPLACE ";" "," labels "${arg_LABELS}")
  string(REPLACE ";" "," threaded "${arg_THREADED_SUITES}")
  string(REPLACE ";" "," long "${arg_LONG_SUITES}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${listed} -D LABELS=${labels}
            -D THREADED=${threaded} -D LONG=${long} -D TIMEOUT=${arg_TIMEOUT} -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}
            -P ${TREESHEET_GTEST_SUITES_SCRIPT}
    BYPRODUCTS ${listed}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS [==[${listed}]==])\n"
    "  include([==[${listed}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
