# The host stand-in's core: everything but picture files (which need the
# picture libraries). The Linux host and the Windows test host both build it
# from this one list.
set(ZELK_HOST_CORE_SOURCES
  declaration.cpp
  value.cpp
  host.cpp
  registration.cpp
  invoke.cpp
  routines.cpp
  pictures.cpp
  graphics.cpp
  encodings.cpp
  strings.cpp
  folder_items.cpp
  memory_blocks.cpp
  exceptions.cpp
  movies.cpp)
list(TRANSFORM ZELK_HOST_CORE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/src/")
