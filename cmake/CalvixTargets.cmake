# One static library per layout folder, one GoogleTest program beside it.

# calvix_library(<target> SOURCES ... [DEPS ...] [PCH ...])
function(calvix_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PCH" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(CALVIX_PCH AND ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# calvix_tests(<target> SOURCES ... DEPS ... [GUI] [CONSOLE])
# Tests that open windows carry the label "gui" and run under xvfb-run.
# CONSOLE tests drive wxWidgets' console event loop (wxAppConsole), which
# needs no display.
function(calvix_tests target)
  if(NOT CALVIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;CONSOLE" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  # Test files keep small helpers of the same names in anonymous namespaces.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vorn_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_CONSOLE)
    target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
  endif()
  set(labels unit)
  if(ARG_GUI)
    set(labels gui)
  endif()
  set(workdir "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  if(NOT IS_DIRECTORY "${workdir}")
    set(workdir "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${workdir}"
    PROPERTIES LABELS "${labels}")
endfunction()
