# Warnings for our own code; generated scanner and parser sources relax them
# in their own directories.
add_library(hps_warnings INTERFACE)
target_compile_options(hps_warnings INTERFACE -Wall -Wextra)

# One layer of the reader, the object library of the folder it is called in:
#
#   hps_layer(NAME SOURCES a.cpp b.cpp ... [BELOW lower_layer ...])
#
# A layer's files include each other and the layers below it as
# "folder/File.h".  The project root is on no layer's include path: each
# layer gets an include root of its own in the build tree, holding only a
# link named after its folder, and sees the roots of the layers it names in
# BELOW (and theirs, in turn).  So an include of a layer that is not below
# does not compile.  NAME_headers carries a layer's include root, for the
# layers above it and for the tests.
function(hps_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;BELOW" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PROJECT_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers INTERFACE ${root})
  foreach(below IN LISTS L_BELOW)
    target_link_libraries(${name}_headers INTERFACE ${below}_headers)
  endforeach()
  add_library(${name} OBJECT ${L_SOURCES})
  target_link_libraries(${name} PRIVATE ${name}_headers hps_internal HAPTOS40)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
