# Run after a test executable is built: lists its tests and writes a CTest file
# with one test per GoogleTest suite, so that each suite runs in one process
# (starting a sanitized process, and a GL context, costs seconds, not the test).
#
# In: TEST_EXECUTABLE, CTEST_FILE, TARGET, LABEL, WORKING_DIR, TEST_ENVIRONMENT,
# EXTRA_PROPERTIES (further CTest properties as name;value pairs, may be empty),
# COSTS_FILE (a file setting QUORL_SUITE_COSTS: <target>.<suite>=<seconds> items),
# RUN_TOGETHER (may be empty: suites joined by ":" that run in one process, as
# one test named after them joined by "Then").
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
  WORKING_DIRECTORY ${WORKING_DIR}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
# No test reaches a real sound device: OpenAL Soft opens its silent driver
# unless a test points it elsewhere itself (the sound tests' wave capture).
# Mesa's shader cache lives in the build folder, never the home folder: a
# fresh build starts it empty, and the suites after the first that builds a
# program read it rather than compile again (every drawing suite starts the
# game or engine in new GL contexts, whose programs are the same; compiling
# them was a fifth of a drawing suite's time).
set(environment
  "${TEST_ENVIRONMENT};ALSOFT_DRIVERS=null;MESA_SHADER_CACHE_DIR=${WORKING_DIR}/mesa-shader-cache")
string(REPLACE ";" " " extra "${EXTRA_PROPERTIES}")
set(QUORL_SUITE_COSTS "")
if(COSTS_FILE)
  include(${COSTS_FILE})
endif()
set(content "")
# One test: its name and its gtest filter.
function(add_suite_test name filter)
  set(cost "")
  foreach(item IN LISTS QUORL_SUITE_COSTS)
    if(item MATCHES "^([^=]+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL "${TARGET}.${name}")
      set(cost " COST ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  string(APPEND content
    "add_test([=[${TARGET}.${name}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${TARGET}.${name}]=] PROPERTIES LABELS ${LABEL} "
    "WORKING_DIRECTORY [=[${WORKING_DIR}]=] ENVIRONMENT [=[${environment}]=]${cost} ${extra})\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()
string(REPLACE ":" ";" together "${RUN_TOGETHER}")
set(together_found "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot; test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    if(suite IN_LIST together)
      list(APPEND together_found ${suite})
    else()
      add_suite_test(${suite} "${suite}.*")
    endif()
  endif()
endforeach()
if(together_found)
  list(JOIN together_found "Then" name)
  list(TRANSFORM together_found APPEND ".*")
  list(JOIN together_found ":" filter)
  add_suite_test(${name} "${filter}")
endif()
file(WRITE ${CTEST_FILE} "${content}")
