# cmake --install: the header, the shared library, a CMake package giving
# gclkgamma::gclkgamma, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(GCLKGAMMA_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/gclkgamma"
    CACHE STRING "Where the CMake package files are installed")

install(TARGETS gclkgamma
  EXPORT gclkgammaTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/include/gclkgamma.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

install(EXPORT gclkgammaTargets
  NAMESPACE gclkgamma::
  DESTINATION "${GCLKGAMMA_INSTALL_CMAKEDIR}")
configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/gclkgammaConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/gclkgammaConfig.cmake"
  INSTALL_DESTINATION "${GCLKGAMMA_INSTALL_CMAKEDIR}")
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/gclkgammaConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/gclkgammaConfig.cmake"
  "${PROJECT_BINARY_DIR}/gclkgammaConfigVersion.cmake"
  DESTINATION "${GCLKGAMMA_INSTALL_CMAKEDIR}")

# pkg-config paths relative to the prefix, so the installed tree can move.
configure_file("${CMAKE_CURRENT_LIST_DIR}/gclkgamma.pc.in"
  "${PROJECT_BINARY_DIR}/gclkgamma.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/gclkgamma.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
