# header_check: every header of the tree compiled alone, as the first and
# only include of a generated source. A header that leans on what an
# earlier include happened to bring in fails here; the unity build and the
# precompiled headers hide such faults from the ordinary builds. Not part of
# "all": scripts/test.sh builds it.
#
# With CALVIX_HEADER_CHECK_OWN_SOURCES, a header whose own source (X.cpp
# beside X.h) includes it before anything else is left out where the
# program's build already compiles that source alone: a library of the
# program's that has no precompiled header, built without the unity build.
# scripts/test.sh sets it for its test build, whose header check runs beside
# such a build (the run command's static configuration) of the program.
option(CALVIX_HEADER_CHECK_OWN_SOURCES
  "Leave out of header_check the headers that their own sources include first in a build without unity or precompiled headers" OFF)

# The headers in <out> that the sources of <program>'s libraries without a
# precompiled header include first, each from its own source.
function(calvix_headers_first_in_own_sources program out)
  set(checked)
  calvix_link_closure(${program} reached)
  foreach(library IN LISTS reached)
    get_target_property(type ${library} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|OBJECT|MODULE)_LIBRARY$|^EXECUTABLE$")
      continue()
    endif()
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(pch ${library} PRECOMPILE_HEADERS)
    get_target_property(reused ${library} PRECOMPILE_HEADERS_REUSE_FROM)
    if(pch OR reused)
      continue()
    endif()
    get_target_property(dir ${library} SOURCE_DIR)
    get_target_property(sources ${library} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
      string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
      if(NOT EXISTS "${header}" OR NOT EXISTS "${path}")
        continue()
      endif()
      cmake_path(RELATIVE_PATH header BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE relative)
      # That build has no fault-injection table: a header that depends on
      # it is checked here.
      file(STRINGS "${header}" injection REGEX "CALVIX_FAULT_INJECTION" LIMIT_COUNT 1)
      if(injection)
        continue()
      endif()
      # The first preprocessor line must be the include of its own header.
      file(STRINGS "${path}" first REGEX "^[ \t]*#" LIMIT_COUNT 1)
      if(first MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"" AND CMAKE_MATCH_1 STREQUAL relative)
        list(APPEND checked "${relative}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${checked} PARENT_SCOPE)
endfunction()

# Called at the end of the configuration: the program's libraries are all
# linked by then.
function(calvix_header_check)
  file(GLOB_RECURSE calvix_headers RELATIVE "${CMAKE_SOURCE_DIR}" CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/framework/*.h" "${CMAKE_SOURCE_DIR}/store/*.h" "${CMAKE_SOURCE_DIR}/ecu/*.h"
    "${CMAKE_SOURCE_DIR}/logdata/*.h" "${CMAKE_SOURCE_DIR}/app/*.h" "${CMAKE_SOURCE_DIR}/tools/*.h"
    "${CMAKE_SOURCE_DIR}/bench/*.h" "${CMAKE_SOURCE_DIR}/fuzz/*.h")
  if(CALVIX_HEADER_CHECK_OWN_SOURCES AND TARGET calvix)
    calvix_headers_first_in_own_sources(calvix covered)
    list(LENGTH calvix_headers all)
    list(REMOVE_ITEM calvix_headers ${covered})
    list(LENGTH calvix_headers left)
    message(STATUS "header_check: ${left} of ${all} headers; the rest are compiled first by their own sources")
  endif()

  set(header_sources "")
  foreach(header IN LISTS calvix_headers)
    string(MAKE_C_IDENTIFIER "${header}" name)
    set(source "${CMAKE_BINARY_DIR}/header_check/${name}.cpp")
    set(text "#include \"${header}\"\n")
    # Written only when it changes, so that a new configure rebuilds nothing.
    if(EXISTS "${source}")
      file(READ "${source}" old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL text)
      file(WRITE "${source}" "${text}")
    endif()
    list(APPEND header_sources "${source}")
    # The store's own headers are compiled as the library compiles them.
    if(header MATCHES "^store/" AND NOT header STREQUAL "store/corvane5.h")
      set_source_files_properties("${source}" PROPERTIES COMPILE_DEFINITIONS "CORVANE5_BUILDING")
    endif()
  endforeach()

  add_library(header_check OBJECT EXCLUDE_FROM_ALL ${header_sources})
  set_target_properties(header_check PROPERTIES UNITY_BUILD OFF)
  # Only whether each header compiles matters here: no optimiser, no debug
  # information and no sanitizer code for the few functions it emits.
  target_compile_options(header_check PRIVATE -O0 -g0 -fno-sanitize=all)
  target_include_directories(header_check PRIVATE "${CMAKE_SOURCE_DIR}")
  # Everything a header may name: the top libraries bring the rest along.
  foreach(library vorn_app_core vorn_simulator vorn_sim_fixture vorn_ecu_operations vorn_internal_log
      vorn_ecu_files vorn_ecu_definition_gui vorn_a2l corvane5 vorn_testsupport
      GTest::gtest GTest::gmock benchmark::benchmark)
    if(TARGET ${library})
      target_link_libraries(header_check PRIVATE ${library})
    endif()
  endforeach()
  # GTK itself, for the test-support headers that ask the toolkit below wx.
  pkg_check_modules(CALVIX_HEADER_CHECK_gtk3 QUIET IMPORTED_TARGET gtk+-3.0)
  if(TARGET PkgConfig::CALVIX_HEADER_CHECK_gtk3)
    target_link_libraries(header_check PRIVATE PkgConfig::CALVIX_HEADER_CHECK_gtk3)
  endif()
endfunction()
