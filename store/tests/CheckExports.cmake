# Compares the dynamic symbols a library defines with the QX5_ functions its
# header declares. Arguments: NM, LIBRARY, HEADER.

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

set(exported)
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; an absolute symbol names a version node.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^ @]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND exported "${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()

file(READ ${HEADER} header)
string(REGEX MATCHALL "QX5_API[^;]*[ *](QX5_[A-Za-z0-9_]+)\\(" decls "${header}")
set(declared)
foreach(decl IN LISTS decls)
  string(REGEX MATCH "(QX5_[A-Za-z0-9_]+)\\($" name "${decl}")
  list(APPEND declared "${CMAKE_MATCH_1}")
endforeach()

list(SORT exported)
list(SORT declared)
list(REMOVE_DUPLICATES declared)
list(LENGTH declared declaredCount)
if(NOT declaredCount EQUAL 107)
  message(FATAL_ERROR "the header declares ${declaredCount} functions, not 107")
endif()
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
if(missing OR extra)
  message(FATAL_ERROR "exports differ from the header\n  not exported: ${missing}\n  not declared: ${extra}")
endif()
message(STATUS "${declaredCount} functions declared and exported")
