# Warnings for our own code; generated scanner and parser sources relax them
# in their own directories.
add_library(hps_warnings INTERFACE)
target_compile_options(hps_warnings INTERFACE -Wall -Wextra)

# Object library for one layer of the reader: hps_layer(NAME sources...)
function(hps_layer name)
  add_library(${name} OBJECT ${ARGN})
  target_link_libraries(${name} PRIVATE hps_internal HAPTOS40)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
