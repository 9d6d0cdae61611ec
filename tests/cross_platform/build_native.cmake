# Configures and builds a native Linux side in BINARY_DIR: that of the
# cross-platform table comparison (SOURCE_DIR tests/cross_platform) or that
# of the web page's tests (web/reference).
#   cmake -DSOURCE_DIR=<source folder> -DBINARY_DIR=<dir> -DGENERATOR=<generator>
#         -DBUILD_TYPE=<config> -P build_native.cmake
# The environment's compilers are the host's own: the cross toolchain of the
# calling build is not passed on.
cmake_minimum_required(VERSION 3.25)
# A build folder configured from another source folder (one that has moved)
# cannot be configured again: it is built afresh.
if(EXISTS "${BINARY_DIR}/CMakeCache.txt")
  file(STRINGS "${BINARY_DIR}/CMakeCache.txt" _home REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
  string(REGEX REPLACE "^CMAKE_HOME_DIRECTORY:INTERNAL=" "" _home "${_home}")
  file(REAL_PATH "${SOURCE_DIR}" _source)
  if(NOT _home STREQUAL _source)
    message(STATUS "${BINARY_DIR} was configured from ${_home}: building it afresh")
    file(REMOVE_RECURSE "${BINARY_DIR}")
  endif()
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}"
          -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DGCLKGAMMA_WERROR=ON
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the native build in ${BINARY_DIR} failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the native programs in ${BINARY_DIR} failed")
endif()
