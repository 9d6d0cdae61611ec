# Configures and builds a native Linux side in BINARY_DIR: that of the
# cross-platform table comparison (SOURCE_DIR tests/cross_platform) or that
# of the web page's tests (web/reference).
#   cmake -DSOURCE_DIR=<source folder> -DBINARY_DIR=<dir> -DGENERATOR=<generator>
#         -DBUILD_TYPE=<config> -P build_native.cmake
# The environment's compilers are the host's own: the cross toolchain of the
# calling build is not passed on.
cmake_minimum_required(VERSION 3.25)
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
