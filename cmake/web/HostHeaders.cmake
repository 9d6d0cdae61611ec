# Header-only libraries taken from the build machine for a WebAssembly build.
#
# Debian installs fmt and nlohmann-json for the host under /usr/include, next
# to glibc's headers.  Putting /usr/include itself on the cross compiler's
# search path would let glibc's <stdio.h> shadow emscripten's; instead each
# library's own folder is linked into a folder of the build tree that holds
# nothing else, and that folder is the include directory.
set(GCLKGAMMA_HOST_INCLUDE_DIR "/usr/include" CACHE PATH
    "Where the host's fmt and nlohmann-json headers are (used by WebAssembly builds)")

function(gclkgamma_host_headers target subdir)
  set(_staged "${CMAKE_BINARY_DIR}/host-headers")
  if(NOT EXISTS "${GCLKGAMMA_HOST_INCLUDE_DIR}/${subdir}")
    message(FATAL_ERROR "${GCLKGAMMA_HOST_INCLUDE_DIR}/${subdir} not found: install the "
                        "host package (scripts/deps.sh) or set GCLKGAMMA_HOST_INCLUDE_DIR")
  endif()
  if(NOT EXISTS "${_staged}/${subdir}")
    file(MAKE_DIRECTORY "${_staged}")
    file(CREATE_LINK "${GCLKGAMMA_HOST_INCLUDE_DIR}/${subdir}" "${_staged}/${subdir}" SYMBOLIC)
  endif()
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_staged}")
  endif()
endfunction()
