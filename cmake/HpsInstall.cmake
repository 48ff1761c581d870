# Installation: the two public headers, both shared libraries (with their
# SONAME versions), the hpsvrml program, a CMake package and a pkg-config
# file.
#
#   cmake --install build/default --prefix /opt/hps
#
# An application then finds the library with find_package(hpsVRML40), which
# gives the imported targets hpsVRML40::hpsVRML40 and hpsVRML40::HAPTOS40,
# or with pkg-config (hpsVRML40.pc).  Both the package and the .pc file find
# their prefix from where they are installed, so an installed tree can be
# moved as a whole.
include(CMakePackageConfigHelpers)

set(HPS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hpsVRML40)
set(HPS_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed binaries find the libraries next to them (libhpsVRML40 finds
# libHAPTOS40 in its own directory; hpsvrml looks in ../lib), so a tree
# installed under any prefix runs without LD_LIBRARY_PATH.
file(RELATIVE_PATH HPS_BIN_TO_LIB
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
set_target_properties(hpsVRML40 HAPTOS40 PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(hpsvrml PROPERTIES INSTALL_RPATH "$ORIGIN/${HPS_BIN_TO_LIB}")

install(TARGETS hpsVRML40 HAPTOS40
  EXPORT hpsVRML40Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/include/hpsVRML.h
  ${PROJECT_SOURCE_DIR}/host/include/hpsHAPTOS.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS hpsvrml RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT hpsVRML40Targets
  NAMESPACE hpsVRML40::
  DESTINATION ${HPS_CMAKE_DIR})
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/hpsVRML40Config.cmake.in
  ${PROJECT_BINARY_DIR}/hpsVRML40Config.cmake
  INSTALL_DESTINATION ${HPS_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/hpsVRML40ConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/hpsVRML40Config.cmake
  ${PROJECT_BINARY_DIR}/hpsVRML40ConfigVersion.cmake
  DESTINATION ${HPS_CMAKE_DIR})

# pkg-config: the prefix is found from the .pc file's own place.
file(RELATIVE_PATH HPS_PC_TO_PREFIX
  ${CMAKE_INSTALL_PREFIX}/${HPS_PKGCONFIG_DIR} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" HPS_PC_TO_PREFIX "${HPS_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/hpsVRML40.pc.in
  ${PROJECT_BINARY_DIR}/hpsVRML40.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/hpsVRML40.pc DESTINATION ${HPS_PKGCONFIG_DIR})

# The example scenes and program, for reading beside the documentation.
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/walk_scene.cpp
  ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/hpsVRML40/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/hpsVRML40/examples
  FILES_MATCHING PATTERN "*.wrl")
