# engine_files: byte streams, the log, the virtual file system with the pack
# file, and tagged chunk files. packformat.cpp and taggedformat.cpp are free
# of Win32 (the native fuzzers build them too).
add_library(engine_files STATIC
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filestream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packformat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfsbuffers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/taggedformat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/taggedfile.cpp)
target_compile_options(engine_files PRIVATE ${BRINE_WARNINGS})
target_link_libraries(engine_files PUBLIC engine_core zlib_static)
