# The layering test finds every crossing of the fixture tree (and nothing else), and fails.
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURE=<folder with src/ and expected.txt> -P expect_crossings.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURE}/src -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "src/[^\n]*" seen "${out}${err}")
file(STRINGS ${FIXTURE}/expected.txt expected)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with crossing includes:\n${out}${err}")
endif()
if(NOT "${seen}" STREQUAL "${expected}")
  string(REPLACE ";" "\n" seen_lines "${seen}")
  string(REPLACE ";" "\n" expected_lines "${expected}")
  message(FATAL_ERROR "expected these lines:\n${expected_lines}\nseen:\n${seen_lines}")
endif()
