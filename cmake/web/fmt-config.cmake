# find_package(fmt) for WebAssembly builds: the host's fmt headers, compiled
# header-only (no libfmt exists for the target).
include("${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake")
gclkgamma_host_headers(fmt::fmt-header-only fmt)
set_target_properties(fmt::fmt-header-only PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS "FMT_HEADER_ONLY=1")
if(NOT TARGET fmt::fmt)
  add_library(fmt::fmt INTERFACE IMPORTED GLOBAL)
  set_target_properties(fmt::fmt PROPERTIES INTERFACE_LINK_LIBRARIES fmt::fmt-header-only)
endif()
set(fmt_FOUND TRUE)
