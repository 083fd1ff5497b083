# engine_console: console variables, command arguments, the console (registry,
# interpreter, configuration file, text ring and line editor) and the engine
# core object with the engine's static objects (enginecore.cpp; it joins a
# program only when the program refers to engineCore).
set(_console_dir ${CMAKE_CURRENT_LIST_DIR}/console)
add_library(engine_console STATIC
  ${_console_dir}/cvar.cpp
  ${_console_dir}/console.cpp
  ${_console_dir}/consoleview.cpp
  ${_console_dir}/consoleconfig.cpp
  ${_console_dir}/enginecore.cpp)
target_include_directories(engine_console PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${_console_dir})
target_compile_options(engine_console PRIVATE ${BRINE_WARNINGS})
target_link_libraries(engine_console PUBLIC engine_core engine_files engine_xml user32)
