# Makes the release ZIP of the Windows build, unpacks it, and builds and runs
# a host against what it holds: the header and the import library at build
# time, the DLL beside the program at run time.
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DC_COMPILER=<cross gcc>
#         -DCONSUMER=<host .c> -DTHREAD_SAFE_CONSUMER=<host .c>
#         -DDEF_FILE=<gclkgamma.def> -DEMULATOR=<a|b|c>
#         -P run_windows_package_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run("${CMAKE_CPACK_COMMAND}" -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
file(GLOB archives "${WORK_DIR}/gclkgamma-*-win32.zip")
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one gclkgamma-<version>-win32.zip, found: ${archives}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archives}" WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${archives}")
endif()
get_filename_component(top "${archives}" NAME_WLE)
set(root "${WORK_DIR}/${top}")

foreach(file bin/gclkgamma.dll bin/gclkgamma.def lib/gclkgamma.lib include/gclkgamma.h README.md)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the package lacks ${file}")
  endif()
endforeach()
file(READ "${DEF_FILE}" expected_def)
file(READ "${root}/bin/gclkgamma.def" packaged_def)
if(NOT expected_def STREQUAL packaged_def)
  message(FATAL_ERROR "the packaged gclkgamma.def differs from the one the DLL was linked with")
endif()

# Linked through the import library, as a host project does.
run("${C_COMPILER}" -std=c99 -Wall -Wextra -Wpedantic -Werror -I "${root}/include"
    "${CONSUMER}" -L "${root}/lib" -lgclkgamma -static -o "${root}/bin/consumer.exe")
string(REPLACE "|" ";" emulator "${EMULATOR}")
run(${emulator} "${root}/bin/consumer.exe")
if(NOT run_output MATCHES "^0 = 0\r?\n")
  message(FATAL_ERROR "the host's output does not begin with the trace:\n${run_output}")
endif()

# A C99 host of the thread-safe interface alone, against the same package.
run("${C_COMPILER}" -std=c99 -Wall -Wextra -Wpedantic -Werror -I "${root}/include"
    "${THREAD_SAFE_CONSUMER}" -L "${root}/lib" -lgclkgamma -static
    -o "${root}/bin/thread_safe_consumer.exe")
run(${emulator} "${root}/bin/thread_safe_consumer.exe")
if(NOT run_output MATCHES "thread-safe consumer of gclkgamma [0-9.]+: ok")
  message(FATAL_ERROR "the thread-safe host failed:\n${run_output}")
endif()
message(STATUS "${top}.zip: hosts built against it run")
