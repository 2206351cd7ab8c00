# header_check: every header of the tree compiled alone, as the first and
# only include of a generated source. A header that leans on what an
# earlier include happened to bring in fails here; the unity build and the
# precompiled headers hide such faults from the ordinary builds. Not part of
# "all": scripts/test.sh builds it.

file(GLOB_RECURSE calvix_headers RELATIVE "${CMAKE_SOURCE_DIR}" CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/framework/*.h" "${CMAKE_SOURCE_DIR}/store/*.h" "${CMAKE_SOURCE_DIR}/ecu/*.h"
  "${CMAKE_SOURCE_DIR}/logdata/*.h" "${CMAKE_SOURCE_DIR}/app/*.h" "${CMAKE_SOURCE_DIR}/tools/*.h"
  "${CMAKE_SOURCE_DIR}/bench/*.h" "${CMAKE_SOURCE_DIR}/fuzz/*.h")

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
