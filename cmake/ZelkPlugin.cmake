# zelk_add_plugin(NAME SOURCES... [LIBS ...])
# A plugin is a loadable module without a "lib" prefix whose only exported
# symbol is ZELKPluginMain; everything else it links stays private to it, so
# each plugin keeps its own copy of the framework's routine slots.
set(ZELK_PLUGIN_DIR "${CMAKE_BINARY_DIR}/plugins" CACHE INTERNAL "")

function(zelk_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${ZELK_PLUGIN_DIR}"
    RUNTIME_OUTPUT_DIRECTORY "${ZELK_PLUGIN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ZELK_WINDOWS)
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/plugin.def")
    target_link_options(${name} PRIVATE -static -Wl,--exclude-all-symbols)
  else()
    target_link_options(${name} PRIVATE
      "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin.map"
      -Wl,--no-undefined)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS
      "${PROJECT_SOURCE_DIR}/cmake/plugin.map")
  endif()
  set_property(GLOBAL APPEND PROPERTY ZELK_PLUGINS ${name})
endfunction()
