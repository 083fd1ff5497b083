# Third-party libraries, all from Debian's packages, built with the cross
# compiler: GoogleTest (/usr/src/googletest), zlib (libz-mingw-w64-dev) and
# TinyXML 1 (Debian's source package, fetched by tools/setup.sh).

# zlib: the static library of libz-mingw-w64-dev.
find_library(BRINE_ZLIB_LIB NAMES libz.a z REQUIRED)
find_path(BRINE_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(zlib_static STATIC IMPORTED GLOBAL)
set_target_properties(zlib_static PROPERTIES
  IMPORTED_LOCATION ${BRINE_ZLIB_LIB}
  INTERFACE_INCLUDE_DIRECTORIES ${BRINE_ZLIB_INCLUDE})

# GoogleTest.
set(BRINE_GTEST_DIR /usr/src/googletest CACHE PATH "GoogleTest source folder")
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${BRINE_GTEST_DIR} ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL)

# TinyXML 1 in its legacy (no STL) form. Debian's package forces STL mode in
# its header; the build copies the header without that block.
# The third-party folder is defined once, in tools/paths.sh.
execute_process(COMMAND bash -c ". '${CMAKE_SOURCE_DIR}/tools/paths.sh' && printf %s \"$BRINE_THIRD_PARTY\""
  OUTPUT_VARIABLE _third RESULT_VARIABLE _third_result)
if(NOT _third_result EQUAL 0 OR _third STREQUAL "")
  message(FATAL_ERROR "cannot read the third-party folder from tools/paths.sh")
endif()
file(GLOB _tinyxml_dirs ${_third}/tinyxml-*)
list(SORT _tinyxml_dirs)
list(GET _tinyxml_dirs -1 _tinyxml_default)
set(BRINE_TINYXML_DIR ${_tinyxml_default} CACHE PATH "Debian's unpacked tinyxml source")
if(NOT EXISTS ${BRINE_TINYXML_DIR}/tinyxml.cpp)
  message(FATAL_ERROR "TinyXML source not found under ${_third}: run tools/setup.sh")
endif()
# Sources are copied beside the edited header: a quoted include looks in the
# source's own folder first. This prepared folder is the only place the
# header is edited; the native fuzz builds compile from it too
# (BRINE_TINYXML_PREPARED_DIR).
set(_tx_gen ${CMAKE_BINARY_DIR}/third_party/tinyxml)
set(BRINE_TINYXML_PREPARED_DIR ${_tx_gen})
file(READ ${BRINE_TINYXML_DIR}/tinyxml.h _tx_header)
string(REGEX REPLACE "#ifndef TIXML_USE_STL[ \t\r\n]+#define TIXML_USE_STL[ \t\r\n]+#endif" "" _tx_header "${_tx_header}")
if(_tx_header MATCHES "define TIXML_USE_STL")
  message(FATAL_ERROR "could not take the forced STL mode out of tinyxml.h")
endif()
file(WRITE ${_tx_gen}/tinyxml.h.new "${_tx_header}")
configure_file(${_tx_gen}/tinyxml.h.new ${_tx_gen}/tinyxml.h COPYONLY)
set(_tx_sources)
foreach(f tinystr.h tinystr.cpp tinyxml.cpp tinyxmlparser.cpp tinyxmlerror.cpp)
  configure_file(${BRINE_TINYXML_DIR}/${f} ${_tx_gen}/${f} COPYONLY)
  if(f MATCHES "cpp$")
    list(APPEND _tx_sources ${_tx_gen}/${f})
  endif()
endforeach()
add_library(tinyxml STATIC ${_tx_sources})
target_include_directories(tinyxml SYSTEM PUBLIC ${_tx_gen})
target_compile_options(tinyxml PRIVATE -w)

# stb_vorbis from Debian's libstb-dev (a single-file C library). Only its
# own folder is added, never the host's /usr/include.
find_path(BRINE_STB_INCLUDE stb_vorbis.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT BRINE_STB_INCLUDE)
  message(FATAL_ERROR "stb_vorbis.h not found in /usr/include/stb: run tools/setup.sh (libstb-dev)")
endif()

# libxmp (tracker music): Debian's source package, fetched by
# tools/setup.sh, cross-built once per build folder by tools/build-libxmp.sh
# with our patches (tools/libxmp-patches), and again when one changes.
file(GLOB _xmp_dirs ${_third}/libxmp-*)
list(SORT _xmp_dirs)
if(NOT _xmp_dirs)
  message(FATAL_ERROR "libxmp source not found under ${_third}: run tools/setup.sh")
endif()
list(GET _xmp_dirs -1 _xmp_default)
set(BRINE_LIBXMP_DIR ${_xmp_default} CACHE PATH "Debian's unpacked libxmp source")
set(_xmp_out ${CMAKE_BINARY_DIR}/third_party/libxmp)
set(_xmp_cc ${CMAKE_C_COMPILER})
if(CCACHE_PROGRAM)
  set(_xmp_cc "${CCACHE_PROGRAM} ${CMAKE_C_COMPILER}")
endif()
file(MAKE_DIRECTORY ${_xmp_out}/include)
file(GLOB _xmp_patches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/libxmp-patches/*.patch)
add_custom_command(OUTPUT ${_xmp_out}/lib/libxmp.a ${_xmp_out}/include/xmp.h
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/build-libxmp.sh ${BRINE_LIBXMP_DIR} ${_xmp_out} "${_xmp_cc}"
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/build-libxmp.sh ${_xmp_patches}
  COMMENT "Cross-building libxmp"
  VERBATIM)
add_custom_target(libxmp_build DEPENDS ${_xmp_out}/lib/libxmp.a ${_xmp_out}/include/xmp.h)
add_library(libxmp_static STATIC IMPORTED GLOBAL)
set_target_properties(libxmp_static PROPERTIES
  IMPORTED_LOCATION ${_xmp_out}/lib/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${_xmp_out}/include)
add_dependencies(libxmp_static libxmp_build)
