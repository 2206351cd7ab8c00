# The version block every program and the store library carry (section
# ".vorn_version", read by framework/services/system/FileVersionInfo): the
# project's version, the build date and time, and the names below. It is
# written and assembled just before the target links, so the date is that of
# the link, and it goes onto the link line as an object of its own: it is
# never in a static library the linker could leave it out of.
#
# calvix_version_block(<target> TYPE app|dll DESCRIPTION <text>)
function(calvix_version_block target)
  cmake_parse_arguments(ARG "" "TYPE;DESCRIPTION" "" ${ARGN})
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/version_block")
  set(source "${dir}/${target}.s")
  set(object "${dir}/${target}.o")
  file(MAKE_DIRECTORY "${dir}")
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 "$<TARGET_FILE:version_block>"
      "${source}" "${PROJECT_VERSION}" "${ARG_TYPE}"
      "CompanyName=ZOL" "ProductName=Calvix" "FileDescription=${ARG_DESCRIPTION}"
      "InternalName=${target}" "OriginalFilename=$<TARGET_FILE_NAME:${target}>"
    COMMAND "${CMAKE_C_COMPILER}" -c "${source}" -o "${object}"
    VERBATIM)
  add_dependencies(${target} version_block)
  target_link_options(${target} PRIVATE "${object}")
endfunction()
