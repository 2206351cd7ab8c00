# One library per layout folder (static; shared in the test build, see
# CALVIX_SHARED_LIBS), one GoogleTest program beside it.

# calvix_library(<target> SOURCES ... [DEPS ...] [PCH ...] [REGISTERS])
# REGISTERS: the library holds classes that register themselves by name
# (CALVIX_REGISTER, framework/core/ClassRegistry.h). Such a registration is a
# static initialiser that nothing refers to, so a static link would drop it:
# the program, and every test program that runs the program's start-up, link
# each such library whole (calvix_links_registrations).
function(calvix_library target)
  cmake_parse_arguments(ARG "REGISTERS" "" "SOURCES;DEPS;PCH" ${ARGN})
  set(type STATIC)
  if(CALVIX_SHARED_LIBS)
    set(type SHARED)
  endif()
  add_library(${target} ${type} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(CALVIX_PCH AND ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
  set_property(GLOBAL APPEND PROPERTY CALVIX_LIBRARIES ${target})
  if(ARG_REGISTERS)
    set_property(GLOBAL APPEND PROPERTY CALVIX_REGISTERING_LIBRARIES ${target})
  endif()
endfunction()

# calvix_links_registrations(<program>)
# The program gets every class registration of the product: each library
# made with REGISTERS is linked into it whole. Libraries are collected until
# the end of the configuration (calvix_link_registering_libraries), so a
# library made after the program, or in a folder added later, is not missed.
#
# A GUI test program linked so runs the program's own start-up: each of its
# tests starts a main frame, most of them a simulated ECU and its comms
# engine beside it, and takes several cores for its whole length. Its tests
# hold one slot of the resource "program" (RESOURCE_GROUPS), so that a CTest
# run given a resource file (scripts/test.sh) runs only so many of
# them at once, beside the other tests, instead of all of them together at
# its start, where they slowed each other past their own deadlines. Without
# such a file CTest ignores the resource.
function(calvix_links_registrations program)
  if(NOT TARGET ${program})
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY CALVIX_REGISTRATION_PROGRAMS ${program})
  # Only GUI test programs start a main frame (they run on an X server).
  get_target_property(gui ${program} CALVIX_GUI_TEST_PROGRAM)
  if(NOT gui)
    return()
  endif()
  # After the discovery's own include files, which define the lists.
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${program}_program_runs.cmake")
  string(CONCAT text
    "foreach(test IN LISTS ${program}_TESTS ${program}_REALTIME_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_GROUPS \"program:1\")\n"
    "endforeach()\n")
  file(GENERATE OUTPUT "${script}" CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# Called once, at the end of the configuration. Reads every product source
# once and fails when
# - a source holds a registration (CALVIX_REGISTER) and its library was not
#   made with REGISTERS: the program would lose that registration in a
#   static link and no one would be told;
# - a source registers before main in another form: a namespace-scope
#   variable set by a comma expression ("const bool done = (install(),
#   true);") or a function marked __attribute__((constructor)). Those the
#   first check cannot find.
# Writes the registrations found, one a line ("<source>: <first line>",
# sorted), to <build>/registrations.txt: scripts/test.sh runs the whole
# suite in the static configuration when they differ from the recorded
# cmake/registrations.txt.
# Links every REGISTERS library whole into the programs named with
# calvix_links_registrations and, in a static build, into every test
# program that links it at all.
function(calvix_link_registering_libraries)
  get_property(libraries GLOBAL PROPERTY CALVIX_LIBRARIES)
  get_property(registering GLOBAL PROPERTY CALVIX_REGISTERING_LIBRARIES)
  get_property(programs GLOBAL PROPERTY CALVIX_REGISTRATION_PROGRAMS)
  set(register_form "^[ \t]*CALVIX_REGISTER\\(")
  set(other_forms
    "^(\\[\\[maybe_unused\\]\\][ \t]*)?((static|inline|const|constinit)[ \t]+)*[A-Za-z_][A-Za-z0-9_:<>]*[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*\\(.*,[ \t]*(true|false|[0-9]+)\\)"
    "__attribute__[ \t]*\\(\\([ \t]*constructor")
  list(JOIN other_forms "|" other_form)
  set(unmarked)
  set(others)
  set(found)
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} SOURCE_DIR)
    get_target_property(sources ${library} SOURCES)
    set(marked FALSE)
    if(library IN_LIST registering)
      set(marked TRUE)
    endif()
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" NORMALIZE OUTPUT_VARIABLE path)
      # A test's own fixture library is linked whole by its test program.
      if(path MATCHES "/tests/" OR NOT EXISTS "${path}")
        continue()
      endif()
      file(STRINGS "${path}" lines REGEX "${register_form}|${other_form}")
      if(NOT lines)
        continue()
      endif()
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE relative)
      foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line MATCHES "${register_form}")
          list(APPEND found "${relative}: ${line}")
          if(NOT marked)
            list(APPEND unmarked "${library} (${path})")
            set(marked TRUE)
          endif()
        elseif(line MATCHES "${other_form}")
          list(APPEND others "${relative}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(unmarked)
    list(JOIN unmarked "\n  " text)
    message(FATAL_ERROR "These libraries hold class registrations but were not made with REGISTERS "
      "(calvix_library), so a static link of the program would drop them:\n  ${text}")
  endif()
  if(others)
    list(JOIN others "\n  " text)
    message(FATAL_ERROR "These sources register before main in a form the configuration cannot find "
      "(a static link drops what nothing refers to): write each as CALVIX_REGISTER(call) "
      "(framework/core/StaticRegistration.h):\n  ${text}")
  endif()
  list(FILTER found INCLUDE REGEX ".")
  list(SORT found)
  list(JOIN found "\n" text)
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/registrations.txt" @ONLY CONTENT
    "# The registrations before main (CALVIX_REGISTER), as the configuration finds them.\n${text}\n")
  foreach(program IN LISTS programs)
    calvix_link_closure(${program} reached)
    foreach(library IN LISTS registering)
      # Linked anew only when nothing the program links brings it: a second
      # mention would put the library twice on the link line, whole twice,
      # and the GNU linker would find every symbol defined twice.
      if(NOT library IN_LIST reached)
        target_link_libraries(${program} PRIVATE ${library})
      endif()
      set_property(TARGET ${program} PROPERTY LINK_LIBRARY_OVERRIDE_${library} WHOLE_ARCHIVE)
    endforeach()
  endforeach()
  # A shared library brings every object it holds.
  if(CALVIX_SHARED_LIBS)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY CALVIX_TEST_PROGRAMS)
  foreach(program IN LISTS tests)
    if(program IN_LIST programs)
      continue()
    endif()
    calvix_link_closure(${program} reached)
    foreach(library IN LISTS registering)
      if(library IN_LIST reached)
        set_property(TARGET ${program} PROPERTY LINK_LIBRARY_OVERRIDE_${library} WHOLE_ARCHIVE)
      endif()
    endforeach()
  endforeach()
endfunction()

# What <target> names on its link lines (its own and the ones it passes on),
# unwrapped from $<LINK_ONLY:x> (the private links of a static library) and
# $<LINK_LIBRARY:feature,x> (a link with a feature), in <out>.
function(calvix_direct_links target out)
  set(links)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  set(unwrapped)
  foreach(lib IN LISTS links)
    if(lib MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
      set(lib "${CMAKE_MATCH_1}")
    elseif(lib MATCHES "^\\$<LINK_LIBRARY:[^,>]+,([^>]+)>$")
      set(lib "${CMAKE_MATCH_1}")
    endif()
    list(APPEND unwrapped ${lib})
  endforeach()
  set(${out} ${unwrapped} PARENT_SCOPE)
endfunction()

# The targets that <target> links, directly or through the libraries it
# links, in <out>.
function(calvix_link_closure target out)
  set(reached)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    calvix_direct_links(${current} links)
    list(APPEND pending ${links})
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# calvix_tests(<target> SOURCES ... DEPS ... [GUI] [CONSOLE] [REALTIME <test>...])
# Tests that open windows carry the label "gui". Each run of their program,
# the listing of its tests included, goes through gui_test_launcher
# (tools/guitest), which gives it an X server, a HOME, XDG folders and a
# TMPDIR of its own (every other program gets the folders): such tests can take the focus, keep popups open and read the screen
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
  set_property(GLOBAL APPEND PROPERTY CALVIX_TEST_PROGRAMS ${target})
  # The code under test reads its program's version as the program's own
  # start-up does.
  calvix_version_block(${target} TYPE app DESCRIPTION "Calvix test program")
  # Test files keep small helpers of the same names in anonymous namespaces.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  # A test's own code is glue around the code under test, which keeps the
  # flags of the build type; scripts/test.sh spends no optimiser time on it.
  if(CALVIX_TEST_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE ${CALVIX_TEST_COMPILE_OPTIONS})
  endif()
  # Every test source parses GoogleTest first, and the GUI ones wxWidgets,
  # from a header precompiled once for all test programs of its kind
  # (calvix_share_test_pch, at the end of the configuration).
  if(CALVIX_PCH)
    set_property(GLOBAL APPEND PROPERTY CALVIX_TEST_TARGETS ${target})
    set_property(TARGET ${target} PROPERTY CALVIX_TEST_GUI ${ARG_GUI})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vorn_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_CONSOLE)
    target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
  endif()
  set(labels unit)
  # Every program runs through the launcher, with a HOME, XDG folders and
  # TMPDIR of its own: a test never meets what another test, or another
  # program of the same user, leaves in the user's folders or /tmp.
  add_dependencies(${target} gui_test_launcher)
  set_property(TARGET ${target} PROPERTY CALVIX_GUI_TEST_PROGRAM ${ARG_GUI})
  if(ARG_GUI)
    set(labels gui)
    set_target_properties(${target} PROPERTIES
      CROSSCOMPILING_EMULATOR "$<TARGET_FILE:gui_test_launcher>;--no-leak-check")
  else()
    set_target_properties(${target} PROPERTIES
      CROSSCOMPILING_EMULATOR "$<TARGET_FILE:gui_test_launcher>;--no-display")
  endif()
  set(workdir "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  if(NOT IS_DIRECTORY "${workdir}")
    set(workdir "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  # Each program lists its tests as it is linked, beside the rest of the
  # build (CALVIX_TEST_DISCOVERY, POST_BUILD): listed when CTest starts, the
  # hundred and fifty listings (a GUI one on an X server of its own) ran one
  # after another before any test.
  # Programs without windows run each suite's cases in one process
  # (calvix_discover_suites); a GUI program runs each case in a process and
  # on an X server of its own.
  set(by_suite OFF)
  if(CALVIX_TEST_SUITES AND NOT ARG_GUI AND CALVIX_TEST_DISCOVERY STREQUAL "POST_BUILD")
    set(by_suite ON)
  endif()
  if(NOT ARG_REALTIME)
    if(by_suite)
      calvix_discover_suites(${target} "${workdir}" "${labels}" "" ${target}_TESTS)
      return()
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE ${CALVIX_TEST_DISCOVERY} DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY "${workdir}"
      PROPERTIES LABELS "${labels}")
    return()
  endif()
  # Two discoveries over the same program: the named tests, each alone (a
  # failed one runs once more), and the rest.
  list(JOIN ARG_REALTIME ":" realtime)
  if(by_suite)
    calvix_discover_suites(${target} "${workdir}" "${labels}" "-${realtime}" ${target}_TESTS)
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE ${CALVIX_TEST_DISCOVERY} DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY "${workdir}"
      TEST_FILTER "-${realtime}"
      TEST_LIST ${target}_TESTS
      PROPERTIES LABELS "${labels}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE ${CALVIX_TEST_DISCOVERY} DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${workdir}"
    TEST_FILTER "${realtime}"
    TEST_LIST ${target}_REALTIME_TESTS
    PROPERTIES LABELS "${labels}")
  # The discovery writes its properties in a way that loses a list, so the
  # second label comes from a script CTest runs after the discovery's.
  # A build that makes only some programs (the static one of scripts/test.sh)
  # lists the others as not built: no warning for those.
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_realtime_labels.cmake")
  string(CONCAT label_text
    "if(NOT ${target}_REALTIME_TESTS AND EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  message(WARNING \"${target}: no test matches REALTIME ${realtime}\")\n"
    "endif()\n"
    "foreach(test IN LISTS ${target}_REALTIME_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels};realtime\")\n"
    "endforeach()\n")
  file(GENERATE OUTPUT "${label_script}" CONTENT "${label_text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
endfunction()

# calvix_discover_suites(<target> <folder> <labels> <gtest filter> <list variable>)
# Lists the program's tests as it is linked (cmake/TestSuites.cmake) and
# gives CTest one test per suite, "<suite>.*", that runs the suite's cases in
# one process; the cases named in scripts/test-costs.txt (those that take
# seconds) and a suite's only case keep a test of their own, under their own
# names. The list variable names the tests, as gtest_discover_tests' does.
function(calvix_discover_suites target folder labels filter list)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(tests_file "${base}_tests.cmake")
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_EXECUTOR=${emulator}"
            -D "TEST_WORKING_DIR=${folder}"
            -D "TEST_FILTER=${filter}"
            -D "TEST_LABELS=${labels}"
            -D "TEST_LIST=${list}"
            -D "ALONE_FILE=${CMAKE_SOURCE_DIR}/scripts/test-costs.txt"
            -D "CTEST_FILE=${tests_file}"
            -D "TEST_DISCOVERY_TIMEOUT=120"
            -P "${CMAKE_SOURCE_DIR}/cmake/TestSuites.cmake"
    VERBATIM)
  set(include_file "${base}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# True in <out> when <target> links wxWidgets, directly or through the
# libraries it links: wx-config's definitions (_FILE_OFFSET_BITS among them)
# change what the standard headers declare, so a precompiled header made
# without them does not fit a program built with them, and the other way.
function(calvix_links_wx target out)
  get_property(known GLOBAL PROPERTY CALVIX_LINKS_WX_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY CALVIX_LINKS_WX_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # Marked first, so that a cycle of libraries ends.
  set_property(GLOBAL PROPERTY CALVIX_LINKS_WX_${target} FALSE)
  set(result FALSE)
  if(target STREQUAL "calvix::wx" OR target STREQUAL "calvix::wxbase")
    set(result TRUE)
  else()
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      calvix_links_wx(${aliased} result)
    else()
      calvix_direct_links(${target} links)
      foreach(lib IN LISTS links)
        if(TARGET ${lib})
          calvix_links_wx(${lib} linked)
          if(linked)
            set(result TRUE)
            break()
          endif()
        endif()
      endforeach()
    endif()
  endif()
  set_property(GLOBAL PROPERTY CALVIX_LINKS_WX_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One precompiled header per kind of test program (GUI; wxWidgets without
# windows; neither), made by a small program of its own and reused by every
# test program of that kind. A header per program cost a quarter of a
# gigabyte of disk and a compile each, over seventy times.
function(calvix_share_test_pch)
  set(pch gtest/gtest.h gmock/gmock.h string vector memory functional map filesystem)
  get_property(targets GLOBAL PROPERTY CALVIX_TEST_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(gui ${target} CALVIX_TEST_GUI)
    # A program with C sources (the store's) keeps a header of its own: a
    # reused header would have to have a C half, and C sources get none.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      set(own ${pch})
      list(TRANSFORM own REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
      target_precompile_headers(${target} PRIVATE ${own})
      continue()
    endif()
    if(gui)
      set(kind gui)
    else()
      calvix_links_wx(${target} wx)
      if(wx)
        set(kind wx)
      else()
        set(kind plain)
      endif()
    endif()
    set(holder calvix_test_pch_${kind})
    if(NOT TARGET ${holder})
      set(main "${CMAKE_BINARY_DIR}/test_pch/${kind}.cpp")
      file(CONFIGURE OUTPUT "${main}" CONTENT "int main() { return 0; }\n")
      add_executable(${holder} EXCLUDE_FROM_ALL "${main}")
      set_target_properties(${holder} PROPERTIES UNITY_BUILD OFF)
      if(CALVIX_TEST_COMPILE_OPTIONS)
        target_compile_options(${holder} PRIVATE ${CALVIX_TEST_COMPILE_OPTIONS})
      endif()
      target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
      set(headers ${pch})
      if(kind STREQUAL "gui")
        list(APPEND headers wx/wx.h)
      endif()
      if(NOT kind STREQUAL "plain")
        target_link_libraries(${holder} PRIVATE calvix::wx)
      endif()
      list(TRANSFORM headers REPLACE "^(.+)$" "<\\1>")
      target_precompile_headers(${holder} PRIVATE ${headers})
    endif()
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${holder})
  endforeach()
endfunction()
