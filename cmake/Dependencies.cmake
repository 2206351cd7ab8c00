# Finds every library the program depends on and wraps each in an imported
# target named calvix::<name>. A missing one stops the configuration with the
# package to install; scripts/install-deps.sh installs them all.

find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config is missing: run scripts/install-deps.sh (Debian package pkg-config)")
endif()

function(calvix_missing what package)
  message(FATAL_ERROR "${what} was not found: run scripts/install-deps.sh (Debian package ${package})")
endfunction()

# pkg-config modules as imported targets.
function(calvix_pkg name module package)
  pkg_check_modules(CALVIX_PKG_${name} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT CALVIX_PKG_${name}_FOUND)
    calvix_missing("${module}" "${package}")
  endif()
  add_library(calvix::${name} ALIAS PkgConfig::CALVIX_PKG_${name})
endfunction()

# wxWidgets through wx-config: the base library for non-GUI code, the full set
# for the GUI layers.
find_program(WX_CONFIG wx-config)
if(NOT WX_CONFIG)
  calvix_missing("wxWidgets 3.2 (wx-config)" "libwxgtk3.2-dev")
endif()
function(calvix_wx name libs)
  execute_process(COMMAND ${WX_CONFIG} --version OUTPUT_VARIABLE ver OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(ver VERSION_LESS 3.2)
    message(FATAL_ERROR "wxWidgets 3.2 is needed, found ${ver}: run scripts/install-deps.sh (libwxgtk3.2-dev)")
  endif()
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${libs} OUTPUT_VARIABLE cflags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc1)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libs} OUTPUT_VARIABLE lflags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc2)
  if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
    calvix_missing("wxWidgets libraries '${libs}'" "libwxgtk3.2-dev libwxgtk-media3.2-dev")
  endif()
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(lflags UNIX_COMMAND "${lflags}")
  set(incs)
  set(opts)
  foreach(f IN LISTS cflags)
    # The base flags switch the GUI off, which would leak into GUI code that
    # links the non-GUI framework libraries; the headers default it correctly.
    if(f STREQUAL "-DwxUSE_GUI=0")
      continue()
    endif()
    if(f MATCHES "^-I(.*)")
      list(APPEND incs "${CMAKE_MATCH_1}")
    else()
      list(APPEND opts "${f}")
    endif()
  endforeach()
  add_library(calvix::${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(calvix::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${incs}"
    INTERFACE_COMPILE_OPTIONS "${opts}"
    INTERFACE_LINK_LIBRARIES "${lflags}")
endfunction()
calvix_wx(wxbase "base")
calvix_wx(wx "std,aui,html,richtext,xml,xrc,stc,propgrid,media")

set(Boost_NO_WARN_NEW_VERSIONS ON)
find_package(Boost 1.74 QUIET COMPONENTS thread regex date_time filesystem system)
if(NOT Boost_FOUND)
  calvix_missing("Boost 1.74" "libboost-dev, libboost-thread-dev, libboost-regex-dev, libboost-date-time-dev, libboost-filesystem-dev, libboost-system-dev")
endif()
add_library(calvix::boost INTERFACE IMPORTED GLOBAL)
target_link_libraries(calvix::boost INTERFACE Boost::headers Boost::thread Boost::regex Boost::date_time Boost::filesystem Boost::system)

calvix_pkg(sqlite3 sqlite3 libsqlite3-dev)
calvix_pkg(pcre2 libpcre2-16 libpcre2-dev)
calvix_pkg(expat expat libexpat1-dev)
calvix_pkg(zlib zlib zlib1g-dev)
calvix_pkg(minizip minizip libminizip-dev)
calvix_pkg(lzma liblzma liblzma-dev)
calvix_pkg(png libpng libpng-dev)
calvix_pkg(jpeg libjpeg libjpeg-dev)
calvix_pkg(agg libagg libagg-dev)
calvix_pkg(freetype freetype2 libfreetype-dev)
# AGG's FreeType font engine: Debian ships it as a static library in libagg-dev.
find_library(CALVIX_AGG_FREETYPE_LIBRARY NAMES aggfontfreetype_pic aggfontfreetype)
if(NOT CALVIX_AGG_FREETYPE_LIBRARY)
  calvix_missing("AGG's FreeType font engine (libaggfontfreetype)" "libagg-dev")
endif()
add_library(calvix::agg_freetype INTERFACE IMPORTED GLOBAL)
target_link_libraries(calvix::agg_freetype INTERFACE "${CALVIX_AGG_FREETYPE_LIBRARY}" calvix::freetype calvix::agg)
calvix_pkg(portaudio portaudio-2.0 portaudio19-dev)
calvix_pkg(usb libusb libusb-dev)
calvix_pkg(xxhash libxxhash libxxhash-dev)
calvix_pkg(curl libcurl libcurl4-openssl-dev)
calvix_pkg(openssl openssl libssl-dev)
calvix_pkg(hidapi hidapi-hidraw libhidapi-dev)
calvix_pkg(udev libudev libudev-dev)

# PortMidi ships no pkg-config file in Debian 12.
find_path(PORTMIDI_INCLUDE_DIR portmidi.h)
find_library(PORTMIDI_LIBRARY portmidi)
if(NOT PORTMIDI_INCLUDE_DIR OR NOT PORTMIDI_LIBRARY)
  calvix_missing("PortMidi" "libportmidi-dev")
endif()
add_library(calvix::portmidi UNKNOWN IMPORTED GLOBAL)
set_target_properties(calvix::portmidi PROPERTIES
  IMPORTED_LOCATION "${PORTMIDI_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${PORTMIDI_INCLUDE_DIR}")

# V8 from Debian's Node.js library: installed system-wide, or unpacked into
# third_party/libnode by the install script where Node.js is not Debian's.
# Headers and library come from one root: another Node.js may have put V8
# headers of a different version in /usr/include/node, and a program built
# against them calls into the library with the wrong layouts.
set(CALVIX_LIBNODE_ROOT "${CMAKE_SOURCE_DIR}/third_party/libnode/root" CACHE PATH "Unpacked libnode-dev")
set(CALVIX_V8_ROOT "" CACHE PATH "Root holding usr/include/node and libnode (empty: the system's, else the unpacked one)")
if(CALVIX_V8_ROOT)
  set(calvix_v8_prefixes "${CALVIX_V8_ROOT}/usr")
else()
  set(calvix_v8_prefixes "/usr" "${CALVIX_LIBNODE_ROOT}/usr")
endif()
set(V8_ROOT_FOUND "")
foreach(prefix IN LISTS calvix_v8_prefixes)
  set(inc "${prefix}/include/node")
  set(lib "")
  foreach(name libnode.so libnode.so.108)
    if(NOT lib AND EXISTS "${prefix}/lib/x86_64-linux-gnu/${name}")
      set(lib "${prefix}/lib/x86_64-linux-gnu/${name}")
    endif()
  endforeach()
  if(EXISTS "${inc}/v8.h" AND EXISTS "${inc}/v8-version.h" AND lib)
    set(V8_ROOT_FOUND "${prefix}")
    set(CALVIX_V8_INCLUDE_DIR "${inc}")
    set(CALVIX_V8_LIBRARY "${lib}")
    break()
  endif()
endforeach()
if(NOT V8_ROOT_FOUND)
  calvix_missing("V8 (libnode headers and library under one root)" "libnode-dev libnode108")
endif()
file(STRINGS "${CALVIX_V8_INCLUDE_DIR}/v8-version.h" calvix_v8_defs REGEX "^#define V8_(MAJOR|MINOR)_VERSION ")
string(REGEX REPLACE ".*V8_MAJOR_VERSION ([0-9]+).*" "\\1" V8_HEADER_MAJOR "${calvix_v8_defs}")
string(REGEX REPLACE ".*V8_MINOR_VERSION ([0-9]+).*" "\\1" V8_HEADER_MINOR "${calvix_v8_defs}")
# The library's own version, asked of it once per library file.
if(NOT CALVIX_V8_CHECKED STREQUAL "${CALVIX_V8_LIBRARY};${V8_HEADER_MAJOR}.${V8_HEADER_MINOR}")
  set(probe "${CMAKE_BINARY_DIR}/CMakeFiles/calvix_v8_version.cpp")
  file(WRITE "${probe}" "#include <v8-initialization.h>\n#include <cstdio>\nint main() { std::printf(\"%s\", v8::V8::GetVersion()); }\n")
  try_run(calvix_v8_run calvix_v8_compiled "${CMAKE_BINARY_DIR}/CMakeFiles/calvix_v8_version" "${probe}"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${CALVIX_V8_INCLUDE_DIR}"
    LINK_LIBRARIES "${CALVIX_V8_LIBRARY}"
    LINK_OPTIONS "-Wl,-rpath,${V8_ROOT_FOUND}/lib/x86_64-linux-gnu"
    CXX_STANDARD 20
    COMPILE_OUTPUT_VARIABLE calvix_v8_compile_log
    RUN_OUTPUT_VARIABLE calvix_v8_library_version)
  set(calvix_v8_probe_result "${calvix_v8_run}")
  unset(calvix_v8_run CACHE)
  unset(calvix_v8_compiled CACHE)
  if(NOT calvix_v8_library_version MATCHES "^([0-9]+)\\.([0-9]+)\\.")
    message(FATAL_ERROR "V8 of ${CALVIX_V8_LIBRARY} could not be asked its version "
      "(run: ${calvix_v8_probe_result} ${calvix_v8_library_version}):\n${calvix_v8_compile_log}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL V8_HEADER_MAJOR OR NOT CMAKE_MATCH_2 STREQUAL V8_HEADER_MINOR)
    message(FATAL_ERROR "V8 headers ${CALVIX_V8_INCLUDE_DIR} are version ${V8_HEADER_MAJOR}.${V8_HEADER_MINOR}, "
      "the library ${CALVIX_V8_LIBRARY} is ${calvix_v8_library_version}: set CALVIX_V8_ROOT to one root holding both")
  endif()
  set(CALVIX_V8_CHECKED "${CALVIX_V8_LIBRARY};${V8_HEADER_MAJOR}.${V8_HEADER_MINOR}" CACHE INTERNAL "")
endif()
message(STATUS "V8 ${V8_HEADER_MAJOR}.${V8_HEADER_MINOR} from ${V8_ROOT_FOUND}")
add_library(calvix::v8 UNKNOWN IMPORTED GLOBAL)
# The library's build configuration (no pointer compression, 64-bit small
# integers) is the headers' default: no V8 configuration macro is defined.
set_target_properties(calvix::v8 PROPERTIES
  IMPORTED_LOCATION "${CALVIX_V8_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${CALVIX_V8_INCLUDE_DIR}")
# The headers alone, for code that sees V8 types through the script engine's
# headers without calling V8 itself.
add_library(calvix::v8_headers INTERFACE IMPORTED GLOBAL)
set_target_properties(calvix::v8_headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CALVIX_V8_INCLUDE_DIR}")
get_filename_component(V8_LIBRARY_DIR "${CALVIX_V8_LIBRARY}" DIRECTORY)
# Executables that link V8 from the unpacked folder find it through an rpath.
set_property(TARGET calvix::v8 APPEND PROPERTY INTERFACE_LINK_OPTIONS "-Wl,-rpath,${V8_LIBRARY_DIR}")
# V8 is built without RTTI: the vptr check of code deriving from its classes
# would look for type information the library does not have.
if(CALVIX_SANITIZE OR CALVIX_FUZZ)
  set_property(TARGET calvix::v8 APPEND PROPERTY INTERFACE_COMPILE_OPTIONS "-fno-sanitize=vptr")
endif()

find_package(Threads REQUIRED)
if(CALVIX_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    calvix_missing("GoogleTest" "libgtest-dev libgmock-dev")
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    calvix_missing("Google Benchmark" "libbenchmark-dev")
  endif()
endif()
