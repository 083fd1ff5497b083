# engine_core: memory services, String, Crc16, HashMap, math and the frame
# timer. Every other engine module links it.
add_library(engine_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/coreservices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc16.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frametimer.cpp)
target_include_directories(engine_core PUBLIC ${CMAKE_SOURCE_DIR}/include)
target_compile_options(engine_core PRIVATE ${BRINE_WARNINGS})
target_link_libraries(engine_core PUBLIC winmm)
