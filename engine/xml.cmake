# engine_xml: XML documents, nodes and attribute iterators over TinyXML, the
# engine's XML writer, the file helpers and XML-ini files.
set(_xml_dir ${CMAKE_CURRENT_LIST_DIR}/xml)
add_library(engine_xml STATIC
  ${_xml_dir}/xmldocument.cpp
  ${_xml_dir}/xmlnode.cpp
  ${_xml_dir}/xmltree.cpp
  ${_xml_dir}/xmlwriter.cpp
  ${_xml_dir}/xmlfile.cpp
  ${_xml_dir}/xmlini.cpp)
target_include_directories(engine_xml PRIVATE ${_xml_dir})
target_compile_options(engine_xml PRIVATE ${BRINE_WARNINGS})
target_link_libraries(engine_xml PUBLIC engine_core PRIVATE tinyxml)
if(TARGET engine_files)
  target_link_libraries(engine_xml PUBLIC engine_files)
endif()
