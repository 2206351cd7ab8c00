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

# calvix_tests(<target> SOURCES ... DEPS ... [GUI] [CONSOLE] [REALTIME <test>...])
# Tests that open windows carry the label "gui". Each run of their program,
# the listing of its tests included, goes through gui_test_launcher
# (tools/guitest), which gives it an X server, a HOME and XDG folders of its
# own: such tests can take the focus, keep popups open and read the screen
# back while any number of others run beside them.
# CONSOLE tests drive wxWidgets' console event loop (wxAppConsole), which
# needs no display.
# REALTIME names the tests, as GoogleTest patterns ("Suite.*",
# "Suite.Name*"), whose outcome depends on the machine keeping time: threads,
# timers, folder watching, serial-port timing, time-outs. They also carry the
# label "realtime"; CI runs such a test a second time when it fails, and says
# so in its log. Every other test runs once.
function(calvix_tests target)
  if(NOT CALVIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;CONSOLE" "" "SOURCES;DEPS;REALTIME" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  # Test files keep small helpers of the same names in anonymous namespaces.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  # A test's own code is glue around the code under test, which keeps the
  # flags of the build type; scripts/test.sh spends no optimiser time on it.
  if(CALVIX_TEST_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE ${CALVIX_TEST_COMPILE_OPTIONS})
  endif()
  # Every test source parses GoogleTest first, and the GUI ones wxWidgets.
  if(CALVIX_PCH)
    set(pch gtest/gtest.h gmock/gmock.h string vector memory functional map filesystem)
    if(ARG_GUI)
      list(APPEND pch wx/wx.h)
    endif()
    # C sources of a test program (the store's) get none.
    list(TRANSFORM pch REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
    target_precompile_headers(${target} PRIVATE ${pch})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vorn_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_CONSOLE)
    target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
  endif()
  set(labels unit)
  if(ARG_GUI)
    set(labels gui)
    add_dependencies(${target} gui_test_launcher)
    set_target_properties(${target} PROPERTIES
      CROSSCOMPILING_EMULATOR "$<TARGET_FILE:gui_test_launcher>;--no-leak-check")
  endif()
  set(workdir "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  if(NOT IS_DIRECTORY "${workdir}")
    set(workdir "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(NOT ARG_REALTIME)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY "${workdir}"
      PROPERTIES LABELS "${labels}")
    return()
  endif()
  # Two discoveries over the same program: the named tests, and the rest.
  list(JOIN ARG_REALTIME ":" realtime)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${workdir}"
    TEST_FILTER "-${realtime}"
    TEST_LIST ${target}_TESTS
    PROPERTIES LABELS "${labels}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${workdir}"
    TEST_FILTER "${realtime}"
    TEST_LIST ${target}_REALTIME_TESTS
    PROPERTIES LABELS "${labels}")
  # The discovery writes its properties in a way that loses a list, so the
  # second label comes from a script CTest runs after the discovery's.
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_realtime_labels.cmake")
  file(WRITE "${label_script}"
    "if(NOT ${target}_REALTIME_TESTS)\n"
    "  message(WARNING \"${target}: no test matches REALTIME ${realtime}\")\n"
    "endif()\n"
    "foreach(test IN LISTS ${target}_REALTIME_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels};realtime\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
endfunction()
