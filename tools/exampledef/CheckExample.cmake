# Writes the example definition into an empty folder and compares every
# file with the one in examples/; the failure says how to regenerate them.
#   cmake -DTOOL=<example_definition> -DEXPECTED=<examples> -DOUTPUT=<folder> -P CheckExample.cmake
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${TOOL}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "example_definition ended with ${status}")
endif()
set(regenerate "Regenerate the example with: ${TOOL} ${EXPECTED} (and commit examples/)")
file(GLOB written RELATIVE "${OUTPUT}" "${OUTPUT}/*")
file(GLOB shipped RELATIVE "${EXPECTED}" "${EXPECTED}/Example.*")
list(SORT written)
list(SORT shipped)
if(NOT written STREQUAL shipped)
  message(FATAL_ERROR "examples/ holds \"${shipped}\" but the writer writes \"${written}\".\n${regenerate}")
endif()
foreach(name IN LISTS written)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}/${name}" "${EXPECTED}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "examples/${name} differs from what the writer writes (${OUTPUT}/${name}).\n${regenerate}")
  endif()
endforeach()
message(STATUS "examples/ matches the writer: ${written}")
