# Third-party libraries, all from Debian's packages, built with the cross
# compiler: GoogleTest (/usr/src/googletest), zlib (libz-mingw-w64-dev),
# TinyXML 1, libxmp, libogg and libvorbis (Debian's source packages,
# fetched by tools/setup.sh).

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

# libogg and libvorbis (the BASS stand-in's Ogg Vorbis decoding): Debian's
# source packages, fetched by tools/setup.sh, cross-built once per build
# folder by tools/build-vorbis.sh into static libraries.
function(brine_newest_source var package file)
  file(GLOB dirs ${_third}/${package}-*)
  list(SORT dirs)
  if(NOT dirs)
    message(FATAL_ERROR "${package} source not found under ${_third}: run tools/setup.sh")
  endif()
  list(GET dirs -1 newest)
  set(${var} ${newest} CACHE PATH "Debian's unpacked ${package} source")
  if(NOT EXISTS ${${var}}/${file})
    message(FATAL_ERROR "${${var}} holds no ${file}: run tools/setup.sh")
  endif()
endfunction()
brine_newest_source(BRINE_LIBOGG_DIR libogg src/framing.c)
brine_newest_source(BRINE_LIBVORBIS_DIR libvorbis lib/vorbisfile.c)
set(_vorbis_out ${CMAKE_BINARY_DIR}/third_party/vorbis)
set(_vorbis_cc ${CMAKE_C_COMPILER})
if(CCACHE_PROGRAM)
  set(_vorbis_cc "${CCACHE_PROGRAM} ${CMAKE_C_COMPILER}")
endif()
set(_vorbis_libs ${_vorbis_out}/lib/libvorbisfile.a ${_vorbis_out}/lib/libvorbis.a ${_vorbis_out}/lib/libogg.a)
file(MAKE_DIRECTORY ${_vorbis_out}/include)
add_custom_command(OUTPUT ${_vorbis_libs} ${_vorbis_out}/include/vorbis/vorbisfile.h
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/build-vorbis.sh ${BRINE_LIBOGG_DIR} ${BRINE_LIBVORBIS_DIR}
    ${_vorbis_out} "${_vorbis_cc}"
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/build-vorbis.sh
  COMMENT "Cross-building libogg and libvorbis"
  VERBATIM)
add_custom_target(vorbis_build DEPENDS ${_vorbis_libs} ${_vorbis_out}/include/vorbis/vorbisfile.h)
# libvorbisfile needs libvorbis, which needs libogg: each names the next.
set(_vorbis_next "")
foreach(lib ogg vorbis vorbisfile)
  add_library(${lib}_static STATIC IMPORTED GLOBAL)
  set_target_properties(${lib}_static PROPERTIES
    IMPORTED_LOCATION ${_vorbis_out}/lib/lib${lib}.a
    INTERFACE_INCLUDE_DIRECTORIES ${_vorbis_out}/include
    INTERFACE_LINK_LIBRARIES "${_vorbis_next}")
  add_dependencies(${lib}_static vorbis_build)
  set(_vorbis_next ${lib}_static)
endforeach()

# libjpeg-turbo (the D3DX stand-in's JPEG decoding): Debian's source
# package, fetched by tools/setup.sh, cross-built once per build folder by
# tools/build-libjpeg.sh, with its SIMD code assembled by nasm; its jpegtran
# (BRINE_JPEGTRAN) writes test pictures.
brine_newest_source(BRINE_LIBJPEG_DIR libjpeg-turbo jdhuff.c)
set(_jpeg_out ${CMAKE_BINARY_DIR}/third_party/libjpeg)
file(MAKE_DIRECTORY ${_jpeg_out}/include)
set(BRINE_JPEGTRAN ${_jpeg_out}/bin/jpegtran.exe)
add_custom_command(OUTPUT ${_jpeg_out}/lib/libjpeg.a ${_jpeg_out}/include/jpeglib.h ${BRINE_JPEGTRAN}
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/build-libjpeg.sh ${BRINE_LIBJPEG_DIR} ${_jpeg_out}
          ${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake -O2
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/build-libjpeg.sh
  COMMENT "Cross-building libjpeg-turbo"
  VERBATIM)
add_custom_target(libjpeg_build DEPENDS ${_jpeg_out}/lib/libjpeg.a ${_jpeg_out}/include/jpeglib.h ${BRINE_JPEGTRAN})
add_library(libjpeg_static STATIC IMPORTED GLOBAL)
set_target_properties(libjpeg_static PROPERTIES
  IMPORTED_LOCATION ${_jpeg_out}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${_jpeg_out}/include)
add_dependencies(libjpeg_static libjpeg_build)
