# Installs the built library into a scratch prefix, then builds and runs a
# consumer against it twice: with find_package(gclkgamma), and with the flags
# pkg-config gives.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed: ${cmd}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(file include/gclkgamma.h)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(EXISTS "${prefix}/bin/gclkgamma" AND NOT EXISTS "${prefix}/share/man/man1/gclkgamma.1")
  message(FATAL_ERROR "the tool is installed without its manual page share/man/man1/gclkgamma.1")
endif()
file(GLOB_RECURSE configs "${prefix}/*/gclkgammaConfig.cmake")
file(GLOB_RECURSE pcfiles "${prefix}/*/gclkgamma.pc")
if(NOT configs OR NOT pcfiles)
  message(FATAL_ERROR "package files missing: config '${configs}', pkg-config '${pcfiles}'")
endif()

# CMake consumer.
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
run("${WORK_DIR}/consumer/consumer")
run("${WORK_DIR}/consumer/thread_safe_consumer")

# pkg-config consumer.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
get_filename_component(pcdir "${pcfiles}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pcdir}")
run("${PKG_CONFIG}" --cflags --libs gclkgamma)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
# The build's own flags too: a sanitized library needs a sanitized consumer.
separate_arguments(build_flags UNIX_COMMAND "${C_FLAGS} ${EXE_LINKER_FLAGS}")
set(ENV{LD_LIBRARY_PATH} "${prefix}/lib:${prefix}/lib64:${prefix}/lib/x86_64-linux-gnu")
foreach(consumer consumer thread_safe_consumer)
  run("${C_COMPILER}" -std=c99 ${build_flags} "${CONSUMER_DIR}/${consumer}.c" ${flags}
      -o "${WORK_DIR}/${consumer}-pc")
  run("${WORK_DIR}/${consumer}-pc")
endforeach()
