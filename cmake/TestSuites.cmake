# Run as a script (cmake -P) after a test program is linked: lists its
# GoogleTest cases and writes the CTest file that runs them. The cases of a
# suite run as one CTest test named "<suite>.*", in one process of the
# program; a case named in ALONE_FILE (the cases that take seconds, from an
# earlier run's times) and a suite's only case run alone, under their own
# names. A process of a test program takes most of a second to start (the
# sanitizers' set-up, and the dynamic loader relocating a hundred and more
# shared libraries), more than most of its cases take to run.
#
# -D TEST_EXECUTABLE=<program>      -D TEST_EXECUTOR=<emulator;args>
# -D TEST_WORKING_DIR=<folder>      -D TEST_FILTER=<gtest filter or empty>
# -D TEST_LABELS=<labels>           -D TEST_LIST=<variable naming the tests>
# -D ALONE_FILE=<times file>        -D CTEST_FILE=<output>
# -D TEST_DISCOVERY_TIMEOUT=<seconds>

cmake_minimum_required(VERSION 3.20)

set(filter)
if(TEST_FILTER)
  set(filter "--gtest_filter=${TEST_FILTER}")
endif()
execute_process(
  COMMAND ${TEST_EXECUTOR} "${TEST_EXECUTABLE}" --gtest_list_tests ${filter}
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
endif()

# Names of the cases that run alone: the first word of each line of the
# times file (CTest's cost data: "<name> <runs> <seconds>"), batches left out.
set(alone)
if(ALONE_FILE AND EXISTS "${ALONE_FILE}")
  file(STRINGS "${ALONE_FILE}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ *]+) ")
      list(APPEND alone "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

set(script "")
set(names "")
# CTest file arguments in brackets, so that no character of a name is read.
function(quoted out text)
  set(guard "=")
  while(text MATCHES "]${guard}]")
    string(APPEND guard "=")
  endwhile()
  set(${out} "[${guard}[${text}]${guard}]" PARENT_SCOPE)
endfunction()

set(executor_args "")
foreach(part IN LISTS TEST_EXECUTOR)
  quoted(q "${part}")
  string(APPEND executor_args " ${q}")
endforeach()
quoted(program "${TEST_EXECUTABLE}")
quoted(folder "${TEST_WORKING_DIR}")
quoted(labels "${TEST_LABELS}")

# add_case(<ctest name> <gtest filter> <disabled> <single>)
macro(add_case name case_filter disabled single)
  quoted(qname "${name}")
  quoted(qfilter "--gtest_filter=${case_filter}")
  if(${disabled})
    string(APPEND script "add_test(${qname}${executor_args} ${program} ${qfilter} --gtest_also_run_disabled_tests)\n")
    string(APPEND script "set_tests_properties(${qname} PROPERTIES DISABLED TRUE)\n")
  else()
    string(APPEND script "add_test(${qname}${executor_args} ${program} ${qfilter})\n")
  endif()
  # A skip marks a test of one case skipped; in a suite's run it is only
  # reported, since the same words would hide a failure of another case.
  if(${single})
    string(APPEND script "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${folder} "
      "LABELS ${labels} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
  else()
    string(APPEND script "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${folder} LABELS ${labels})\n")
  endif()
  list(APPEND names "${name}")
endmacro()

# flush_suite: the collected cases of the suite read last.
macro(flush_suite)
  if(suite)
    list(LENGTH together count)
    if(count EQUAL 1)
      add_case("${suite}.${together}" "${suite}.${together}" FALSE TRUE)
    elseif(count GREATER 1)
      set(parts "")
      foreach(case IN LISTS together)
        list(APPEND parts "${suite}.${case}")
      endforeach()
      list(JOIN parts ":" joined)
      add_case("${suite}.*" "${joined}" FALSE FALSE)
    endif()
  endif()
  set(together "")
endmacro()

string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" output "${output}")
set(suite "")
set(together "")
foreach(line IN LISTS output)
  if(line STREQUAL "" OR line MATCHES "^Running main\\(\\)")
    continue()
  endif()
  if(NOT line MATCHES "^  ")
    flush_suite()
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    continue()
  endif()
  string(STRIP "${line}" case)
  string(REGEX REPLACE " +#.*" "" case "${case}")
  if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
    add_case("${suite}.${case}" "${suite}.${case}" TRUE TRUE)
  elseif("${suite}.${case}" IN_LIST alone)
    add_case("${suite}.${case}" "${suite}.${case}" FALSE TRUE)
  else()
    list(APPEND together "${case}")
  endif()
endforeach()
flush_suite()

set(listed "")
foreach(name IN LISTS names)
  quoted(q "${name}")
  string(APPEND listed " ${q}")
endforeach()
string(APPEND script "set(${TEST_LIST}${listed})\n")
file(WRITE "${CTEST_FILE}" "${script}")
