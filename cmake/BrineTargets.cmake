# Library and program helpers shared by every folder of the project.
#
#   brine_add_library(NAME n [STATIC|SHARED] SOURCES ... [PUBLIC_LIBS ...]
#                     [PRIVATE_LIBS ...] [PUBLIC_INCLUDE dir...])
#     a library of the folder it is called from; the folder itself is a
#     PRIVATE include path, so its private headers stay inside it, and
#     PUBLIC_INCLUDE names what users of the library may include.
#   brine_add_executable(NAME n SOURCES ... [LIBS ...] [WIN32])
#     a program of the folder it is called from, with the same flags.
#   brine_target_flags(target)
#     the project's warning flags on a target made some other way.

set(BRINE_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror=format)
set(BRINE_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/include)

function(brine_target_flags target)
  target_compile_options(${target} PRIVATE ${BRINE_WARNINGS})
endfunction()

function(brine_add_library)
  cmake_parse_arguments(L "STATIC;SHARED" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;PUBLIC_INCLUDE" ${ARGN})
  set(kind STATIC)
  if(L_SHARED)
    set(kind SHARED)
  endif()
  add_library(${L_NAME} ${kind} ${L_SOURCES})
  target_include_directories(${L_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(L_PUBLIC_INCLUDE)
    target_include_directories(${L_NAME} PUBLIC ${L_PUBLIC_INCLUDE})
  endif()
  brine_target_flags(${L_NAME})
  target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

function(brine_add_executable)
  cmake_parse_arguments(E "WIN32" "NAME" "SOURCES;LIBS" ${ARGN})
  if(E_WIN32)
    add_executable(${E_NAME} WIN32 ${E_SOURCES})
  else()
    add_executable(${E_NAME} ${E_SOURCES})
  endif()
  target_include_directories(${E_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  brine_target_flags(${E_NAME})
  target_link_libraries(${E_NAME} PRIVATE ${E_LIBS})
endfunction()
