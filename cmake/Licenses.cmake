# The licences of the libraries the program links, in the folder "licenses"
# beside the program (Help's "View Licenses" opens it). Each text is the
# Debian package's own copyright file of the library as installed; Boost's
# Debian file covers every Boost library at two megabytes, so its one licence
# is kept in the source tree instead.
function(calvix_copy_licenses folder)
  set(libraries
    "wxWidgets=libwxgtk3.2-dev" "SQLite=libsqlite3-dev" "PCRE2=libpcre2-dev" "Expat=libexpat1-dev"
    "zlib=zlib1g-dev" "minizip=libminizip-dev" "XZ Utils (liblzma)=liblzma-dev" "libpng=libpng-dev"
    "libjpeg-turbo=libjpeg-dev" "Anti-Grain Geometry=libagg-dev" "FreeType=libfreetype-dev"
    "PortAudio=portaudio19-dev" "PortMidi=libportmidi-dev" "libusb=libusb-dev" "xxHash=libxxhash-dev"
    "curl=libcurl4-openssl-dev" "OpenSSL=libssl-dev" "HIDAPI=libhidapi-dev" "libudev=libudev-dev"
    "pugixml=libpugixml-dev" "RapidJSON=rapidjson-dev" "muParser=libmuparser-dev" "Node.js (V8)=libnode-dev")
  file(MAKE_DIRECTORY "${folder}")
  configure_file("${CMAKE_SOURCE_DIR}/app/core/licenses/Boost.txt" "${folder}/Boost.txt" COPYONLY)
  foreach(entry IN LISTS libraries)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 package)
    set(copyright "/usr/share/doc/${package}/copyright")
    if(NOT EXISTS "${copyright}" AND package STREQUAL "libnode-dev")
      set(copyright "${CALVIX_LIBNODE_ROOT}/usr/share/doc/${package}/copyright")
    endif()
    if(EXISTS "${copyright}")
      configure_file("${copyright}" "${folder}/${name}.txt" COPYONLY)
    else()
      message(STATUS "No licence text for ${name}: ${copyright} is missing")
    endif()
  endforeach()
endfunction()
