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
set(CALVIX_LIBNODE_ROOT "${CMAKE_SOURCE_DIR}/third_party/libnode/root" CACHE PATH "Unpacked libnode-dev")
find_path(V8_INCLUDE_DIR v8.h PATHS /usr/include/node "${CALVIX_LIBNODE_ROOT}/usr/include/node" NO_DEFAULT_PATH)
find_library(V8_LIBRARY NAMES node libnode.so.108
  PATHS /usr/lib/x86_64-linux-gnu "${CALVIX_LIBNODE_ROOT}/usr/lib/x86_64-linux-gnu" NO_DEFAULT_PATH)
if(NOT V8_INCLUDE_DIR OR NOT V8_LIBRARY)
  calvix_missing("V8 (libnode)" "libnode-dev libnode108")
endif()
add_library(calvix::v8 UNKNOWN IMPORTED GLOBAL)
set_target_properties(calvix::v8 PROPERTIES
  IMPORTED_LOCATION "${V8_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${V8_INCLUDE_DIR}")
get_filename_component(V8_LIBRARY_DIR "${V8_LIBRARY}" DIRECTORY)
# Executables that link V8 from the unpacked folder find it through an rpath.
set_property(TARGET calvix::v8 APPEND PROPERTY INTERFACE_LINK_OPTIONS "-Wl,-rpath,${V8_LIBRARY_DIR}")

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
