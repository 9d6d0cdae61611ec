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

if(WIN32)
  # The module-definition file ships beside the DLL, for hosts that make an
  # import library of their own toolchain from it.
  install(FILES "${GCLKGAMMA_DEF_FILE}" DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION .)
endif()

# The tool's manual page, beside the tool (man gclkgamma).
if(TARGET gclkgamma_tool AND NOT WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/doc/gclkgamma.1"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

# cpack: the installed files as a release archive, a ZIP for Windows.
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VENDOR "gclkgamma")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # The release DLL without its debug information; the export table stays.
  set(CPACK_STRIP_FILES TRUE)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
